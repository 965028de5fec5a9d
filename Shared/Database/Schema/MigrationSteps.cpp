#include "Database/Schema/MigrationSteps.h"

#include <vector>

#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/MigrationStepsInternal.h"
#include "Database/Schema/SchemaText.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogStream.h"

namespace {

using schema_text::QuoteLiteral;

}  // namespace

void ExecuteSQLLogged(const std::string& text, DatabaseConnection& connection) {
    if (LogManager::IsLogEnabled("debug")) {
        LogStream("debug") << "ExecuteSQL: " << text;
    }
    ExecuteSQLStatement(connection.GetODBCHandle(), text);
}

void DropAllConstraints(DatabaseConnection& connection, const std::string& table) {
    std::vector<std::string> names;
    {
        ODBCStatement statement(connection.GetODBCHandle());
        // The table name is read by the server as a name of this schema, never pasted as SQL.
        statement.ExecuteDirect(
            "select quote_ident(conname) from pg_catalog.pg_constraint where conrelid = "
            "to_regclass(quote_ident(current_schema()) || '.' || quote_ident(lower(" +
            QuoteLiteral(table) + "))) order by contype = 'p', conname");
        while (statement.Fetch()) {
            std::string name;
            statement.GetStringData(1, name);
            names.push_back(name);
        }
    }
    if (names.empty()) {
        return;
    }
    std::string text = "alter table " + table;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? " drop constraint " : ", drop constraint ") + names[i];
    }
    ExecuteSQLLogged(text, connection);
}

void ChangeColumnToInteger(const std::string& column, DatabaseConnection& connection, const std::string& table) {
    ExecuteSQLLogged("ALTER TABLE " + table + " ALTER COLUMN " + column + " DROP IDENTITY IF EXISTS", connection);
    ExecuteSQLLogged("ALTER TABLE " + table + " ALTER COLUMN " + column + " DROP DEFAULT", connection);
    ExecuteSQLLogged("ALTER TABLE " + table + " ALTER COLUMN " + column + " TYPE INTEGER USING " + column + "::integer",
                     connection);
    ExecuteSQLLogged("ALTER TABLE " + table + " ALTER COLUMN " + column + " SET NOT NULL", connection);
}
