#pragma once
// A test with a database of its own in which the schema is written, and the
// queries the schema tests share.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"

// Collects the writer's log lines.
using test_support::RecordingStatusUpdater;

// Makes the console role once per process (as the administrator: test roles
// may not create roles).
void EnsureConsoleRole(TestDatabaseRole& role);

// The role that owns the objects of a schema template (SchemaTemplate.h).
inline constexpr const char* kSchemaTemplateOwner = "vnt_schema_template_owner";

// Gives the role's own database the current schema: a copy of the test run's
// schema template where CTest made one, else the schema writer's run. The
// connection is opened anew as the role.
void WriteTestSchema(TestDatabaseRole& role, std::unique_ptr<DatabaseConnection>& connection, StatusUpdater& status);

class SchemaDatabaseTest : public ::testing::Test {
protected:
    // A fresh database with nothing in it; WriteFreshSchema fills it.
    void SetUp() override;
    void TearDown() override;

    // The schema as WriteTestSchema gives it; a test of the writer itself
    // calls WriteSchema.
    void WriteFreshSchema();
    void Execute(const std::string& sql);
    // First column of the first row as text ("" for NULL); throws without a row.
    std::string QueryText(const std::string& sql);
    // Every row's first column.
    std::vector<std::string> QueryColumn(const std::string& sql);

    std::unique_ptr<TestDatabaseRole> role_;
    std::unique_ptr<DatabaseConnection> connection_;
    RecordingStatusUpdater status_;
};
