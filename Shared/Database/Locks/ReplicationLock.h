#pragma once
// Replication locks: while a table is copied from one server database into
// another, the source holds the application lock "ReplicationLock_" + table
// name shared and the destination holds it exclusive, so that a table is never
// replicated into a database while it is replicated out of it, nor into it
// twice at once. The locks belong to the connection's session, outlive its
// transactions and are requested without waiting.

#include <sql.h>

#include <memory>
#include <string>

// Requests the lock in the mode given ("Shared" or "Exclusive") with
// "{? = CALL sp_getapplock( ?, ?, 'Session', 0 )}". Returns when granted. A lock
// held elsewhere in a conflicting mode throws NonDumpableExceptionPL "A
// replication lock request for {name} ({mode}) timed out."; a cancelled
// request ExceptionPL "... was canceled."; a deadlock
// DatabaseDeadlockException; any other refusal ExceptionPL "An unknown error
// occurred while attempting to obtain a replication lock for {name}
// ({mode})." ODBC failures of the call throw the layer's exceptions.
void AcquireReplicationLock(const std::string& mode, const std::string& name, SQLHDBC connection);

// Holds a replication lock from construction to destruction.
class ReplicationLock {
public:
    static std::unique_ptr<ReplicationLock> Shared(SQLHDBC connection, const std::string& tableName);
    static std::unique_ptr<ReplicationLock> Exclusive(SQLHDBC connection, const std::string& tableName);

    // Acquires the lock (AcquireReplicationLock) or throws, and then no holder exists.
    ReplicationLock(SQLHDBC connection, const std::string& tableName, const std::string& mode);
    ReplicationLock(const ReplicationLock&) = delete;
    ReplicationLock& operator=(const ReplicationLock&) = delete;
    // Releases the lock; a failure is dropped (the server drops a session's
    // locks when the session ends in any case).
    ~ReplicationLock();

    const std::string& GetTableName() const { return tableName_; }

private:
    SQLHDBC connection_;
    std::string tableName_;
};
