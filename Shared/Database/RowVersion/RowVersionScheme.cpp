#include "Database/RowVersion/RowVersionScheme.h"

#include <sqlext.h>

#include "Database/Interface/ODBCStatement.h"
#include "Database/RowVersion/SQLScript.h"

void InstallRowVersionScheme(SQLHDBC connection) { InstallRowVersionScheme(connection, GetCurrentSchema(connection)); }

void InstallRowVersionScheme(SQLHDBC connection, const std::string& schema) {
    RunSQLScript(connection, kRowVersionSchemeScript, schema);
}

void AttachRowVersion(SQLHDBC connection, const std::string& tableName) {
    ODBCStatement statement(connection);
    statement.Prepare("SELECT rowversion_attach( CAST( ? AS regclass ) )");
    std::string name = tableName;
    SQLLEN length = static_cast<SQLLEN>(name.size());
    statement.CheckReturnCode(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, name.size() + 1,
                                               0, name.data(), static_cast<SQLLEN>(name.size() + 1), &length));
    statement.Execute();
}
