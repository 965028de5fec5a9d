/*
 * Installs the row-version scheme by running its script for a schema, and attaches single tables
 * to it. When no schema is named, the connection's current one is looked up and passed on, so both
 * forms run the same script.
 */
#include "Database/RowVersion/RowVersionScheme.h"

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/RowVersion/SQLScript.h"

void InstallRowVersionScheme(SQLHDBC connection) { InstallRowVersionScheme(connection, GetCurrentSchema(connection)); }

void InstallRowVersionScheme(SQLHDBC connection, const std::string& schema) {
    RunSQLScript(connection, kRowVersionSchemeScript, schema);
}

void AttachRowVersion(SQLHDBC connection, const std::string& tableName) {
    ODBCStatement statement(connection);
    statement.Prepare("SELECT rowversion_attach( CAST( ? AS regclass ) )");
    ODBCParameters parameters(statement);
    parameters.Text(tableName, tableName.size() + 1);
    statement.Execute();
}
