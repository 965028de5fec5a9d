// ODBC return codes and diagnostics to exceptions: the rules on made-up
// diagnostics, and the classes that real failing statements on the private
// server produce.

#include <gtest/gtest.h>
#include <sqlext.h>

#include <functional>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCDiagnostics.h"
#include "Database/Interface/ODBCStatement.h"
#include "Sharewell/Base/CaughtException.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"

namespace {

// The classes the tests tell apart, one value each. ODBCTransactionRolledBack and
// InvalidConnectionSetting have no value of their own, so KindOf would report them as Plain.
enum class Kind { Connection, Restoring, Deadlock, InvalidObject, Plain };

// Text instead of the enumerator, so that a failed comparison prints class names a reader can use.
const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Connection: return "DatabaseConnectionError";
        case Kind::Restoring: return "DatabaseRestoringError";
        case Kind::Deadlock: return "DatabaseDeadlockException";
        case Kind::InvalidObject: return "InvalidObjectError";
        case Kind::Plain: return "ODBCException";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind is left out.
    return "?";
}

// The kind of an exception by its most derived class.
Kind KindOf(const ODBCException& failure) {
    // DatabaseRestoringError derives from DatabaseConnectionError, so it has to be tried first; in
    // the other order each restoring error would be reported as Connection.
    if (dynamic_cast<const DatabaseRestoringError*>(&failure)) return Kind::Restoring;
    if (dynamic_cast<const DatabaseConnectionError*>(&failure)) return Kind::Connection;
    if (dynamic_cast<const DatabaseDeadlockException*>(&failure)) return Kind::Deadlock;
    if (dynamic_cast<const InvalidObjectError*>(&failure)) return Kind::InvalidObject;
    return Kind::Plain;
}

// What the tests need of an exception, copied so that it outlives the handler. The kind is Plain
// also when nothing was thrown, so a check for Plain says something only together with thrown or
// the state.
struct Caught {
    bool thrown = false;
    Kind kind = Kind::Plain;
    std::string message;
    std::string sqlState;
};

// Runs the action and records an ODBCException if it throws one. The catch is by reference, which
// keeps the derived class visible to KindOf. An exception of another family passes through and
// fails the test.
Caught CatchODBC(const std::function<void()>& action) {
    Caught caught;
    try {
        action();
    } catch (const ODBCException& failure) {
        caught.thrown = true;
        caught.kind = KindOf(failure);
        caught.message = failure.what();
        caught.sqlState = failure.GetSQLState();
    }
    return caught;
}

// One made-up diagnostic with the outcome it must have; message is the complete what() text,
// prefix included.
struct DiagnosticCase {
    const char* name;
    ODBCDiagnostic diagnostic;
    Kind kind;
    std::string message;
};

