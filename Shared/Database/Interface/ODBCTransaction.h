#pragma once
// Scoped transactions on one ODBC connection.
//
// The first ODBCTransaction on a connection owns the transaction: it switches
// autocommit off and enters the connection in the process-wide StaticMutexMap.
// A second one on the same connection while the first exists is nested: its
// work is committed or rolled back with the outer transaction, and if it rolls
// back, the outer Commit rolls everything back and throws
// ODBCNestedTransactionFailure. Leaving the scope without Commit rolls back.
//
// A commit that the server refuses is a failure. On this server a failed
// statement aborts the whole transaction, and the driver (set up as
// DriverSettings.h says) then answers success to a COMMIT that the server turns
// into a ROLLBACK. So the commit first runs a statement, which the server
// refuses in an aborted transaction, and throws ODBCTransactionRolledBack when
// it does; a lost connection throws DatabaseConnectionError; an error of the
// COMMIT itself (a deferred constraint, a serialization failure) throws its
// mapped exception. In each case the transaction is rolled back and
// autocommit is on again.

#include <sql.h>

// Commits the open transaction of a connection with autocommit off, as above,
// and switches autocommit on again.
void CommitODBCTransaction(SQLHDBC connection);

// Rolls the open transaction back and switches autocommit on again; a failure
// of either is thrown after both ran.
void RollbackODBCTransaction(SQLHDBC connection);

class ODBCTransaction {
public:
    explicit ODBCTransaction(SQLHDBC connection);
    ODBCTransaction(const ODBCTransaction&) = delete;
    ODBCTransaction& operator=(const ODBCTransaction&) = delete;
    // Rolls back when still active (errors swallowed); the owner removes the
    // connection from the map.
    ~ODBCTransaction();

    // Owner: commits (ODBCNestedTransactionFailure after a nested rollback).
    // Nested: only ends this object. Nothing when no longer active.
    void Commit();
    // Owner: rolls back. Nested: marks the outer transaction as failed.
    // Nothing when no longer active.
    void Rollback();

    bool IsActive() const { return active_; }
    bool IsOwner() const { return owner_; }

private:
    SQLHDBC connection_;
    bool active_ = true;
    bool owner_ = false;
};
