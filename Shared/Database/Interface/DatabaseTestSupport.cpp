/*
 * Gives database tests a running private server and, for each test, a throwaway login with its own
 * schema or database. EnsurePrivateDatabase loads the environment and starts the server once per
 * process; TestDatabaseRole then creates its login over an administrator connection and drops
 * everything in its destructor. DatabaseTest ties one role and one connection as that role to each
 * test. Work on a whole database first closes the sessions in it, because PostgreSQL refuses to
 * drop, rename or copy a database in use.
 */
#include "Database/Interface/DatabaseTestSupport.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string ScriptPath(const char* name) { return std::string(VNT_SOURCE_ROOT) + "/scripts/" + name; }

// Reads to the end of the output before pclose waits for the command, so a long output cannot
// block it. Output of a command that ends with a nonzero status is discarded and reported as an
// exception.
std::string RunAndRead(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    if (pclose(pipe) != 0) throw std::runtime_error(command + " failed");
    return output;
}

// Takes the instance's variables from scripts/db-env unless a caller (the test
// script, a developer's shell) has set them already.
void LoadEnvironment() {
    // These four stand for the whole set: if one is missing, all lines of the script are taken and
    // overwrite what was set.
    if (!Variable("VNT_DB_PASSWORD").empty() && !Variable("ODBCSYSINI").empty() && !Variable("ODBCINI").empty() &&
        !Variable("VNT_DB_PORT").empty()) {
        return;
    }
    std::istringstream lines(RunAndRead("'" + ScriptPath("db-env") + "' --plain"));
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the first equals sign only, so "A=b=c" sets A to "b=c".
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        ::setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 1);
    }
}

// Only a failed connection counts as "not running"; other exceptions leave EnsurePrivateDatabase,
// since starting the server would not cure them.
bool CanConnect() {
    try {
        DatabaseConnection connection(AdministratorSettings());
        return true;
    } catch (const DatabaseConnectionError&) {
        return false;
    }
}

// The generator is shared by all threads, hence the lock. Mixing in the process number helps keep
// test processes running side by side from drawing the same names.
std::string RandomHex(std::size_t digits) {
    static std::mutex mutex;
    static std::mt19937_64 generator(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()));
    std::lock_guard<std::mutex> lock(mutex);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < digits; ++i) text += hex[generator() % 16];
    return text;
}

}  // namespace

std::vector<std::string> QueryColumn(DatabaseConnection& connection, const std::string& sql) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect(sql);
    std::vector<std::string> values;
    while (statement.Fetch()) {
        std::string text;
        statement.GetStringData(1, text);
        values.push_back(text);
    }
    return values;
}

const PrivateDatabaseInstance& EnsurePrivateDatabase() {
    static PrivateDatabaseInstance instance;
    static std::once_flag once;
    // Threads that arrive together wait for the first one. If the lambda throws, the flag stays
    // unset and the next call tries again.
    std::call_once(once, [] {
        LoadEnvironment();
        instance.host = Variable("VNT_DB_HOST");
        instance.port = Variable("VNT_DB_PORT");
        instance.database = Variable("VNT_DB_NAME");
        instance.superuser = Variable("VNT_DB_USER");
        instance.password = Variable("VNT_DB_PASSWORD");
        instance.dsn = Variable("VNT_DB_DSN");
        instance.driver = Variable("VNT_DB_DRIVER");
        // A server that already answers is used as it is; the start script runs only when none
        // does.
        if (CanConnect()) return;
        // The script's output goes to the error stream, which keeps it out of the test program's
        // own output.
        const std::string start = "'" + ScriptPath("db-start") + "' 1>&2";
        if (std::system(start.c_str()) != 0) throw std::runtime_error("scripts/db-start failed");
        if (!CanConnect()) throw std::runtime_error("the private database does not answer after scripts/db-start");
    });
    return instance;
}

// CanConnect calls this from inside the call_once of EnsurePrivateDatabase, so asking for the
// instance here would enter the same call_once again and hang.
DatabaseConnectionSettings AdministratorSettings() {
    // Read from the environment: EnsurePrivateDatabase may be filling it in.
    DatabaseConnectionSettings settings = DatabaseConnectionSettings::ForDSN(
        Variable("VNT_DB_DSN"), Variable("VNT_DB_USER"), Variable("VNT_DB_PASSWORD"));
    settings.Database = Variable("VNT_DB_NAME");
    return settings;
}

