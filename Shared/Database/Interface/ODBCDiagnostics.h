#pragma once
// Turning ODBC return codes into exceptions, right after each call.
//
// The server is PostgreSQL through the psqlODBC driver, which reports the
// server's own SQLSTATE and no meaningful native error number (1 for every
// server error, its own internal numbers otherwise), so failures are told apart
// by SQLSTATE alone:
//
//   08xxx (connection failures), "37000" with native 4060, "01000" with native
//   10054, 57P01 57P02 57P04 57P05 (the server ended the session), 3D000 (the
//   database does not exist), a text holding "General network error. Check
//   your network documentation.", or the driver's own general error (S1000,
//   HY000) saying the connection is gone    -> DatabaseConnectionError
//   40001 (serialization failure), 40P01 (deadlock) -> DatabaseDeadlockException
//   57P03 (the database is starting or recovering)  -> DatabaseRestoringError
//   42P01 (no such table or view)                   -> InvalidObjectError
//   anything else (23505 duplicate key, 55P03 lock not available, 57014
//   statement cancelled or timed out, 25P02 transaction aborted ...)
//                                                   -> ODBCException with
//   "<message> (<SQLSTATE>:<native error>)", whose GetSQLState tells the kind.

#include <sql.h>

#include "Database/Interface/ODBCErrors.h"

// Returns for SQL_SUCCESS; logs the first diagnostic of SQL_SUCCESS_WITH_INFO to
// "debug" and returns; throws for every other code: the mapped exception for
// SQL_ERROR, ODBCException "Still Executing", "Need Data", "No Data",
// "Invalid Handle" or "Unknown ODBC Error" for the rest.
void CheckODBCReturn(SQLRETURN code, SQLHANDLE handle, SQLSMALLINT handleType);

// Reads the handle's first diagnostic record; for SQL_SUCCESS_WITH_INFO logs
// "Successful ODBC call returned message: " and the message to "debug" (when
// that log has a writer) and returns, for any other code throws the mapped
// exception. Called by CheckODBCReturn.
void ReportODBCDiagnostics(SQLRETURN code, SQLHANDLE handle, SQLSMALLINT handleType);

// The first diagnostic record of a handle (empty when it has none).
ODBCDiagnostic ReadODBCDiagnostic(SQLHANDLE handle, SQLSMALLINT handleType);

// Throws the exception that the mapping above gives for a diagnostic.
[[noreturn]] void ThrowODBCDiagnostic(const ODBCDiagnostic& diagnostic);
