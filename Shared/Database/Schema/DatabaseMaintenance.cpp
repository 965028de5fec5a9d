#include "Database/Schema/DatabaseMaintenance.h"

#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/DatabaseMaintenanceInternal.h"

namespace {

void RunMaintenanceStatement(DatabaseConnection& connection, const std::string& sql) {
    ExecuteSQLStatement(connection.GetODBCHandle(), sql);
}

std::string QuoteIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted.push_back(c);
        if (c == '"') {
            quoted.push_back('"');
        }
    }
    quoted.push_back('"');
    return quoted;
}

}  // namespace

void CreateDatabase(DatabaseConnection& connection, const std::string& databaseName) {
    try {
        RunMaintenanceStatement(connection, "CREATE DATABASE " + QuoteIdentifier(databaseName) + ";");
    } catch (const ODBCException&) {
        // Most often: the database exists.
    }
}

void DeleteAllTables(DatabaseConnection& connection) {
    connection.SetConnectionTimeout(TimeInterval());
    for (const char* table : {"BLOBFIELDS",
                              "ACTION_DEFS",
                              "LOCAL_OBJECT_DEFS",
                              "EXTERNAL_OBJECT_DEFS",
                              "VERSIONS",
                              "PATCHELRESULTS",
                              "QUESTIONRESULTS",
                              "LONGQUESTIONRESULTS",
                              "ACTIONRESULTS",
                              "COMPUTERS",
                              "SITENAMEMAP",
                              "ACTION_FLAGS",
                              "PATCHEL_COMMENTS",
                              "ACTION_COMMENTS",
                              "COMPUTER_COMMENTS",
                              "PATCHEL_VISIBILITY",
                              "USER_PATCHEL_VISIBILITY",
                              "COMPUTER_ADMINISTRATORS",
                              "CUSTOM_SITE_READERS",
                              "CUSTOM_SITE_WRITERS",
                              "CUSTOM_SITES",
                              "STATISTICAL_BINS",
                              "STATISTICAL_SAMPLES",
                              "REPLICATION_SEQUENCES"}) {
        RunMaintenanceStatement(connection, std::string("delete from ") + table);
    }
}

void ClearComputerData(DatabaseConnection& connection) {
    connection.SetConnectionTimeout(TimeInterval());
    RunMaintenanceStatement(connection, "delete from PATCHELRESULTS");
    RunMaintenanceStatement(connection, "delete from QUESTIONRESULTS");
    RunMaintenanceStatement(connection, "delete from LONGQUESTIONRESULTS");
    RunMaintenanceStatement(connection, "delete from ACTIONRESULTS");
    RunMaintenanceStatement(connection, "update COMPUTERS set IsDeleted = 1");
}

void CreateReindexJobs(DatabaseConnection& connection, const std::string& /*databaseName*/) {
    RunMaintenanceStatement(
        connection,
        "CREATE OR REPLACE FUNCTION ReindexResultsTables() RETURNS void LANGUAGE plpgsql VOLATILE AS $$\n"
        "BEGIN\n"
        "    REINDEX TABLE QUESTIONRESULTS;\n"
        "    REINDEX TABLE PATCHELRESULTS;\n"
        "    REINDEX TABLE ACTIONRESULTS;\n"
        "END\n"
        "$$");
    RunMaintenanceStatement(connection, "REVOKE ALL ON FUNCTION ReindexResultsTables() FROM PUBLIC");
}

void RunResultsTableMaintenance(DatabaseConnection& connection) {
    RunMaintenanceStatement(connection, "select ReindexResultsTables()");
}

std::map<std::string, std::string> GetAdvancedOptions(DatabaseConnection& connection) {
    std::map<std::string, std::string> options;
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect("select FieldName, FieldContents from ADMINFIELDS");
    while (statement.Fetch()) {
        std::string name;
        std::string contents;
        statement.GetStringData(1, name);
        statement.GetStringData(2, contents);
        if (name.compare(0, 2, "Z:") == 0) {
            options[name.substr(2)] = contents;
        }
    }
    return options;
}
