// sp_getapplock and sp_releaseapplock on the server's advisory locks, across
// real sessions: modes, owners, waits, time-outs, cancels, deadlocks and the
// result codes of each.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Locks/ApplicationLocksInternal.h"
#include "Database/Locks/LocksTestSupport.h"
#include "Database/RowVersion/RowVersionScheme.h"

namespace {

using Owner = const char*;
constexpr Owner kSession = kApplicationLockOwnerSession;
constexpr Owner kTransaction = kApplicationLockOwnerTransaction;
constexpr const char* kShared = kApplicationLockShared;
constexpr const char* kExclusive = kApplicationLockExclusive;

int Get(DatabaseConnection& connection, const std::string& name, const char* mode, Owner owner,
        std::optional<int> timeout) {
    return GetApplicationLock(connection.GetODBCHandle(), name, mode, owner, timeout);
}

int Release(DatabaseConnection& connection, const std::string& name, Owner owner = kSession) {
    return ReleaseApplicationLock(connection.GetODBCHandle(), name, owner);
}

using DatabaseLocksApplicationLocks = DatabaseLocksTest;

TEST_F(DatabaseLocksApplicationLocks, ExclusiveExcludesEveryOtherHolderAndSharedOnlyExclusive) {
    struct Case {
        const char* held;
        const char* requested;
        int result;
    };
    const Case cases[] = {
        {kExclusive, kExclusive, kApplicationLockTimedOut},
        {kExclusive, kShared, kApplicationLockTimedOut},
        {kShared, kExclusive, kApplicationLockTimedOut},
        {kShared, kShared, kApplicationLockGranted},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "modes_" + std::to_string(++n);
        SCOPED_TRACE(std::string(c.held) + " held, " + c.requested + " requested");
        ASSERT_EQ(Get(*first_, name, c.held, kSession, 0), kApplicationLockGranted);
        EXPECT_EQ(Get(*second_, name, c.requested, kSession, 0), c.result);
        EXPECT_EQ(Get(*second_, name, c.requested, kSession, 50), c.result);  // a short wait ends the same way
        if (c.result == kApplicationLockGranted) {
            EXPECT_EQ(Release(*second_, name), 0);
        }
        EXPECT_EQ(Release(*first_, name), 0);
        EXPECT_EQ(Get(*second_, name, c.requested, kSession, 0), kApplicationLockGranted);
        EXPECT_EQ(Release(*second_, name), 0);
    }
}

TEST_F(DatabaseLocksApplicationLocks, AWaiterIsGrantedWhenTheHolderLetsGo) {
    // No time-out (the session's lock_timeout, "no limit" by default) and -1
    // both wait for as long as it takes.
    for (const std::optional<int> timeout : {std::optional<int>(), std::optional<int>(-1)}) {
        SCOPED_TRACE(timeout ? "time-out -1" : "no time-out");
        ASSERT_EQ(Get(*first_, "wait", kExclusive, kSession, 0), kApplicationLockGranted);
        const std::string waiter = Pid(*second_);
        auto result = std::async(std::launch::async, [&] { return Get(*second_, "wait", kShared, kSession, timeout); });
        AwaitWaiting(waiter);
        EXPECT_EQ(Release(*first_, "wait"), 0);
        EXPECT_EQ(result.get(), kApplicationLockGrantedAfterWait);
        EXPECT_FALSE(IsFree("wait"));
        EXPECT_EQ(Release(*second_, "wait"), 0);
        EXPECT_TRUE(IsFree("wait"));
    }
}

TEST_F(DatabaseLocksApplicationLocks, ATimedOutWaitLeavesTheTransactionAndSettingsAsTheyWere) {
    ASSERT_EQ(Get(*first_, "busy", kExclusive, kSession, 0), kApplicationLockGranted);
    Execute(*second_, "SET lock_timeout = '7s'");
    ODBCTransaction transaction(Handle(*second_));
    EXPECT_EQ(Get(*second_, "busy", kExclusive, kTransaction, 100), kApplicationLockTimedOut);
    EXPECT_EQ(QueryText(*second_, "SHOW lock_timeout"), "7s");
    EXPECT_EQ(Get(*second_, "other", kExclusive, kTransaction, 100), kApplicationLockGranted);
    EXPECT_EQ(QueryText(*second_, "SHOW lock_timeout"), "7s");
    transaction.Commit();  // not aborted by the failed wait
}

TEST_F(DatabaseLocksApplicationLocks, WithoutATimeOutTheSessionsLockTimeoutGoverns) {
    ASSERT_EQ(Get(*first_, "busy", kExclusive, kSession, 0), kApplicationLockGranted);
    Execute(*second_, "SET lock_timeout = 100");
    EXPECT_EQ(Get(*second_, "busy", kShared, kSession, std::nullopt), kApplicationLockTimedOut);
    EXPECT_EQ(Get(*second_, "free", kShared, kSession, std::nullopt), kApplicationLockGranted);
}

TEST_F(DatabaseLocksApplicationLocks, ACancelledWaitGivesMinusTwo) {
    ASSERT_EQ(Get(*first_, "busy", kExclusive, kSession, 0), kApplicationLockGranted);
    Execute(*second_, "SET statement_timeout = 100");
    EXPECT_EQ(Get(*second_, "busy", kExclusive, kSession, -1), kApplicationLockCancelled);
    Execute(*second_, "SET statement_timeout = 0");
    EXPECT_EQ(Release(*first_, "busy"), 0);
    EXPECT_EQ(Get(*second_, "busy", kExclusive, kSession, -1), kApplicationLockGranted);
}

TEST_F(DatabaseLocksApplicationLocks, ADeadlockVictimGetsMinusThreeAndTheOtherGoesOn) {
    ASSERT_EQ(Get(*first_, "left", kExclusive, kSession, 0), kApplicationLockGranted);
    ASSERT_EQ(Get(*second_, "right", kExclusive, kSession, 0), kApplicationLockGranted);
    // Each asks for the other's lock; the server breaks the cycle by refusing
    // one of the two. The victim then lets go of what it holds.
    auto request = [this](DatabaseConnection& connection, const std::string& wanted, const std::string& held) {
        const int result = Get(connection, wanted, kExclusive, kSession, -1);
        if (result == kApplicationLockDeadlock) Release(connection, held);
        return result;
    };
    const std::string firstPid = Pid(*first_);
    auto firstResult = std::async(std::launch::async, request, std::ref(*first_), "right", "left");
    AwaitWaiting(firstPid);
    auto secondResult = std::async(std::launch::async, request, std::ref(*second_), "left", "right");
    const int results[] = {firstResult.get(), secondResult.get()};
    EXPECT_EQ(std::count(std::begin(results), std::end(results), kApplicationLockDeadlock), 1);
    EXPECT_EQ(std::count(std::begin(results), std::end(results), kApplicationLockGrantedAfterWait), 1);
}

TEST_F(DatabaseLocksApplicationLocks, TransactionLocksEndWithTheirTransaction) {
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        ODBCTransaction transaction(Handle(*first_));
        EXPECT_EQ(Get(*first_, "owned", kExclusive, kTransaction, 0), kApplicationLockGranted);
        EXPECT_FALSE(IsFree("owned"));
        EXPECT_EQ(Release(*first_, "owned", kTransaction), kApplicationLockInvalidRequest);  // not before the end
        EXPECT_FALSE(IsFree("owned"));
        if (commit) {
            transaction.Commit();
        } else {
            transaction.Rollback();
        }
        EXPECT_TRUE(IsFree("owned"));
    }
    // In autocommit mode the transaction is the call's own statement.
    EXPECT_EQ(Get(*first_, "owned", kExclusive, kTransaction, 0), kApplicationLockGranted);
    EXPECT_TRUE(IsFree("owned"));
}