// Name and password are lower-case letters, digits and an underscore, so they can stand in SQL
// without quoting, and the name compares equal to what the server's catalogs show.
TestDatabaseRole::TestDatabaseRole(Place place)
    : name_("vnt_t" + RandomHex(12)), password_(RandomHex(24)), place_(place) {
    const PrivateDatabaseInstance& instance = EnsurePrivateDatabase();
    administrator_ = std::make_unique<DatabaseConnection>(AdministratorSettings());
    ExecuteSQLStatement(administrator_->GetODBCHandle(),
                        "CREATE ROLE " + name_ + " LOGIN PASSWORD '" + password_ + "'");
    if (place_ == OwnSchema) {
        database_ = instance.database;
        // The schema bears the role's name because PostgreSQL's default search path begins with
        // the schema named like the user: unqualified tables land there and stay apart from other
        // tests.
        ExecuteSQLStatement(administrator_->GetODBCHandle(), "CREATE SCHEMA " + name_ + " AUTHORIZATION " + name_);
    } else {
        database_ = name_;
        // template0 accepts no connections, so no open session can block the copy, and it holds no
        // local additions.
        ExecuteSQLStatement(administrator_->GetODBCHandle(),
                            "CREATE DATABASE " + name_ + " OWNER " + name_ + " TEMPLATE template0");
    }
}

TestDatabaseRole::~TestDatabaseRole() {
    const auto drop = [this] {
        // This connection is the administrator's login, not the role's, so TerminateSessions would
        // not end it.
        roleDatabaseAdministrator_.reset();
        TerminateSessions();
        if (place_ == OwnSchema) {
            ExecuteSQLStatement(administrator_->GetODBCHandle(), "DROP SCHEMA " + name_ + " CASCADE");
        } else {
            ExecuteSQLStatement(administrator_->GetODBCHandle(), "DROP DATABASE " + name_ + " WITH (FORCE)");
        }
        // Must come last: PostgreSQL refuses to drop a role that still owns a schema or database.
        ExecuteSQLStatement(administrator_->GetODBCHandle(), "DROP ROLE " + name_);
    };
    try {
        try {
            drop();
        } catch (const DatabaseConnectionError&) {
            // The server went away meanwhile (a test that stops its own
            // instance): once more on a new connection.
            administrator_ = std::make_unique<DatabaseConnection>(AdministratorSettings());
            drop();
        }
    } catch (const std::exception& failure) {
        // An exception must not leave a destructor, so the failure is charged to the running test
        // instead.
        ADD_FAILURE() << "dropping the test role " << name_ << ": " << failure.what();
    }
}

DatabaseConnectionSettings TestDatabaseRole::Settings() const {
    DatabaseConnectionSettings settings =
        DatabaseConnectionSettings::ForDSN(EnsurePrivateDatabase().dsn, name_, password_);
    settings.Database = database_;
    return settings;
}

DatabaseConnectionSettings TestDatabaseRole::DriverFormSettings() const {
    const PrivateDatabaseInstance& instance = EnsurePrivateDatabase();
    DatabaseConnectionSettings settings =
        DatabaseConnectionSettings::ForDriver(instance.host + "," + instance.port, instance.driver, name_, password_);
    settings.Database = database_;
    return settings;
}

std::unique_ptr<DatabaseConnection> TestDatabaseRole::Connect() const {
    return std::make_unique<DatabaseConnection>(Settings());
}

// A PostgreSQL session is bound to one database. A role with its own schema lives in the
// administrator's database, but one with its own database needs a second connection, opened on
// first use and kept until something must be done to the whole database.
DatabaseConnection& TestDatabaseRole::Administrator() {
    if (place_ == OwnSchema) return *administrator_;
    if (!roleDatabaseAdministrator_) {
        DatabaseConnectionSettings settings = AdministratorSettings();
        settings.Database = database_;
        roleDatabaseAdministrator_ = std::make_unique<DatabaseConnection>(settings);
    }
    return *roleDatabaseAdministrator_;
}

void TestDatabaseRole::ExecuteAsAdministrator(const std::string& sql) {
    ExecuteSQLStatement(Administrator().GetODBCHandle(), sql);
}

