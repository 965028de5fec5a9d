// The database connection on the private server: both forms of settings,
// lost connections and reconnecting, the statement time-out, the application
// name, the cached replication URL and connections opened side by side.

#include <gtest/gtest.h>
#include <sqlext.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "Database/Interface/ConnectionString.h"
#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/SQLServerList.h"

namespace {

class DatabaseConnectionTest : public DatabaseTest {
protected:
    std::string CurrentUser(DatabaseConnection& connection) { return QueryText(connection, "SELECT current_user"); }
};

TEST_F(DatabaseConnectionTest, ConnectsThroughTheDataSourceAndThroughTheDriver) {
    EXPECT_EQ(CurrentUser(*connection_), role_->GetName());
    DatabaseConnection byDriver(role_->DriverFormSettings());
    EXPECT_EQ(CurrentUser(byDriver), role_->GetName());
    EXPECT_EQ(QueryText(byDriver, "SELECT current_database()"), role_->GetDatabase());
    EXPECT_EQ(connection_->GetDSN(), EnsurePrivateDatabase().dsn);
    EXPECT_EQ(connection_->GetUserName(), role_->GetName());
}

TEST_F(DatabaseConnectionTest, DriverSettingsAreInForce) {
    // Statement-level rollback would leave the transaction alive after an error.
    Execute("BEGIN");
    EXPECT_THROW(Execute("SELECT 1 / 0"), ODBCException);
    try {
        Execute("SELECT 1");
        ADD_FAILURE() << "the transaction survived a failed statement";
    } catch (const ODBCException& refused) {
        EXPECT_EQ(refused.GetSQLState(), "25P02");
    }
    Execute("ROLLBACK");
}

TEST_F(DatabaseConnectionTest, ApplicationNameReachesTheServer) {
    DatabaseConnectionSettings settings = role_->Settings();
    settings.APP = "Web Reports 'x' }";
    DatabaseConnection named(settings);
    EXPECT_EQ(QueryText(named, "SHOW application_name"), settings.APP);
}

TEST_F(DatabaseConnectionTest, PasswordWithSpecialCharacters) {
    const std::string password = "a}b;c={d} 'e'";
    role_->ExecuteAsAdministrator("ALTER ROLE " + role_->GetName() + " PASSWORD 'a}b;c={d} ''e'''");
    DatabaseConnectionSettings settings = role_->Settings();
    settings.PWD = password;
    DatabaseConnection connection(settings);
    EXPECT_EQ(CurrentUser(connection), role_->GetName());
}

TEST_F(DatabaseConnectionTest, ReconnectAfterTheConnectionWasLost) {
    role_->TerminateSessions();
    EXPECT_THROW(Execute("SELECT 1"), DatabaseConnectionError);
    connection_->Reconnect();
    EXPECT_TRUE(connection_->IsConnected());
    EXPECT_EQ(QueryText("SELECT 2"), "2");
}

TEST_F(DatabaseConnectionTest, FailedReconnectLeavesNoConnectionUntilOneSucceeds) {
    role_->ExecuteAsAdministrator("ALTER ROLE " + role_->GetName() + " NOLOGIN");
    EXPECT_THROW(connection_->Reconnect(), DatabaseConnectionError);
    EXPECT_FALSE(connection_->IsConnected());
    EXPECT_EQ(connection_->GetODBCHandle(), nullptr);
    EXPECT_THROW(connection_->GetODBCConnection(), ODBCException);
    role_->ExecuteAsAdministrator("ALTER ROLE " + role_->GetName() + " LOGIN");
    connection_->Reconnect();
    EXPECT_EQ(QueryText("SELECT 3"), "3");
}

TEST_F(DatabaseConnectionTest, ConnectionTimeoutLimitsStatements) {
    EXPECT_EQ(connection_->GetConnectionTimeout(), TimeInterval::Seconds(15));
    EXPECT_EQ(QueryText("SHOW statement_timeout"), "0");  // not set by the constructor
    connection_->SetConnectionTimeout(TimeInterval::Seconds(1));
    EXPECT_EQ(QueryText("SHOW statement_timeout"), "1s");
    try {
        Execute("SELECT pg_sleep(60)");
        ADD_FAILURE() << "the statement was not cut off";
    } catch (const ODBCException& cutOff) {
        EXPECT_EQ(cutOff.GetSQLState(), "57014") << cutOff.what();
    }
    // A reconnect keeps the remembered interval; the new session has the default.
    connection_->Reconnect();
    EXPECT_EQ(connection_->GetConnectionTimeout(), TimeInterval::Seconds(1));
    EXPECT_EQ(QueryText("SHOW statement_timeout"), "0");
    // Zero means no limit; part of a second counts as none.
    connection_->SetConnectionTimeout(TimeInterval::Milliseconds(1500));
    EXPECT_EQ(QueryText("SHOW statement_timeout"), "1s");
    connection_->SetConnectionTimeout(TimeInterval());
    EXPECT_EQ(QueryText("SHOW statement_timeout"), "0");
}

TEST_F(DatabaseConnectionTest, ReplicationURLIsQueriedOnceAndKept) {
    Execute("CREATE TABLE DBINFO (Version varchar(64), ServerID integer)");
    Execute("CREATE TABLE REPLICATION_SERVERS (ServerID integer, URL varchar(512))");
    Execute("INSERT INTO DBINFO VALUES ('Viravoziri 1.97', 2)");
    Execute("INSERT INTO REPLICATION_SERVERS VALUES (1, 'http://one:52311'), (2, 'http://two:52311')");
    EXPECT_EQ(connection_->GetReplicationServerURL().ToString(), "http://two:52311");
    Execute("UPDATE REPLICATION_SERVERS SET URL = 'http://changed:52311'");
    connection_->Reconnect();
    EXPECT_EQ(connection_->GetReplicationServerURL().ToString(), "http://two:52311");
    // A second connection made from this one's settings asks again.
    std::unique_ptr<DatabaseConnection> second = CreateDatabaseConnection(*connection_);
    EXPECT_EQ(second->GetReplicationServerURL().ToString(), "http://changed:52311");
}

TEST_F(DatabaseConnectionTest, FailedReplicationURLQueryLeavesTheCacheEmpty) {
    Execute("CREATE TABLE DBINFO (Version varchar(64), ServerID integer)");
    Execute("CREATE TABLE REPLICATION_SERVERS (ServerID integer, URL varchar(512))");
    Execute("INSERT INTO DBINFO VALUES ('Viravoziri 1.97', 5)");
    EXPECT_THROW(connection_->GetReplicationServerURL(), NothingReturnedFromQuery);
    Execute("INSERT INTO REPLICATION_SERVERS VALUES (5, 'http://five:52311')");
    EXPECT_EQ(connection_->GetReplicationServerURL().ToString(), "http://five:52311");
}

TEST_F(DatabaseConnectionTest, ConnectionCopiesShareOneSession) {
    ODBCConnection& original = connection_->GetODBCConnection();
    const std::string pid = QueryText("SELECT pg_backend_pid()");
    {
        ODBCConnection copy(original);
        EXPECT_EQ(copy.GetHandle(), original.GetHandle());
    }
    // The copy's end did not disconnect.
    EXPECT_EQ(QueryText("SELECT pg_backend_pid()"), pid);
}

// Threads of one process connect at the same moment, many times over (the
// web-reports server's request threads each open a connection of their own
// when many logins come at once). The PostgreSQL driver sets and restores
// the process's locale while it connects; two connects at once had one
// thread read a locale name the other's setlocale had freed, which ended the
// process (the address sanitizer's report: a use after free in strchr
// inside SQLDriverConnect, the free in setlocale).
TEST_F(DatabaseConnectionTest, ConnectionsOpenSideBySideFromManyThreads) {
    constexpr std::ptrdiff_t kThreads = 16;
    constexpr int kRounds = 50;
    const ODBCEnvironment environment(SQL_OV_ODBC2);
    const std::string connectionString = BuildConnectionString(role_->Settings());
    std::barrier together(kThreads);
    std::vector<std::string> users(kThreads);
    std::vector<std::thread> threads;
    for (std::ptrdiff_t i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < kRounds; ++round) {
                together.arrive_and_wait();  // every thread connects at once
                try {
                    const ODBCConnection connection(environment, connectionString, TimeInterval::Seconds(15));
                    ODBCStatement statement(connection.GetHandle());
                    statement.ExecuteDirect("SELECT current_user");
                    ODBCColumnReader columns(statement);
                    users[i] = columns.Fetch() ? columns.Text() : std::string();
                } catch (const ODBCException& failed) {
                    users[i] = failed.what();
                }
                if (users[i] != role_->GetName()) break;
            }
            together.arrive_and_drop();
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::string& user : users) EXPECT_EQ(user, role_->GetName());
}

TEST_F(DatabaseConnectionTest, ServerBrowsingFindsNothingWithThisDriver) {
    ODBCEnvironment environment(SQL_OV_ODBC3);
    SQLServerList list = environment.BrowseSQLServers();
    EXPECT_TRUE(list.GetServerNames().empty());
}

}  // namespace