TEST_F(DatabaseLocksApplicationLocks, SessionLocksOutliveTransactionsAndAreCounted) {
    {
        ODBCTransaction transaction(Handle(*first_));
        EXPECT_EQ(Get(*first_, "kept", kExclusive, kSession, 0), kApplicationLockGranted);
        transaction.Rollback();
    }
    EXPECT_FALSE(IsFree("kept"));
    EXPECT_EQ(Get(*first_, "kept", kExclusive, kSession, 0), kApplicationLockGranted);  // a second grant
    EXPECT_EQ(Release(*first_, "kept"), 0);
    EXPECT_FALSE(IsFree("kept"));
    EXPECT_EQ(Release(*first_, "kept"), 0);
    EXPECT_TRUE(IsFree("kept"));
    EXPECT_EQ(Release(*first_, "kept"), kApplicationLockInvalidRequest);  // nothing left to give back

    // A session holding both modes gives the exclusive grant back first.
    EXPECT_EQ(Get(*first_, "both", kShared, kSession, 0), kApplicationLockGranted);
    EXPECT_EQ(Get(*first_, "both", kExclusive, kSession, 0), kApplicationLockGranted);
    EXPECT_EQ(Release(*first_, "both"), 0);
    EXPECT_EQ(Get(*second_, "both", kShared, kSession, 0), kApplicationLockGranted);
    EXPECT_EQ(Get(*observer_, "both", kExclusive, kSession, 0), kApplicationLockTimedOut);
}

