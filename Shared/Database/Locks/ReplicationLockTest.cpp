// Replication locks on a real server: session-owned, never waiting, with the
// messages that name the table and the mode.

#include <gtest/gtest.h>

#include <string>

#include "Database/Interface/ODBCTransaction.h"
#include "Database/Locks/LocksTestSupport.h"
#include "Database/Locks/ReplicationLock.h"
#include "Database/Locks/ReplicationLockInternal.h"

namespace {

class DatabaseLocksReplicationLock : public DatabaseLocksTest {
protected:
    bool TableIsFree(const std::string& table) { return IsFree("ReplicationLock_" + table); }
};

// The message of the exception a lock request throws; also whether it was
// the non-dumpable kind.
struct Refusal {
    std::string message;
    bool nonDumpable = false;
};

Refusal RefusalOf(SQLHDBC connection, const std::string& table, const std::string& mode) {
    try {
        ReplicationLock lock(connection, table, mode);
    } catch (const ExceptionPL& failure) {
        return {failure.what(), dynamic_cast<const NonDumpableException*>(&failure) != nullptr};
    }
    return {"granted", false};
}

TEST_F(DatabaseLocksReplicationLock, ASecondDestinationFailsAtOnce) {
    const auto destination = ReplicationLock::Exclusive(Handle(*first_), "COMPUTERS");
    const Refusal refusal = RefusalOf(Handle(*second_), "COMPUTERS", "Exclusive");
    EXPECT_EQ(refusal.message, "A replication lock request for COMPUTERS (Exclusive) timed out.");
    EXPECT_TRUE(refusal.nonDumpable);
    EXPECT_EQ(RefusalOf(Handle(*second_), "COMPUTERS", "Shared").message,
              "A replication lock request for COMPUTERS (Shared) timed out.");
}

TEST_F(DatabaseLocksReplicationLock, SourcesShareButKeepDestinationsOut) {
    const auto source = ReplicationLock::Shared(Handle(*first_), "ACTIONRESULTS");
    const auto secondSource = ReplicationLock::Shared(Handle(*second_), "ACTIONRESULTS");
    EXPECT_EQ(RefusalOf(Handle(*observer_), "ACTIONRESULTS", "Exclusive").message,
              "A replication lock request for ACTIONRESULTS (Exclusive) timed out.");
    EXPECT_TRUE(TableIsFree("COMPUTERS"));
}

TEST_F(DatabaseLocksReplicationLock, TheLockOutlivesTransactionsUntilDestroyed) {
    {
        const auto destination = ReplicationLock::Exclusive(Handle(*first_), "PATCHELRESULTS");
        EXPECT_EQ(destination->GetTableName(), "PATCHELRESULTS");
        ODBCTransaction transaction(Handle(*first_));
        Execute(*first_, "SELECT 1");
        transaction.Commit();
        EXPECT_FALSE(TableIsFree("PATCHELRESULTS"));
    }
    EXPECT_TRUE(TableIsFree("PATCHELRESULTS"));
}

TEST_F(DatabaseLocksReplicationLock, OtherRefusalsAreUnknownErrors) {
    const Refusal badMode = RefusalOf(Handle(*first_), "COMPUTERS", "Update");
    EXPECT_EQ(badMode.message,
              "An unknown error occurred while attempting to obtain a replication lock for COMPUTERS (Update).");
    EXPECT_FALSE(badMode.nonDumpable);
    const std::string longName(240, 'T');  // 256 characters with the prefix
    EXPECT_EQ(RefusalOf(Handle(*first_), longName, "Shared").message,
              "An unknown error occurred while attempting to obtain a replication lock for " + longName + " (Shared).");
}

TEST_F(DatabaseLocksReplicationLock, AFailingReleaseLeavesNoExceptionBehind) {
    const std::string pid = Pid(*first_);
    {
        const auto destination = ReplicationLock::Exclusive(Handle(*first_), "COMPUTERS");
        // The session is ended under the holder's feet; its release fails.
        role_->ExecuteAsAdministrator("SELECT pg_terminate_backend(" + pid + ", 60000)");
        EXPECT_ANY_THROW(ReleaseReplicationLock(Handle(*first_), "COMPUTERS"));
    }
    EXPECT_TRUE(TableIsFree("COMPUTERS"));  // the server dropped it with the session
}

}  // namespace