// The state alone does not decide the class: 37000 is Connection with native error 4060 but Plain
// with 102, and 08001 turns from Connection to Restoring when the text says the server is starting
// up or in recovery mode.
TEST(DatabaseODBCDiagnostics, MapsDiagnosticsInOrder) {
    // Expected for both 40001 and 40P01, whatever text the driver gave.
    const std::string deadlock =
        "Database Error: A database transaction encountered a deadlock and has been terminated.";
    // Only Plain failures end in "(state:native error)"; the classes with a kind of their own show
    // the text alone. The native error is printed as unsigned 32-bit, so -2 becomes 4294967296 - 2
    // = 4294967294. An empty diagnostic still throws and gives "(:0)".
    const std::vector<DiagnosticCase> cases = {
        {"connect failed", {"08001", 101, "could not connect"}, Kind::Connection, "Database Error: could not connect"},
        {"link failure", {"08S01", 35, "connection lost"}, Kind::Connection, "Database Error: connection lost"},
        {"other connection class", {"08006", 1, "gone"}, Kind::Connection, "Database Error: gone"},
        {"login database", {"37000", 4060, "cannot open"}, Kind::Connection, "Database Error: cannot open"},
        {"37000 other native", {"37000", 102, "syntax"}, Kind::Plain, "Database Error: syntax (37000:102)"},
        {"connection reset", {"01000", 10054, "reset"}, Kind::Connection, "Database Error: reset"},
        {"01000 other native", {"01000", 5, "note"}, Kind::Plain, "Database Error: note (01000:5)"},
        {"administrator ended the session",
         {"57P01", 35, "terminating"},
         Kind::Connection,
         "Database Error: terminating"},
        {"database missing", {"3D000", 1, "no db"}, Kind::Connection, "Database Error: no db"},
        {"serialization", {"40001", 1, "could not serialize"}, Kind::Deadlock, deadlock},
        {"deadlock", {"40P01", 1, "deadlock detected"}, Kind::Deadlock, deadlock},
        {"starting up",
         {"57P03", 1, "the database system is starting up"},
         Kind::Restoring,
         "Database Error: the database system is starting up"},
        {"login refused while starting up",
         {"08001", 101,
          "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  the database system is "
          "starting up\n"},
         Kind::Restoring,
         "Database Error: connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  the database system is "
         "starting up\n"},
        {"login refused while recovering",
         {"08001", 101, "FATAL:  the database system is in recovery mode"},
         Kind::Restoring,
         "Database Error: FATAL:  the database system is in recovery mode"},
        {"login refused otherwise",
         {"08001", 101, "FATAL:  password authentication failed"},
         Kind::Connection,
         "Database Error: FATAL:  password authentication failed"},
        {"missing table",
         {"42P01", 1, "relation does not exist"},
         Kind::InvalidObject,
         "Database Error: relation does not exist"},
        {"general network error text",
         {"HY000", 1, "x General network error. Check your network documentation. y"},
         Kind::Connection,
         "Database Error: x General network error. Check your network documentation. y"},
        {"driver found the connection lost",
         {"S1000", 1, "The connection has been lost;\nError while preparing parameters"},
         Kind::Connection,
         "Database Error: The connection has been lost;\nError while preparing parameters"},
        {"server closed it",
         {"HY000", 1, "server closed the connection unexpectedly"},
         Kind::Connection,
         "Database Error: server closed the connection unexpectedly"},
        {"other general error", {"HY000", 1, "out of memory"}, Kind::Plain, "Database Error: out of memory (HY000:1)"},
        {"states are case-sensitive", {"40p01", 1, "lower"}, Kind::Plain, "Database Error: lower (40p01:1)"},
        {"native error in unsigned decimal",
         {"01004", -2, "cut"},
         Kind::Plain,
         "Database Error: cut (01004:4294967294)"},
        {"no diagnostic", {"", 0, ""}, Kind::Plain, "Database Error:  (:0)"},
    };
    for (const DiagnosticCase& c : cases) {
        const Caught caught = CatchODBC([&] { ThrowODBCDiagnostic(c.diagnostic); });
        // ASSERT leaves the whole test, so the cases after this one do not run; the EXPECT lines
        // below let the loop go on.
        ASSERT_TRUE(caught.thrown) << c.name;
        // One side is made a std::string so that the characters are compared, not two pointers.
        EXPECT_EQ(KindName(caught.kind), std::string(KindName(c.kind))) << c.name;
        EXPECT_EQ(caught.message, c.message) << c.name;
        // The state must survive in every class, also where the message does not show it, as with
        // the fixed deadlock text.
        EXPECT_EQ(caught.sqlState, c.diagnostic.sqlState) << c.name;
    }
}

// These codes bring fixed texts without a "(state:native error)" tail, so a null handle is enough
// here. The 7 checks the fallback text for a code that has no text of its own.
TEST(DatabaseODBCDiagnostics, ReturnCodesWithoutDiagnostics) {
    const std::vector<std::pair<SQLRETURN, std::string>> cases = {
        {SQL_STILL_EXECUTING, "Database Error: Still Executing"},
        {SQL_NEED_DATA, "Database Error: Need Data"},
        {SQL_NO_DATA, "Database Error: No Data"},
        {SQL_INVALID_HANDLE, "Database Error: Invalid Handle"},
        {7, "Database Error: Unknown ODBC Error"},
    };
    for (const auto& [code, message] : cases) {
        const Caught caught = CatchODBC([&] { CheckODBCReturn(code, SQL_NULL_HANDLE, SQL_HANDLE_STMT); });
        ASSERT_TRUE(caught.thrown) << code;
        EXPECT_EQ(caught.kind, Kind::Plain) << code;
        EXPECT_EQ(caught.message, message) << code;
    }
    // Success must return quietly, even with a null handle.
    EXPECT_NO_THROW(CheckODBCReturn(SQL_SUCCESS, SQL_NULL_HANDLE, SQL_HANDLE_STMT));
}