void TestDatabaseRole::TerminateSessions() {
    const std::string sessions = "FROM pg_stat_activity WHERE usename = '" + name_ + "' AND pid <> pg_backend_pid()";
    // This only signals the server processes and returns before they have ended, hence the wait
    // below.
    ExecuteSQLStatement(administrator_->GetODBCHandle(), "SELECT pg_terminate_backend(pid) " + sessions);
    // A terminated session leaves the list when its process has ended.
    for (int round = 0; round < 1000; ++round) {
        // The pauses add up to about ten seconds (1000 rounds of 10 ms) before the wait is given
        // up.
        ODBCStatement statement(administrator_->GetODBCHandle());
        statement.ExecuteDirect("SELECT count(*) " + sessions);
        statement.Fetch();
        std::string count;
        statement.GetStringData(1, count);
        if (count == "0") return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("the sessions of " + name_ + " did not end");
}

bool TestDatabaseRole::ReplaceDatabaseWithCopyOf(const std::string& source, const std::string& sourceOwner) {
    if (place_ != OwnDatabase) throw std::logic_error("only a role's own database can be replaced");
    // Checked before anything is dropped, so a missing source returns false and leaves the role's
    // database as it was.
    if (QueryColumn(*administrator_, "SELECT datname FROM pg_database WHERE datname = '" + source + "'").empty())
        return false;
    roleDatabaseAdministrator_.reset();
    TerminateSessions();
    ExecuteSQLStatement(administrator_->GetODBCHandle(), "DROP DATABASE " + name_ + " WITH (FORCE)");
    ExecuteSQLStatement(administrator_->GetODBCHandle(),
                        "CREATE DATABASE " + name_ + " OWNER " + name_ + " TEMPLATE " + source);
    // The copied objects still belong to the source's owner. The connection was reset above, so
    // this opens a new one into the copy, which matters because REASSIGN OWNED sees only the
    // objects of the database it runs in.
    ExecuteAsAdministrator("REASSIGN OWNED BY " + sourceOwner + " TO " + name_);
    return true;
}

void TestDatabaseRole::KeepDatabaseAs(const std::string& name, const std::string& owner) {
    if (place_ != OwnDatabase) throw std::logic_error("only a role's own database can be kept");
    roleDatabaseAdministrator_.reset();
    TerminateSessions();
    ExecuteSQLStatement(administrator_->GetODBCHandle(), "ALTER DATABASE " + name_ + " RENAME TO " + name);
    ExecuteSQLStatement(administrator_->GetODBCHandle(), "ALTER DATABASE " + name + " OWNER TO " + owner);
    {
        // REASSIGN OWNED and DROP OWNED reach only the current database's objects, and the
        // standing administrator connection is in another one.
        DatabaseConnectionSettings settings = AdministratorSettings();
        settings.Database = name;
        DatabaseConnection kept(settings);
        // What the role still holds there (privileges others gave it) would
        // keep it from being dropped.
        ExecuteSQLStatement(kept.GetODBCHandle(), "REASSIGN OWNED BY " + name_ + " TO " + owner);
        // Must follow the reassignment: now it only removes privileges, while before it would have
        // dropped the kept tables themselves.
        ExecuteSQLStatement(kept.GetODBCHandle(), "DROP OWNED BY " + name_);
    }
    // The role gets an empty database under its old name, so it stays usable and the destructor
    // finds something to drop.
    ExecuteSQLStatement(administrator_->GetODBCHandle(),
                        "CREATE DATABASE " + name_ + " OWNER " + name_ + " TEMPLATE template0");
}

void DatabaseTest::SetUp() {
    role_ = std::make_unique<TestDatabaseRole>();
    connection_ = role_->Connect();
}

void DatabaseTest::TearDown() {
    // Closes the test's own session before the role goes, so the role's destructor does not have
    // to terminate it.
    connection_.reset();
    role_.reset();
}

void DatabaseTest::Execute(const std::string& sql) { ExecuteSQLStatement(connection_->GetODBCHandle(), sql); }

std::string DatabaseTest::QueryText(const std::string& sql) { return QueryText(*connection_, sql); }

// Returns the first column of the first row and ignores further rows. No row at all is an
// exception, so a test cannot mistake it for an empty text.
std::string DatabaseTest::QueryText(DatabaseConnection& connection, const std::string& sql) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect(sql);
    if (!statement.Fetch()) throw std::runtime_error("no row from: " + sql);
    std::string text;
    statement.GetStringData(1, text);
    return text;
}
