#pragma once
// Running the project's SQL scripts (the row-version scheme, the application
// locks) through the ODBC layer. A script is a series of statements ended by
// ";" in which "@SCHEMA@" stands for the schema to install into; every object
// the script makes is named through it, so the installed functions never
// depend on a caller's search_path.

#include <sql.h>

#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Base/Exceptions.h"

// A schema name that the scripts cannot take (empty, or holding a quote that
// would end the literals the name is written into).
VNT_DECLARE_EXCEPTION(InvalidSchemaName, DebuggableException);

// The connection's current schema (the first existing schema of its
// search_path); ODBCException when there is none.
std::string GetCurrentSchema(SQLHDBC connection);

// Runs the statements of a script one by one with "@SCHEMA@" replaced by the
// schema name quoted as an identifier. The driver's escape scanning is off,
// so bodies may hold braces and question marks. The first failing statement
// throws its mapped exception; the statements before it stay done (the caller
// wraps the call in a transaction to make it all or nothing).
void RunSQLScript(SQLHDBC connection, std::string_view script, const std::string& schema);
