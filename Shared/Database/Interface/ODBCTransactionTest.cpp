// Scoped transactions on the private server: commit and rollback, nesting,
// and commits that the server refuses.

#include <gtest/gtest.h>
#include <sqlext.h>

#include <string>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Sharewell/Threads/StaticMutexMap.h"

namespace {

// Work runs on the inherited connection while a second session observes it. That session sees
// committed rows only, so it can tell a commit from work that is still open.
class DatabaseODBCTransactionTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        Execute("CREATE TABLE entries (id integer PRIMARY KEY)");
        observer_ = role_->Connect();
    }
    void TearDown() override {
        // Closed first, so that no session of this fixture is open while the base class tears
        // down.
        observer_.reset();
        DatabaseTest::TearDown();
    }

    SQLHDBC Handle() const { return connection_->GetODBCHandle(); }
    void Insert(int id) { Execute("INSERT INTO entries VALUES (" + std::to_string(id) + ")"); }
    // The committed rows, as another session sees them.
    std::string CommittedIds() {
        // string_agg over no rows gives NULL; coalesce turns it into the empty text the tests
        // compare with.
        return QueryText(*observer_, "SELECT coalesce(string_agg(id::text, ',' ORDER BY id), '') FROM entries");
    }
    bool AutocommitIsOn() {
        // 0 equals SQL_AUTOCOMMIT_OFF, so a failed call reads as off and the expectation of "on"
        // fails.
        SQLULEN value = 0;
        SQLGetConnectAttr(Handle(), SQL_ATTR_AUTOCOMMIT, &value, 0, nullptr);
        return value == SQL_AUTOCOMMIT_ON;
    }
    bool IsInTransactionMap() {
        StaticMutexMap& map = StaticMutexMap::Instance();
        MutexLock lock(map.GetMutex());
        return map.GetEntries().count(Handle()) != 0;
    }
    // After a transaction ended: autocommit on, the map left, and a new
    // statement commits by itself.
    void ExpectConnectionBackToAutocommit() {
        EXPECT_TRUE(AutocommitIsOn());
        EXPECT_FALSE(IsInTransactionMap());
        // Usable once in a test, since a second row 100 would break the primary key.
        Execute("INSERT INTO entries VALUES (100)");
        // Rows are ordered by number, so 100 comes last after the small ids, as in "1,2,100".
        EXPECT_EQ(CommittedIds().substr(CommittedIds().size() - 3), "100");
    }

    std::unique_ptr<DatabaseConnection> observer_;
};

TEST_F(DatabaseODBCTransactionTest, CommitMakesTheWorkVisible) {
    {
        ODBCTransaction transaction(Handle());
        EXPECT_TRUE(transaction.IsOwner());
        EXPECT_TRUE(IsInTransactionMap());
        EXPECT_FALSE(AutocommitIsOn());
        Insert(1);
        Insert(2);
        // The inserts are still open, so the other session sees none of them.
        EXPECT_EQ(CommittedIds(), "");
        transaction.Commit();
        EXPECT_FALSE(transaction.IsActive());
        transaction.Commit();  // a second commit does nothing
    }
    EXPECT_EQ(CommittedIds(), "1,2");
    ExpectConnectionBackToAutocommit();
}

TEST_F(DatabaseODBCTransactionTest, LeavingTheScopeRollsBack) {
    {
        ODBCTransaction transaction(Handle());
        Insert(1);
    }
    EXPECT_EQ(CommittedIds(), "");
    ExpectConnectionBackToAutocommit();
}

TEST_F(DatabaseODBCTransactionTest, FailedStatementThenCommitIsAFailure) {
    {
        ODBCTransaction transaction(Handle());
        Insert(1);
        EXPECT_THROW(Insert(1), ODBCException);  // duplicate key: the server aborts the transaction
        // The first insert succeeded but is lost as well, since the server aborted the whole
        // transaction.
        EXPECT_THROW(transaction.Commit(), ODBCTransactionRolledBack);
        EXPECT_FALSE(transaction.IsActive());
    }
    EXPECT_EQ(CommittedIds(), "");
    ExpectConnectionBackToAutocommit();
}

