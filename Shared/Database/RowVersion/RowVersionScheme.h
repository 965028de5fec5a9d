#pragma once
// The row-version scheme of the server database (README.md): one database-wide
// counter stamps the bigint column "sequence" of every replicated row on each
// insert and update, and database_timestamp() gives the high-water mark that
// GetDatabaseTimestamp reads.

#include <sql.h>

#include <string>
#include <string_view>

// The text of RowVersionScheme.sql, built into the program.
extern const std::string_view kRowVersionSchemeScript;

// Installs the scheme into the connection's current schema, or into the schema
// named: the counter rowversion_counter and the functions rowversion_register,
// rowversion_stamp, database_timestamp, rowversion_bytes and rowversion_attach.
// Running it again keeps the counter and replaces the functions. One
// installation per database.
void InstallRowVersionScheme(SQLHDBC connection);
void InstallRowVersionScheme(SQLHDBC connection, const std::string& schema);

// Puts a table under the scheme (rowversion_attach): its column "sequence"
// (bigint) is stamped on every insert and update from then on. The name is
// read by the server as a table name, optionally schema-qualified, and never
// pasted into SQL. A table without such a column throws ODBCException with
// SQLSTATE 42703; an unknown table, InvalidObjectError.
void AttachRowVersion(SQLHDBC connection, const std::string& tableName);
