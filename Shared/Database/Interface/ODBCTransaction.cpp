/*
 * Commits and rolls back the work of a connection and lets scoped transactions nest on it. The
 * shared map has an entry for each connection with a scoped owner; a nested rollback sets its
 * flag, and the owner's Commit reads it. Of the scoped objects only the owner ends the server's
 * transaction, and it does so without holding the map's mutex.
 */
#include "Database/Interface/ODBCTransaction.h"

#include <sqlext.h>

#include "Database/Interface/ODBCDiagnostics.h"
#include "Database/Interface/ODBCStatement.h"
#include "Sharewell/Threads/StaticMutexMap.h"

namespace {

SQLRETURN SetAutocommit(SQLHDBC connection, bool on) {
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    // The value itself travels in the pointer argument; SQL_IS_INTEGER says that it is no address.
    return SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), SQL_IS_INTEGER);
}

// Return codes are dropped so that the caller's own exception is the one that gets out.
void RollbackQuietly(SQLHDBC connection) noexcept {
    SQLEndTran(SQL_HANDLE_DBC, connection, SQL_ROLLBACK);
    SetAutocommit(connection, true);
}

// In an aborted transaction the server refuses every statement with this state.
constexpr const char* kTransactionAbortedState = "25P02";

}  // namespace

void CommitODBCTransaction(SQLHDBC connection) {
    try {
        ExecuteSQLStatement(connection, "SELECT 1");
    } catch (const ODBCException& failure) {
        RollbackQuietly(connection);
        if (failure.GetSQLState() == kTransactionAbortedState) throw ODBCTransactionRolledBack();
        throw;
    }
    const SQLRETURN committed = SQLEndTran(SQL_HANDLE_DBC, connection, SQL_COMMIT);
    try {
        // Checked before the rollback, because the next call on the handle replaces the
        // diagnostics of this one.
        CheckODBCReturn(committed, connection, SQL_HANDLE_DBC);
    } catch (...) {
        RollbackQuietly(connection);
        throw;
    }
    CheckODBCReturn(SetAutocommit(connection, true), connection, SQL_HANDLE_DBC);
}

void RollbackODBCTransaction(SQLHDBC connection) {
    const SQLRETURN rolledBack = SQLEndTran(SQL_HANDLE_DBC, connection, SQL_ROLLBACK);
    const SQLRETURN autocommit = SetAutocommit(connection, true);
    CheckODBCReturn(rolledBack, connection, SQL_HANDLE_DBC);
    CheckODBCReturn(autocommit, connection, SQL_HANDLE_DBC);
}

ODBCTransaction::ODBCTransaction(SQLHDBC connection) : connection_(connection) {
    StaticMutexMap& map = StaticMutexMap::Instance();
    MutexLock lock(map.GetMutex());
    if (map.GetEntries().count(connection_) != 0) return;  // nested
    // Entered in the map only after this succeeds: a throwing constructor runs no destructor that
    // could remove the entry.
    CheckODBCReturn(SetAutocommit(connection_, false), connection_, SQL_HANDLE_DBC);
    map.GetEntries()[connection_] = false;
    owner_ = true;
}

ODBCTransaction::~ODBCTransaction() {
    if (active_) {
        try {
            Rollback();
        } catch (...) {
            // An exception may be travelling already; it is not replaced.
        }
    }
    if (owner_) {
        StaticMutexMap& map = StaticMutexMap::Instance();
        MutexLock lock(map.GetMutex());
        map.GetEntries().erase(connection_);
    }
}

void ODBCTransaction::Commit() {
    if (!active_) return;
    if (!owner_) {
        active_ = false;
        return;
    }
    bool nestedRolledBack = false;
    {
        StaticMutexMap& map = StaticMutexMap::Instance();
        MutexLock lock(map.GetMutex());
        nestedRolledBack = map.GetEntries()[connection_];
    }
    if (nestedRolledBack) {
        Rollback();
        throw ODBCNestedTransactionFailure();
    }
    // Cleared before the commit, which rolls back by itself on failure, so the destructor does not
    // roll back a second time.
    active_ = false;
    CommitODBCTransaction(connection_);
}

void ODBCTransaction::Rollback() {
    if (!active_) return;
    active_ = false;
    if (owner_) {
        RollbackODBCTransaction(connection_);
    } else {
        StaticMutexMap& map = StaticMutexMap::Instance();
        MutexLock lock(map.GetMutex());
        // The flag stays set until the owner erases the entry, so a later nested Commit cannot
        // undo the failure.
        map.GetEntries()[connection_] = true;
    }
}
