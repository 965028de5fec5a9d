/*
 * Builds the text of each database exception and stores the diagnostic behind it. All constructors
 * end in one of the two of ODBCException, which puts the prefix in front, so derived classes pass
 * their text without it. Two classes are also registered here so that they can be rethrown on
 * another thread.
 */
#include "Database/Interface/ODBCErrors.h"

#include "Sharewell/Base/CaughtException.h"

namespace {

const char kPrefix[] = "Database Error: ";
const char kDeadlockText[] = "A database transaction encountered a deadlock and has been terminated.";

// Exceptions of a database call travel from worker threads to the thread that
// waits for them (a store refresh); the more specific class is tried first.
const ExceptionCatcherRegistration<ODBCException> odbcExceptionCatcher;
// Objects of one file are initialized in the order they are written, so this registration follows
// that of the base; keep that order.
const ExceptionCatcherRegistration<DatabaseConnectionError> connectionErrorCatcher;

}  // namespace

ODBCException::ODBCException(const std::string& text) : ExceptionPL(kPrefix + text) {}

ODBCException::ODBCException(const std::string& text, const ODBCDiagnostic& diagnostic)
    : ExceptionPL(kPrefix + text), sqlState_(diagnostic.sqlState), nativeError_(diagnostic.nativeError) {}

ODBCException::~ODBCException() = default;

// "could not connect" with state 08001 becomes "Database Error: could not connect"; the state is
// reachable only through GetSQLState.
DatabaseConnectionError::DatabaseConnectionError(const ODBCDiagnostic& diagnostic)
    : ODBCException(diagnostic.message, diagnostic) {}

DatabaseConnectionError::~DatabaseConnectionError() = default;

DatabaseRestoringError::DatabaseRestoringError(const ODBCDiagnostic& diagnostic)
    : DatabaseConnectionError(diagnostic) {}

DatabaseRestoringError::~DatabaseRestoringError() = default;

DatabaseDeadlockException::DatabaseDeadlockException() : ODBCException(kDeadlockText) {}

// Drops the driver's text but keeps its state, so 40001 and 40P01 can still be told apart.
DatabaseDeadlockException::DatabaseDeadlockException(const ODBCDiagnostic& diagnostic)
    : ODBCException(kDeadlockText, diagnostic) {}

DatabaseDeadlockException::~DatabaseDeadlockException() = default;

InvalidObjectError::InvalidObjectError(const ODBCDiagnostic& diagnostic)
    : ODBCException(diagnostic.message, diagnostic) {}

InvalidObjectError::~InvalidObjectError() = default;

ODBCTransactionRolledBack::ODBCTransactionRolledBack()
    : ODBCException("The database rolled the transaction back after a failed statement; nothing of it was committed.") {
}

ODBCTransactionRolledBack::~ODBCTransactionRolledBack() = default;

// Names the setting but leaves its value out of the text.
InvalidConnectionSetting::InvalidConnectionSetting(const std::string& settingName)
    : ODBCException("The connection setting " + settingName +
                    " holds a character that cannot be passed to the database driver.") {}

InvalidConnectionSetting::~InvalidConnectionSetting() = default;
