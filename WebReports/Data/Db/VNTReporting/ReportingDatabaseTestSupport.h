#pragma once
// A reporting database for one test: a database of its own on the private
// instance, its schema written, and the reporting-database object connected
// to it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Database/Interface/DatabaseTestSupport.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"

class ReportingDatabaseFixture {
public:
    ReportingDatabaseFixture();
    // The connection string of the test's database.
    const std::string& GetConnectionString() const { return connectionString_; }
    WebReportsODBCDatabase& GetDatabase() { return *database_; }
    TestDatabaseRole& GetRole() { return role_; }
    // Runs a statement as the role, on a connection of its own.
    void Execute(const std::string& sql);
    std::string QueryText(const std::string& sql);

private:
    TestDatabaseRole role_{TestDatabaseRole::OwnDatabase};
    std::string connectionString_;
    std::unique_ptr<DatabaseConnection> connection_;
    std::unique_ptr<WebReportsODBCDatabase> database_;
};

class ReportingDatabaseTest : public ::testing::Test {
protected:
    ReportingDatabaseFixture fixture_;
    WebReportsODBCDatabase& database_ = fixture_.GetDatabase();
};