// Database failures on a worker thread reach the waiting thread by class.
TEST(DatabaseODBCDiagnostics, ExceptionsTravelBetweenThreads) {
    // Written by the worker and read only after the join, so they need no lock.
    std::unique_ptr<CaughtException> lost;
    std::unique_ptr<CaughtException> missing;
    std::thread worker([&] {
        try {
            ThrowODBCDiagnostic({"08S01", 35, "connection lost"});
        } catch (...) {
            // Called inside the handler, while the exception is still the current one. Each throw
            // has its own try block, since the first would otherwise skip the second.
            lost = CaptureCurrentException();
        }
        try {
            ThrowODBCDiagnostic({"42P01", 1, "no table"});
        } catch (...) {
            missing = CaptureCurrentException();
        }
    });
    worker.join();
    // ODBCErrors.cpp registers a catcher for this class, so it comes back as itself.
    EXPECT_THROW(lost->Rethrow(), DatabaseConnectionError);
    // Without a catcher of its own a class comes back as its registered base.
    const Caught caught = CatchODBC([&] { missing->Rethrow(); });
    // InvalidObjectError has no registration. Text and state are held by its base classes, so they
    // survive the return as ODBCException.
    EXPECT_EQ(caught.message, "Database Error: no table");
    EXPECT_EQ(caught.sqlState, "42P01");
}

// Takes role_, connection_, Execute and QueryText from DatabaseTest; a class of its own gives
// these tests their own suite name.
class DatabaseODBCErrorTest : public DatabaseTest {};

// One real statement that must fail, with the class and state expected of it.
struct StatementCase {
    const char* name;
    std::vector<std::string> setup;  // run first, each must succeed
    std::string failing;
    Kind kind;
    std::string sqlState;
};

// Each case's statements run on a fresh connection as the test's role.
TEST_F(DatabaseODBCErrorTest, RealFailuresMapBySQLState) {
    // Only the missing table has a class of its own here; the others are Plain and can be told
    // apart by their state alone. The timeout is in milliseconds, so the 30-second sleep ends
    // after about 50 ms.
    const std::vector<StatementCase> cases = {
        {"missing table", {}, "SELECT * FROM no_such_table", Kind::InvalidObject, "42P01"},
        {"duplicate key",
         {"CREATE TABLE keyed (id integer PRIMARY KEY)", "INSERT INTO keyed VALUES (1)"},
         "INSERT INTO keyed VALUES (1)",
         Kind::Plain,
         "23505"},
        {"division by zero", {}, "SELECT 1 / 0", Kind::Plain, "22012"},
        {"syntax error", {}, "SELEC 1", Kind::Plain, "42601"},
        {"statement timed out", {"SET statement_timeout = 50"}, "SELECT pg_sleep(30)", Kind::Plain, "57014"},
    };
    for (const StatementCase& c : cases) {
        // A new session for each case keeps the SET of one from reaching the next.
        std::unique_ptr<DatabaseConnection> connection = role_->Connect();
        // Runs outside CatchODBC, so a failing setup statement ends the test instead of passing
        // for the expected failure.
        for (const std::string& sql : c.setup) ExecuteSQLStatement(connection->GetODBCHandle(), sql);
        const Caught caught = CatchODBC([&] { ExecuteSQLStatement(connection->GetODBCHandle(), c.failing); });
        ASSERT_TRUE(caught.thrown) << c.name;
        EXPECT_EQ(KindName(caught.kind), std::string(KindName(c.kind))) << c.name << ": " << caught.message;
        EXPECT_EQ(caught.sqlState, c.sqlState) << c.name << ": " << caught.message;
    }
}

TEST_F(DatabaseODBCErrorTest, PlainFailureCarriesTextStateAndNativeError) {
    const Caught caught = CatchODBC([&] { Execute("SELEC 1"); });
    // Guards the substr below: with an empty message, size() - 9 would wrap round to a huge
    // position and substr would throw.
    ASSERT_TRUE(caught.thrown);
    // rfind with position 0 matches only at the start, so the result is 0 for a message that
    // begins with this text.
    EXPECT_EQ(caught.message.rfind("Database Error: ERROR: syntax error at or near \"SELEC\"", 0), 0u)
        << caught.message;
    // "(42601:1)" is nine characters long. Start and end are compared apart, so that the text
    // between them may vary.
    EXPECT_EQ(caught.message.substr(caught.message.size() - 9), "(42601:1)") << caught.message;
}

