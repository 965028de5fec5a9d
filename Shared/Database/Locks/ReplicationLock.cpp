#include "Database/Locks/ReplicationLock.h"

#include "Database/Interface/ODBCErrors.h"
#include "Database/Locks/ApplicationLockCall.h"
#include "Database/Locks/ApplicationLocks.h"
#include "Database/Locks/ReplicationLockInternal.h"

namespace {

std::string ResourceName(const std::string& name) { return "ReplicationLock_" + name; }

}  // namespace

void AcquireReplicationLock(const std::string& mode, const std::string& name, SQLHDBC connection) {
    ApplicationLockCall call(connection);
    call.AddText(ResourceName(name), 255);
    call.AddText(mode, 32);
    const std::string subject = name + " (" + mode + ")";
    switch (call.Execute("{? = CALL sp_getapplock( ?, ?, 'Session', 0 )}")) {
        case kApplicationLockGranted:
        case kApplicationLockGrantedAfterWait: return;
        case kApplicationLockTimedOut:
            throw NonDumpableExceptionPL("A replication lock request for " + subject + " timed out.");
        case kApplicationLockCancelled:
            throw ExceptionPL("A replication lock request for " + subject + " was canceled.");
        case kApplicationLockDeadlock: throw DatabaseDeadlockException();
        default:
            throw ExceptionPL("An unknown error occurred while attempting to obtain a replication lock for " + subject +
                              ".");
    }
}

void ReleaseReplicationLock(SQLHDBC connection, const std::string& name) {
    ApplicationLockCall call(connection);
    call.AddText(ResourceName(name), 255);
    call.Execute("{? = CALL sp_releaseapplock( ?, 'Session' )}");
}

std::unique_ptr<ReplicationLock> ReplicationLock::Shared(SQLHDBC connection, const std::string& tableName) {
    return std::make_unique<ReplicationLock>(connection, tableName, kApplicationLockShared);
}

std::unique_ptr<ReplicationLock> ReplicationLock::Exclusive(SQLHDBC connection, const std::string& tableName) {
    return std::make_unique<ReplicationLock>(connection, tableName, kApplicationLockExclusive);
}

ReplicationLock::ReplicationLock(SQLHDBC connection, const std::string& tableName, const std::string& mode)
    : connection_(connection), tableName_(tableName) {
    AcquireReplicationLock(mode, tableName_, connection_);
}

ReplicationLock::~ReplicationLock() {
    try {
        ReleaseReplicationLock(connection_, tableName_);
    } catch (...) {
        // Dropped: see the declaration.
    }
}