TEST_F(DatabaseLocksApplicationLocks, SessionLocksEndWithTheSession) {
    ASSERT_EQ(Get(*first_, "gone", kExclusive, kSession, 0), kApplicationLockGranted);
    first_.reset();
    // The server may end the closed session a moment later: wait for it.
    const int result = Get(*second_, "gone", kExclusive, kSession, -1);
    EXPECT_TRUE(result == kApplicationLockGranted || result == kApplicationLockGrantedAfterWait) << result;
}

TEST_F(DatabaseLocksApplicationLocks, InvalidRequestsGiveMinus999) {
    struct Case {
        std::optional<std::string> name;
        std::optional<std::string> mode;
        std::optional<std::string> owner;
        std::optional<int> timeout;
    };
    const Case cases[] = {
        {std::nullopt, "Shared", "Session", 0},
        {"", "Shared", "Session", 0},
        {std::string(256, 'n'), "Shared", "Session", 0},
        {"name", "Update", "Session", 0},
        {"name", std::nullopt, "Session", 0},
        {"name", "Shared", "Nobody", 0},
        {"name", "Shared", std::nullopt, 0},
        {"name", "Shared", "Session", -2},
    };
    for (const Case& c : cases) {
        const auto text = [](const std::optional<std::string>& value) {
            return value ? "'" + *value + "'" : std::string("NULL");
        };
        const std::string call = "SELECT sp_getapplock(" + text(c.name) + ", " + text(c.mode) + ", " + text(c.owner) +
                                 ", " + (c.timeout ? std::to_string(*c.timeout) : "NULL") + ")";
        EXPECT_EQ(QueryText(*first_, call), "-999") << call;
    }
    EXPECT_EQ(Release(*first_, std::string(256, 'n')), kApplicationLockInvalidRequest);
    EXPECT_EQ(Release(*first_, "name", "Nobody"), kApplicationLockInvalidRequest);
}

TEST_F(DatabaseLocksApplicationLocks, NamesCompareByteForByteAndModesAndOwnersIgnoreCase) {
    EXPECT_EQ(Get(*first_, "SiteLock_a", "EXCLUSIVE", "session", 0), kApplicationLockGranted);
    EXPECT_EQ(Get(*second_, "SiteLock_A", "exclusive", "SESSION", 0), kApplicationLockGranted);
    EXPECT_EQ(Get(*second_, "SiteLock_a", "shared", "Session", 0), kApplicationLockTimedOut);
    EXPECT_EQ(Get(*first_, "Sit\xC3\xA9", kExclusive, kSession, 0), kApplicationLockGranted);
    EXPECT_EQ(Get(*second_, "Site", kExclusive, kSession, 0), kApplicationLockGranted);
    EXPECT_EQ(Get(*second_, "Sit\xC3\xA9", kExclusive, kSession, 0), kApplicationLockTimedOut);
    const std::string longest(255, 'x');  // the longest name taken
    EXPECT_EQ(Get(*first_, longest, kExclusive, kSession, 0), kApplicationLockGranted);
    EXPECT_EQ(Get(*second_, longest, kExclusive, kSession, 0), kApplicationLockTimedOut);
}

TEST_F(DatabaseLocksApplicationLocks, ApplicationLocksAndRowVersionRegistrationsNeverMeet) {
    InstallRowVersionScheme(Handle(*first_));
    Execute(*first_, "CREATE TABLE items ( id integer, Sequence bigint NOT NULL )");
    Execute(*first_, "SELECT rowversion_attach('items')");
    Execute(*first_, "INSERT INTO items (id) VALUES (1)");
    const std::int64_t before = GetDatabaseTimestamp(Handle(*observer_));
    // Locks of many names held: the mark takes no notice of them.
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(Get(*first_, "name" + std::to_string(i), kShared, kSession, 0), kApplicationLockGranted);
    }
    EXPECT_EQ(GetDatabaseTimestamp(Handle(*observer_)), before);
    // A writer in flight holds its registration without blocking any name.
    ODBCTransaction transaction(Handle(*second_));
    Execute(*second_, "INSERT INTO items (id) VALUES (2)");
    EXPECT_EQ(GetDatabaseTimestamp(Handle(*observer_)), before);
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(IsFree("other" + std::to_string(i)));
    transaction.Commit();
    EXPECT_EQ(GetDatabaseTimestamp(Handle(*observer_)), before + 1);
}

}  // namespace
