#include "Database/Locks/SiteLockTransaction.h"

#include <sqlext.h>

#include "Database/Interface/ODBCDiagnostics.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Locks/ApplicationLockCall.h"
#include "Database/Locks/ApplicationLocks.h"

namespace {

constexpr const char* kSiteLockPrefix = "SiteLock_";

void SetAutocommit(SQLHDBC connection, SQLULEN value) {
    CheckODBCReturn(
        SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER),
        connection, SQL_HANDLE_DBC);
}

}  // namespace

void TakeSiteLock(SQLHDBC connection, const std::string& siteName, const std::string& lockMode) {
    // Without an owner and a time-out: the lock belongs to the transaction,
    // and the wait is governed by the session's own lock_timeout.
    ApplicationLockCall call(connection);
    call.AddText(kSiteLockPrefix + siteName, 255);
    call.AddText(lockMode, 32);
    switch (call.Execute("{? = CALL sp_getapplock( ?, ? )}")) {
        case kApplicationLockGranted:
        case kApplicationLockGrantedAfterWait: return;
        case kApplicationLockTimedOut: throw ODBCException("A site lock request timed out.");
        case kApplicationLockCancelled: throw ODBCException("A site lock request was cancelled.");
        case kApplicationLockDeadlock: throw DatabaseDeadlockException();
        default: throw ODBCException("An unknown error occurred while attempting to obtain a site lock.");
    }
}

SiteLockTransaction::SiteLockTransaction(SQLHDBC connection, const std::string& siteName)
    : SiteLockTransaction(connection, siteName, kApplicationLockShared) {}

SiteLockTransaction::SiteLockTransaction(SQLHDBC connection, const std::string& siteName, const char* lockMode)
    : connection_(connection) {
    SQLULEN autocommit = SQL_AUTOCOMMIT_OFF;
    CheckODBCReturn(SQLGetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT, &autocommit, sizeof autocommit, nullptr),
                    connection_, SQL_HANDLE_DBC);
    if (autocommit == SQL_AUTOCOMMIT_ON) {
        SetAutocommit(connection_, SQL_AUTOCOMMIT_OFF);
        switchedAutocommitOff_ = true;
    }
    try {
        TakeSiteLock(connection_, siteName, lockMode);
    } catch (...) {
        try {
            End();
        } catch (...) {
            // The refusal is the failure to report.
        }
        throw;
    }
}

SiteLockTransaction::~SiteLockTransaction() {
    try {
        End();
    } catch (...) {
        // The server ends the transaction with the session in any case.
    }
}

void SiteLockTransaction::End() {
    if (!switchedAutocommitOff_) return;
    switchedAutocommitOff_ = false;
    try {
        CheckODBCReturn(SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_COMMIT), connection_, SQL_HANDLE_DBC);
    } catch (...) {
        SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                          SQL_IS_UINTEGER);
        throw;
    }
    SetAutocommit(connection_, SQL_AUTOCOMMIT_ON);
}

SiteLockTransaction::Exclusive::Exclusive(SQLHDBC connection, const std::string& siteName)
    : SiteLockTransaction(connection, siteName, kApplicationLockExclusive) {}