TEST_F(DatabaseODBCTransactionTest, CommitRefusedByTheServerIsAFailure) {
    // A deferred constraint is checked by the COMMIT itself.
    Execute("CREATE TABLE deferred (id integer, UNIQUE (id) DEFERRABLE INITIALLY DEFERRED)");
    {
        ODBCTransaction transaction(Handle());
        Insert(1);
        // Both rows are accepted here, so the statement that Commit runs first also succeeds and
        // the duplicate shows up only in the COMMIT, as state 23505.
        Execute("INSERT INTO deferred VALUES (7), (7)");
        try {
            transaction.Commit();
            ADD_FAILURE() << "the commit reported success";
        } catch (const ODBCException& refused) {
            EXPECT_EQ(refused.GetSQLState(), "23505") << refused.what();
        }
    }
    EXPECT_EQ(CommittedIds(), "");
    EXPECT_EQ(QueryText(*observer_, "SELECT count(*) FROM deferred"), "0");
    ExpectConnectionBackToAutocommit();
}

TEST_F(DatabaseODBCTransactionTest, LostConnectionThenCommitIsAFailure) {
    ODBCTransaction transaction(Handle());
    Insert(1);
    role_->TerminateSessions();
    // The observer's session was ended too, so a new one is needed to look at the table.
    observer_ = role_->Connect();
    EXPECT_THROW(transaction.Commit(), DatabaseConnectionError);
    EXPECT_EQ(CommittedIds(), "");
}

TEST_F(DatabaseODBCTransactionTest, NestedRollbackFailsTheOuterCommit) {
    // Both passes insert the same ids, which works only because the first pass left no row behind.
    // For the same reason the check that inserts row 100 is not used here.
    for (bool explicitRollback : {true, false}) {
        {
            ODBCTransaction outer(Handle());
            Insert(1);
            {
                ODBCTransaction inner(Handle());
                EXPECT_FALSE(inner.IsOwner());
                Insert(2);
                if (explicitRollback) inner.Rollback();
                // otherwise leaving the scope rolls it back
            }
            // The inner object is not the owner, so its end leaves the entry, and the failure flag
            // in it, for the outer Commit.
            EXPECT_TRUE(IsInTransactionMap());
            EXPECT_THROW(outer.Commit(), ODBCNestedTransactionFailure);
            EXPECT_FALSE(outer.IsActive());
        }
        EXPECT_EQ(CommittedIds(), "") << explicitRollback;
        EXPECT_TRUE(AutocommitIsOn());
        EXPECT_FALSE(IsInTransactionMap());
    }
}

TEST_F(DatabaseODBCTransactionTest, NestedCommitsCommitOnceAtTheOuterCommit) {
    {
        ODBCTransaction outer(Handle());
        {
            ODBCTransaction inner(Handle());
            Insert(1);
            inner.Commit();
        }
        // The inner Commit only ended its own object; row 1 is still open on the server.
        EXPECT_EQ(CommittedIds(), "");
        Insert(2);
        outer.Commit();
    }
    EXPECT_EQ(CommittedIds(), "1,2");
    ExpectConnectionBackToAutocommit();
}

TEST_F(DatabaseODBCTransactionTest, TransactionsOnTwoConnectionsAreIndependent) {
    std::unique_ptr<DatabaseConnection> other = role_->Connect();
    {
        ODBCTransaction first(Handle());
        ODBCTransaction second(other->GetODBCHandle());
        // The map is keyed by connection, so a transaction on another connection is an owner, not
        // nested.
        EXPECT_TRUE(second.IsOwner());
        Insert(1);
        // A different id matters: inserting the same key from both open transactions would make
        // the second insert wait for the first to end, which cannot happen in one thread.
        ExecuteSQLStatement(other->GetODBCHandle(), "INSERT INTO entries VALUES (2)");
        second.Rollback();
        first.Commit();
    }
    // Row 2 went with the rollback of its own connection and did not fail the first commit.
    EXPECT_EQ(CommittedIds(), "1");
}

}  // namespace