TEST_F(DatabaseODBCErrorTest, StatementsInAnAbortedTransactionAreRefused) {
    // With autocommit off both statements belong to one transaction. With it on, each would be a
    // transaction of its own and the second would succeed.
    SQLSetConnectAttr(connection_->GetODBCHandle(), SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)), SQL_IS_INTEGER);
    EXPECT_THROW(Execute("SELECT 1 / 0"), ODBCException);
    // A valid statement: it fails only because the division by zero aborted the transaction, and
    // PostgreSQL refuses further queries until a rollback.
    const Caught caught = CatchODBC([&] { Execute("SELECT 1"); });
    EXPECT_EQ(caught.sqlState, "25P02") << caught.message;
    EXPECT_EQ(caught.kind, Kind::Plain);
}

TEST_F(DatabaseODBCErrorTest, LockNotAvailable) {
    Execute("CREATE TABLE locked (id integer PRIMARY KEY)");
    Execute("INSERT INTO locked VALUES (1)");
    std::unique_ptr<DatabaseConnection> holder = role_->Connect();
    // The explicit transaction keeps the row lock after the SELECT has ended; without it the lock
    // would be gone before the next statement asks for it.
    ExecuteSQLStatement(holder->GetODBCHandle(), "BEGIN");
    ExecuteSQLStatement(holder->GetODBCHandle(), "SELECT * FROM locked FOR UPDATE");
    // NOWAIT makes the server fail at once. Without it this call would wait for a lock that the
    // same thread holds through the other connection, and the test would hang.
    const Caught caught = CatchODBC([&] { Execute("SELECT * FROM locked FOR UPDATE NOWAIT"); });
    EXPECT_EQ(caught.kind, Kind::Plain) << caught.message;
    EXPECT_EQ(caught.sqlState, "55P03") << caught.message;
}

TEST_F(DatabaseODBCErrorTest, SerializationFailureIsADeadlock) {
    Execute("CREATE TABLE counted (id integer PRIMARY KEY, n integer)");
    Execute("INSERT INTO counted VALUES (1, 0)");
    std::unique_ptr<DatabaseConnection> other = role_->Connect();
    Execute("BEGIN ISOLATION LEVEL REPEATABLE READ");
    // Under REPEATABLE READ the snapshot is taken by the first query, not by BEGIN. Without this
    // read the UPDATE below would take its snapshot after the other session's commit and succeed.
    QueryText("SELECT n FROM counted WHERE id = 1");
    // Commits on its own and sets n from 0 to 1, so the row is now newer than the first session's
    // snapshot.
    ExecuteSQLStatement(other->GetODBCHandle(), "UPDATE counted SET n = n + 1 WHERE id = 1");
    const Caught caught = CatchODBC([&] { Execute("UPDATE counted SET n = n + 1 WHERE id = 1"); });
    EXPECT_EQ(caught.kind, Kind::Deadlock) << caught.message;
    EXPECT_EQ(caught.sqlState, "40001");
    EXPECT_EQ(caught.message, "Database Error: A database transaction encountered a deadlock and has been terminated.");
}

