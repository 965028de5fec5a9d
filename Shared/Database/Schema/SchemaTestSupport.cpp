/*
 * Gives each schema test its own role, database and connection, and fills that database either by
 * copying the schema template or by running the writer. The connection pointer may be replaced on
 * the way, so a raw handle taken before WriteFreshSchema must not be used after it.
 */
#include "Database/Schema/SchemaTestSupport.h"

#include <stdexcept>

#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/SchemaTemplate.h"
#include "Database/Schema/SchemaWriter.h"

void EnsureConsoleRole(TestDatabaseRole& role) {
    // Parallel test processes may race to make it: a duplicate is fine.
    role.ExecuteAsAdministrator(
        "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'vnt_console_user') THEN "
        "CREATE ROLE vnt_console_user NOLOGIN; END IF; "
        "EXCEPTION WHEN OTHERS THEN NULL; END $$");
}

void SchemaDatabaseTest::SetUp() {
    role_ = std::make_unique<TestDatabaseRole>(TestDatabaseRole::OwnDatabase);
    EnsureConsoleRole(*role_);
    connection_ = role_->Connect();
}

void SchemaDatabaseTest::TearDown() {
    // Reverse order of SetUp: the connection closes before the role object it came from is
    // destroyed.
    connection_.reset();
    role_.reset();
}

void WriteTestSchema(TestDatabaseRole& role, std::unique_ptr<DatabaseConnection>& connection, StatusUpdater& status) {
    const std::string schemaTemplate = CurrentSchemaTemplate();
    if (!schemaTemplate.empty()) {
        // The test's own session must not stay open on a database that is about to be replaced.
        connection.reset();
        const bool copied = role.ReplaceDatabaseWithCopyOf(schemaTemplate, kSchemaTemplateOwner);
        // Needed even when nothing was copied, because the writer below then uses this connection.
        connection = role.Connect();
        if (copied) return;
    }
    WriteSchema(*connection, status);
}

void SchemaDatabaseTest::WriteFreshSchema() { WriteTestSchema(*role_, connection_, status_); }

void SchemaDatabaseTest::Execute(const std::string& sql) { ExecuteSQLStatement(connection_->GetODBCHandle(), sql); }

std::string SchemaDatabaseTest::QueryText(const std::string& sql) {
    ODBCStatement statement(connection_->GetODBCHandle());
    statement.ExecuteDirect(sql);
    if (!statement.Fetch()) {
        throw std::runtime_error("no row from: " + sql);
    }
    std::string text;
    statement.GetStringData(1, text);
    return text;
}

std::vector<std::string> SchemaDatabaseTest::QueryColumn(const std::string& sql) {
    // Without the leading :: the lookup would stop at this one-argument member and not find the
    // free function.
    return ::QueryColumn(*connection_, sql);
}
