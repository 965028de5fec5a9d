/*
 * Creates a database holding the finished schema, records its name in the build folder, and later
 * removes both. The name file is written last, after the schema writer has succeeded, so tests
 * that read it through CurrentSchemaTemplate do not pick up a half-written template. Databases and
 * roles are handled over an administrator connection, while the schema is written under the owner
 * role.
 */
#include "Database/Schema/SchemaTemplate.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Database/Schema/SchemaWriter.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"

namespace {

constexpr const char* kTemplatePrefix = "vnt_tpl_";
// One day. A younger template may belong to a run still going on from another build folder, so it
// is left alone.
constexpr long long kLeftBehindSeconds = 24 * 60 * 60;

long long NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Execute(DatabaseConnection& connection, const std::string& sql) {
    ExecuteSQLStatement(connection.GetODBCHandle(), sql);
}

// Names carry their time of making: vnt_tpl_<seconds>_<random>.
bool LeftBehind(const std::string& name, long long now) {
    const std::string digits = name.substr(std::string(kTemplatePrefix).size());
    try {
        // stoll stops at the underscore, so "1700000000_42" reads as 1700000000. A name without a
        // number there throws and counts as not left behind, so it is kept.
        return now - std::stoll(digits) > kLeftBehindSeconds;
    } catch (const std::exception&) {
        return false;
    }
}

void DropDatabase(DatabaseConnection& administrator, const std::string& name) {
    // FORCE ends sessions still connected to the database, which would otherwise make the drop
    // fail.
    Execute(administrator, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

}  // namespace

std::string SchemaTemplateNameFile() { return test_support::BuildFolder() + "/schema-template.txt"; }

std::string CurrentSchemaTemplate() {
    std::ifstream file(SchemaTemplateNameFile());
    std::string name;
    // The prefix check also keeps DropSchemaTemplate from dropping some other database that the
    // file might name.
    if (!file || !std::getline(file, name) || name.rfind(kTemplatePrefix, 0) != 0) return "";
    return name;
}

void CreateSchemaTemplate() {
    EnsurePrivateDatabase();
    DatabaseConnection administrator(AdministratorSettings());
    const long long now = NowSeconds();
    for (const std::string& name :
         QueryColumn(administrator,
                     std::string("SELECT datname FROM pg_database WHERE datname LIKE '") + kTemplatePrefix + "%'")) {
        if (LeftBehind(name, now)) DropDatabase(administrator, name);
    }
    CreateConsoleRole(administrator);
    // Another run can create the role between the check and CREATE ROLE; the handler accepts that
    // duplicate.
    Execute(administrator,
            std::string("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = '") +
                kSchemaTemplateOwner + "') THEN CREATE ROLE " + kSchemaTemplateOwner +
                " NOLOGIN; END IF; EXCEPTION WHEN unique_violation OR duplicate_object THEN NULL; END $$");

    std::random_device random;
    const std::string name = kTemplatePrefix + std::to_string(now) + "_" + std::to_string(random() % 1000000);
    // template0 keeps out anything added locally to template1, the default source.
    Execute(administrator, "CREATE DATABASE " + name + " TEMPLATE template0");
    Execute(administrator, "GRANT CREATE ON DATABASE " + name + " TO " + kSchemaTemplateOwner);
    try {
        // The objects belong to the owner role, as a test role's own objects
        // belong to it; each copy hands them to its test's role.
        DatabaseConnectionSettings settings = AdministratorSettings();
        settings.Database = name;
        DatabaseConnection connection(settings);
        // Done while still the administrator; after SET ROLE, new objects belong to the owner
        // role.
        Execute(connection, std::string("ALTER SCHEMA public OWNER TO ") + kSchemaTemplateOwner);
        Execute(connection, std::string("SET ROLE ") + kSchemaTemplateOwner);
        test_support::RecordingStatusUpdater status;
        WriteSchema(connection, status);
    } catch (...) {
        // The connection to the new database is already closed here, as leaving the try block
        // destroys it.
        DropDatabase(administrator, name);
        throw;
    }

    ReplaceFileContents(FileLocation(SchemaTemplateNameFile()), ConstData(name + "\n"));
}

void DropSchemaTemplate() {
    const std::string name = CurrentSchemaTemplate();
    // The file goes first, so a failed drop leaves no name behind for later tests to use.
    std::remove(SchemaTemplateNameFile().c_str());
    if (name.empty()) return;
    EnsurePrivateDatabase();
    DatabaseConnection administrator(AdministratorSettings());
    DropDatabase(administrator, name);
}
