#pragma once
// The tests' access to the project's private PostgreSQL instance
// (scripts/db-start). The first use in a process takes the instance's
// environment from scripts/db-env when it is not set already, and starts the
// instance when it does not answer, so that ctest alone works.
//
// Tests run in parallel, each in a place of its own: a TestDatabaseRole is a
// login role with a random name and password and a schema of the same name,
// which the server's default search path puts first, so that the role's
// unqualified tables, views and functions are its own. With
// TestDatabaseRole::OwnDatabase the role gets a whole database instead (for
// tests of database-wide things such as advisory locks or counters). Both are
// dropped, with every session of the role, at the end.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/ODBCErrors.h"

struct PrivateDatabaseInstance {
    std::string host;
    std::string port;
    std::string database;  // the instance's general database
    std::string superuser;
    std::string password;  // the superuser's
    std::string dsn;       // data source of the private ODBC configuration
    std::string driver;    // driver name of the private ODBC configuration
};

// Once per process: the environment and a running instance; throws
// std::runtime_error when the instance cannot be started.
const PrivateDatabaseInstance& EnsurePrivateDatabase();

// The superuser's settings for the instance's general database (DSN form).
DatabaseConnectionSettings AdministratorSettings();

class TestDatabaseRole {
public:
    enum Place { OwnSchema, OwnDatabase };

    explicit TestDatabaseRole(Place place = OwnSchema);
    TestDatabaseRole(const TestDatabaseRole&) = delete;
    TestDatabaseRole& operator=(const TestDatabaseRole&) = delete;
    ~TestDatabaseRole();

    const std::string& GetName() const { return name_; }
    const std::string& GetPassword() const { return password_; }
    // The database the role works in.
    const std::string& GetDatabase() const { return database_; }

    // Connecting as the role: through the data source, or through the driver
    // with "host,port".
    DatabaseConnectionSettings Settings() const;
    DatabaseConnectionSettings DriverFormSettings() const;
    std::unique_ptr<DatabaseConnection> Connect() const;

    // Runs a statement as the superuser in the role's database.
    void ExecuteAsAdministrator(const std::string& sql);
    // Ends every session of the role from the server side and waits until
    // they are gone.
    void TerminateSessions();
    // OwnDatabase only: replaces the role's database by a copy of the
    // database `source`, whose objects owned by `sourceOwner` then belong to
    // the role. Returns false, changing nothing, when `source` does not exist.
    // The caller closes its connections to the role's database first.
    bool ReplaceDatabaseWithCopyOf(const std::string& source, const std::string& sourceOwner);
    // OwnDatabase only: gives the role's database, with everything in it, the
    // name and the owner (a role that exists), so that it outlives the role
    // (a benchmark keeps a deployment that takes minutes to fill so), and
    // makes the role a new empty database of its own. The caller closes its
    // connections to the role's database first.
    void KeepDatabaseAs(const std::string& name, const std::string& owner);

private:
    DatabaseConnection& Administrator();

    std::string name_;
    std::string password_;
    std::string database_;
    Place place_;
    std::unique_ptr<DatabaseConnection> administrator_;              // in the instance's general database
    std::unique_ptr<DatabaseConnection> roleDatabaseAdministrator_;  // in the role's own database
};

// Every row's first column as text ("" for NULL).
std::vector<std::string> QueryColumn(DatabaseConnection& connection, const std::string& sql);

// A test with a fresh role (in its own schema) and one connection as it.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a statement on the test's connection.
    void Execute(const std::string& sql);
    // The first column of the first row as text ("" for NULL); the statement
    // must return a row.
    std::string QueryText(const std::string& sql);
    std::string QueryText(DatabaseConnection& connection, const std::string& sql);

    std::unique_ptr<TestDatabaseRole> role_;
    std::unique_ptr<DatabaseConnection> connection_;
};