TEST_F(DatabaseODBCErrorTest, DeadlockVictim) {
    // The server waits this long on a lock before it looks for a deadlock. A role's setting
    // applies to sessions opened afterwards, so this has to come before the two connects below.
    role_->ExecuteAsAdministrator("ALTER ROLE " + role_->GetName() + " SET deadlock_timeout = '100ms'");
    Execute("CREATE TABLE pair (id integer PRIMARY KEY)");
    Execute("INSERT INTO pair VALUES (1), (2)");
    std::unique_ptr<DatabaseConnection> first = role_->Connect();
    std::unique_ptr<DatabaseConnection> second = role_->Connect();
    ExecuteSQLStatement(first->GetODBCHandle(), "BEGIN");
    ExecuteSQLStatement(second->GetODBCHandle(), "BEGIN");
    // first takes row 1 and second takes row 2 before either asks for the other's, so the deadlock
    // arises whichever of the crossing requests arrives first.
    ExecuteSQLStatement(first->GetODBCHandle(), "SELECT * FROM pair WHERE id = 1 FOR UPDATE");
    ExecuteSQLStatement(second->GetODBCHandle(), "SELECT * FROM pair WHERE id = 2 FOR UPDATE");
    // Each now waits for the other's row; the server ends one of the two.
    Caught firstCaught;
    // The request blocks until the deadlock is resolved, so it needs a thread of its own while
    // this one makes the crossing request.
    std::thread waiter([&] {
        firstCaught = CatchODBC(
            [&] { ExecuteSQLStatement(first->GetODBCHandle(), "SELECT * FROM pair WHERE id = 2 FOR UPDATE"); });
    });
    const Caught secondCaught =
        CatchODBC([&] { ExecuteSQLStatement(second->GetODBCHandle(), "SELECT * FROM pair WHERE id = 1 FOR UPDATE"); });
    // The survivor holds both rows until its transaction ends.
    if (!secondCaught.thrown) ExecuteSQLStatement(second->GetODBCHandle(), "ROLLBACK");
    // Has to come before firstCaught is read, since the waiter writes it without a lock.
    waiter.join();
    // Exactly one must fail. Which one is up to the server, so the victim is picked afterwards.
    ASSERT_NE(firstCaught.thrown, secondCaught.thrown);
    const Caught& victim = firstCaught.thrown ? firstCaught : secondCaught;
    EXPECT_EQ(victim.kind, Kind::Deadlock) << victim.message;
    EXPECT_EQ(victim.sqlState, "40P01");
}

TEST_F(DatabaseODBCErrorTest, LostConnection) {
    // Ends the sessions on the server while connection_ still holds its handle, so the client
    // learns of it only at its next call.
    role_->TerminateSessions();
    const Caught first = CatchODBC([&] { Execute("SELECT 1"); });
    EXPECT_EQ(first.kind, Kind::Connection) << first.message;
    // A second call on a connection already known to be lost must map to the same class as the
    // call that found out.
    const Caught later = CatchODBC([&] { Execute("SELECT 1"); });
    EXPECT_EQ(later.kind, Kind::Connection) << later.message;
}

TEST_F(DatabaseODBCErrorTest, RefusedConnections) {
    DatabaseConnectionSettings wrongPassword = role_->Settings();
    wrongPassword.PWD += "x";
    DatabaseConnectionSettings missingDatabase = role_->Settings();
    // Derived from the role's own name, so that it does not match the database the test uses.
    missingDatabase.Database = role_->GetName() + "_missing";
    DatabaseConnectionSettings noServer = role_->DriverFormSettings();
    noServer.Server = "127.0.0.1,1";  // nothing listens on port 1
    for (const DatabaseConnectionSettings& settings : {wrongPassword, missingDatabase, noServer}) {
        // If a connect succeeded, caught would keep its default kind Plain and the check below
        // would fail.
        const Caught caught = CatchODBC([&] { DatabaseConnection connection(settings); });
        EXPECT_EQ(caught.kind, Kind::Connection) << caught.message;
    }
}

// A call that succeeds with information logs it to "debug" and returns.
TEST_F(DatabaseODBCErrorTest, InformationGoesToTheDebugLog) {
    // Declared before the writer, so that it is destroyed after it.
    CapturedLines captured;
    CapturingLogWriter writer(captured, {"debug"});
    // Registered only now, when the fixture's connection is already open, so that messages from
    // connecting are not counted.
    LogManager::Instance().RegisterWriter(writer);
    ODBCStatement statement(connection_->GetODBCHandle());
    statement.ExecuteDirect("SELECT 'a text longer than its buffer'");
    // Room for four characters and the terminator, so the fetched text is cut to "a te" and the
    // driver reports success with information.
    char shortBuffer[5] = {};
    SQLLEN length = 0;
    statement.CheckReturnCode(SQLBindCol(statement, 1, SQL_C_CHAR, shortBuffer, sizeof shortBuffer, &length));
    EXPECT_TRUE(statement.Fetch());
    EXPECT_STREQ(shortBuffer, "a te");
    // Done before the assertions, since a failing ASSERT leaves the test at once and the writer
    // must not stay registered after its scope ends.
    LogManager::Instance().UnregisterWriter(writer);
    const std::vector<std::string> lines = captured.Lines();
    // The cut value is the one call expected to bring information, so a second line would mean
    // that plain successes are logged too.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Successful ODBC call returned message: ", 0), 0u) << lines[0];
}

}  // namespace
