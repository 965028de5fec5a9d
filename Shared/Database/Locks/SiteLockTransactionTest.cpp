// Site lock transactions on a real server: the lock lives exactly as long as
// the transaction, autocommit is restored on every path, and each refusal
// becomes its exception.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <latch>
#include <string>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Locks/ApplicationLocksInternal.h"
#include "Database/Locks/LocksTestSupport.h"
#include "Database/Locks/SiteLockTransaction.h"

namespace {

class DatabaseLocksSiteLockTransaction : public DatabaseLocksTest {
protected:
    // Whether a writer could take the site's lock exclusively right now.
    bool SiteIsFree(const std::string& site) { return IsFree("SiteLock_" + site); }
    // Whether a reader could take it shared right now.
    bool SiteIsReadable(const std::string& site) {
        if (TrySessionLock(*observer_, "SiteLock_" + site, kApplicationLockShared) != kApplicationLockGranted) {
            return false;
        }
        EXPECT_EQ(ReleaseApplicationLock(Handle(*observer_), "SiteLock_" + site, kApplicationLockOwnerSession), 0);
        return true;
    }
};

TEST_F(DatabaseLocksSiteLockTransaction, HoldsTheSharedLockUntilEnd) {
    ASSERT_TRUE(AutocommitIsOn(*first_));
    SiteLockTransaction transaction(Handle(*first_), "Vantrel Support");
    EXPECT_FALSE(AutocommitIsOn(*first_));
    EXPECT_FALSE(SiteIsFree("Vantrel Support"));     // writers wait
    EXPECT_TRUE(SiteIsReadable("Vantrel Support"));  // readers do not
    EXPECT_TRUE(SiteIsFree("Other Site"));
    // Reading under the lock works as usual.
    EXPECT_EQ(QueryText(*first_, "SELECT 40 + 2"), "42");

    transaction.End();
    EXPECT_TRUE(AutocommitIsOn(*first_));
    EXPECT_TRUE(SiteIsFree("Vantrel Support"));
    transaction.End();  // once only: nothing more happens
    EXPECT_TRUE(AutocommitIsOn(*first_));
}

TEST_F(DatabaseLocksSiteLockTransaction, LeavingTheScopeEndsTheTransaction) {
    {
        SiteLockTransaction transaction(Handle(*first_), "ActionSite");
        EXPECT_FALSE(SiteIsFree("ActionSite"));
    }
    EXPECT_TRUE(SiteIsFree("ActionSite"));
    EXPECT_TRUE(AutocommitIsOn(*first_));
}

TEST_F(DatabaseLocksSiteLockTransaction, ExclusiveFormKeepsReadersOut) {
    {
        ExclusiveSiteLockTransaction transaction(Handle(*first_), "Loaded Site");
        EXPECT_FALSE(SiteIsReadable("Loaded Site"));
    }
    EXPECT_TRUE(SiteIsReadable("Loaded Site"));
}

TEST_F(DatabaseLocksSiteLockTransaction, InsideTheCallersTransactionTheLockLastsUntilThatEnds) {
    ODBCTransaction outer(Handle(*first_));
    {
        SiteLockTransaction transaction(Handle(*first_), "ActionSite");
        transaction.End();  // neither commits nor switches autocommit
        EXPECT_FALSE(AutocommitIsOn(*first_));
    }
    EXPECT_FALSE(AutocommitIsOn(*first_));
    EXPECT_FALSE(SiteIsFree("ActionSite"));
    outer.Commit();
    EXPECT_TRUE(SiteIsFree("ActionSite"));
}

TEST_F(DatabaseLocksSiteLockTransaction, RefusalsThrowTheirMessagesAndRestoreAutocommit) {
    ASSERT_EQ(TrySessionLock(*second_, "SiteLock_Busy", kApplicationLockExclusive), kApplicationLockGranted);
    struct Case {
        const char* name;
        const char* setting;  // how the reader's session limits its wait
        std::string site;
        const char* message;
    };
    const Case cases[] = {
        {"timed out", "SET lock_timeout = 100", "Busy", "Database Error: A site lock request timed out."},
        {"cancelled", "SET statement_timeout = 100", "Busy", "Database Error: A site lock request was cancelled."},
        // The name would pass 255 characters with its prefix: the function refuses it.
        {"refused", "SELECT 1", std::string(247, 's'),
         "Database Error: An unknown error occurred while attempting to obtain a site lock."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Execute(*first_, c.setting);
        try {
            SiteLockTransaction transaction(Handle(*first_), c.site);
            ADD_FAILURE() << "the lock was granted";
        } catch (const DatabaseDeadlockException&) {
            ADD_FAILURE() << "a deadlock was reported";
        } catch (const ODBCException& failure) {
            EXPECT_STREQ(failure.what(), c.message);
        }
        EXPECT_TRUE(AutocommitIsOn(*first_));
        Execute(*first_, "RESET lock_timeout; RESET statement_timeout");
        EXPECT_EQ(QueryText(*first_, "SELECT 7"), "7");
    }
    // A name of 255 characters in all is taken.
    SiteLockTransaction longest(Handle(*first_), std::string(246, 's'));
}

TEST_F(DatabaseLocksSiteLockTransaction, ADeadlockThrowsDatabaseDeadlockException) {
    // Two writers each hold one site exclusively inside their own transaction
    // and then want to read the other's site.
    std::latch bothHold(2);
    auto writer = [&bothHold](DatabaseConnection& connection, const std::string& own, const std::string& other) {
        ODBCTransaction transaction(connection.GetODBCHandle());
        ExclusiveSiteLockTransaction writing(connection.GetODBCHandle(), own);
        bothHold.arrive_and_wait();
        try {
            SiteLockTransaction reading(connection.GetODBCHandle(), other);
        } catch (const DatabaseDeadlockException& failure) {
            EXPECT_STREQ(failure.what(),
                         "Database Error: A database transaction encountered a deadlock and has been terminated.");
            return false;  // the transaction rolls back here and lets the other writer on
        }
        transaction.Commit();
        return true;
    };
    auto first = std::async(std::launch::async, writer, std::ref(*first_), "North", "South");
    auto second = std::async(std::launch::async, writer, std::ref(*second_), "South", "North");
    const bool firstGranted = first.get();
    const bool secondGranted = second.get();
    EXPECT_NE(firstGranted, secondGranted);
    EXPECT_TRUE(SiteIsFree("North"));
    EXPECT_TRUE(SiteIsFree("South"));
}

TEST_F(DatabaseLocksSiteLockTransaction, ODBCFailuresPropagateAndRestoreAutocommit) {
    // A database without the lock functions.
    TestDatabaseRole bare(TestDatabaseRole::OwnDatabase);
    auto connection = bare.Connect();
    try {
        SiteLockTransaction transaction(connection->GetODBCHandle(), "ActionSite");
        ADD_FAILURE() << "the lock was granted";
    } catch (const ODBCException& failure) {
        EXPECT_EQ(failure.GetSQLState(), "42883");  // no such function
    }
    EXPECT_TRUE(AutocommitIsOn(*connection));
    EXPECT_EQ(QueryText(*connection, "SELECT 7"), "7");
}

}  // namespace
