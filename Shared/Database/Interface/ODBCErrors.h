#pragma once
// The exception family of the database layer. Every ODBC return code is mapped
// to one of these right after the call (ODBCDiagnostics.h); callers catch by
// class.

#include <cstdint>
#include <string>

#include "Sharewell/Base/Exceptions.h"

// What the driver said about a failed call: the first diagnostic record.
struct ODBCDiagnostic {
    std::string sqlState;  // five characters; empty when there was no record
    std::int32_t nativeError = 0;
    std::string message;
};

// A failed database call. The message is "Database Error: " followed by the
// text given; the SQLSTATE and native error of the diagnostic that caused it
// are kept beside it (empty and 0 for failures that had none), so that callers
// can tell kinds apart that have no class of their own.
class ODBCException : public ExceptionPL {
public:
    explicit ODBCException(const std::string& text);
    ODBCException(const std::string& text, const ODBCDiagnostic& diagnostic);
    ODBCException(const ODBCException&) = default;
    ODBCException& operator=(const ODBCException&) = default;
    ~ODBCException() override;

    const std::string& GetSQLState() const noexcept { return sqlState_; }
    std::int32_t GetNativeError() const noexcept { return nativeError_; }

private:
    std::string sqlState_;
    std::int32_t nativeError_ = 0;
};

// The server cannot be reached, refused the login, or the connection was lost.
// Never produces a crash report.
class DatabaseConnectionError : public ODBCException, public NonDumpableException {
public:
    explicit DatabaseConnectionError(const ODBCDiagnostic& diagnostic);
    DatabaseConnectionError(const DatabaseConnectionError&) = default;
    ~DatabaseConnectionError() override;
};

// The database cannot take connections yet: it is being restored, started or
// recovered.
class DatabaseRestoringError : public DatabaseConnectionError {
public:
    explicit DatabaseRestoringError(const ODBCDiagnostic& diagnostic);
    DatabaseRestoringError(const DatabaseRestoringError&) = default;
    ~DatabaseRestoringError() override;
};

// The transaction was chosen as a deadlock victim or could not be serialized;
// the driver's text is replaced by a fixed one.
class DatabaseDeadlockException : public ODBCException {
public:
    DatabaseDeadlockException();
    explicit DatabaseDeadlockException(const ODBCDiagnostic& diagnostic);
    DatabaseDeadlockException(const DatabaseDeadlockException&) = default;
    ~DatabaseDeadlockException() override;
};

// A statement named a table or view that does not exist.
class InvalidObjectError : public ODBCException {
public:
    explicit InvalidObjectError(const ODBCDiagnostic& diagnostic);
    InvalidObjectError(const InvalidObjectError&) = default;
    ~InvalidObjectError() override;
};

// The server rolled a transaction back instead of committing it (a statement
// inside it had failed, which aborts a transaction on this server): nothing of
// it was committed.
class ODBCTransactionRolledBack : public ODBCException {
public:
    ODBCTransactionRolledBack();
    ODBCTransactionRolledBack(const ODBCTransactionRolledBack&) = default;
    ~ODBCTransactionRolledBack() override;
};

// A connection setting holds a character that the driver cannot take in that
// place; the connection string is not built (the value could otherwise add
// settings of its own).
class InvalidConnectionSetting : public ODBCException {
public:
    InvalidConnectionSetting(const std::string& settingName);
    InvalidConnectionSetting(const InvalidConnectionSetting&) = default;
    ~InvalidConnectionSetting() override;
};

// A date-time that an SQL timestamp cannot hold.
VNT_DECLARE_EXCEPTION(InvalidSQLTimeStampError, DebuggableException);

// An outer transaction was committed after a transaction nested in it had
// rolled back; the outer one has been rolled back.
VNT_DECLARE_EXCEPTION(ODBCNestedTransactionFailure, DebuggableException);
