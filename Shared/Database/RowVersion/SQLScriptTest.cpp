// Splitting and running the project's SQL scripts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/RowVersion/RowVersionScheme.h"
#include "Database/RowVersion/SQLScript.h"
#include "Database/RowVersion/SQLScriptInternal.h"

namespace {

using Statements = std::vector<std::string>;

// Each case pairs a script with the exact pieces expected, so lost text, stray blanks and wrong
// cuts all show up.
TEST(DatabaseRowVersionSQLScript, SplitsAtSemicolonsOutsideQuotesBodiesAndComments) {
    struct Case {
        const char* script;
        Statements statements;
    };
    // The C++ escapes hide the SQL: "E'\\';'" is E'\';' to the splitter, one string whose content
    // is a quote and a semicolon. In the "$body$" case the inner "$$;" must neither close the body
    // nor end the statement. The scripts of bare semicolons and of no text at all expect an empty
    // list.
    const Case cases[] = {
        {"SELECT 1; SELECT 2;", {"SELECT 1", "SELECT 2"}},
        {"  SELECT 1  ", {"SELECT 1"}},  // the last statement needs no ";"
        {"SELECT 'a;b'; SELECT 'it''s;'", {"SELECT 'a;b'", "SELECT 'it''s;'"}},
        {"SELECT E'\\';'; SELECT 2", {"SELECT E'\\';'", "SELECT 2"}},
        {"SELECT \"odd;name\" FROM t; SELECT 2", {"SELECT \"odd;name\" FROM t", "SELECT 2"}},
        {"CREATE FUNCTION f() RETURNS int LANGUAGE plpgsql AS $$BEGIN RETURN 1; END$$; SELECT 2",
         {"CREATE FUNCTION f() RETURNS int LANGUAGE plpgsql AS $$BEGIN RETURN 1; END$$", "SELECT 2"}},
        {"DO $body$ BEGIN PERFORM '$$;'; END $body$; SELECT 2",
         {"DO $body$ BEGIN PERFORM '$$;'; END $body$", "SELECT 2"}},
        {"PREPARE p AS SELECT $1; SELECT 2", {"PREPARE p AS SELECT $1", "SELECT 2"}},  // a parameter, no quote
        {"SELECT a$b$ FROM t; SELECT 2", {"SELECT a$b$ FROM t", "SELECT 2"}},          // "$" inside a name
        {"-- a comment; not a statement\nSELECT 1; -- trailing;\n", {"-- a comment; not a statement\nSELECT 1"}},
        {"/* outer /* inner; */ still; */ SELECT 1;", {"/* outer /* inner; */ still; */ SELECT 1"}},
        {";; \n ;", {}},
        {"", {}},
    };
    // The script is printed on failure because the loop gives no other hint which case broke.
    for (const Case& c : cases) EXPECT_EQ(SplitSQLScript(c.script), c.statements) << c.script;
}

// The schema name holds a space and quotes, so it works only if it is quoted as an identifier and
// its inner quotes are doubled.
TEST(DatabaseRowVersionSQLScript, InstallsIntoTheSchemaGiven) {
    TestDatabaseRole role(TestDatabaseRole::OwnDatabase);
    auto connection = role.Connect();
    const SQLHDBC handle = connection->GetODBCHandle();
    ExecuteSQLStatement(handle, "CREATE SCHEMA \"Odd \"\"Name\"\"\"");

    // Braces and question marks reach the server as written.
    RunSQLScript(handle,
                 "CREATE FUNCTION @SCHEMA@.probe() RETURNS text LANGUAGE sql "
                 "RETURN '{fn ucase(x)} ?' || current_schema();",
                 "Odd \"Name\"");
    ODBCStatement statement(handle);
    // The function is called through its schema because that schema is not the current one. The
    // catalog column gives the bare name, without the quoting, which is why it can be compared
    // with the name passed in.
    statement.ExecuteDirect(
        "SELECT \"Odd \"\"Name\"\"\".probe(), n.nspname FROM pg_proc p "
        "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE p.proname = 'probe'");
    ASSERT_TRUE(statement.Fetch());
    std::string text;
    std::string schema;
    statement.GetStringData(1, text);
    statement.GetStringData(2, schema);
    // The literal is 15 characters long; the cut drops the schema name that the function appends
    // after it.
    EXPECT_EQ(text.substr(0, 15), "{fn ucase(x)} ?");
    EXPECT_EQ(schema, "Odd \"Name\"");
    // Installing into another schema must leave the connection's own current schema as it was.
    EXPECT_EQ(GetCurrentSchema(handle), "public");
}

TEST(DatabaseRowVersionSQLScript, StopsAtTheFirstFailingStatement) {
    TestDatabaseRole role(TestDatabaseRole::OwnDatabase);
    auto connection = role.Connect();
    const SQLHDBC handle = connection->GetODBCHandle();
    // The middle statement reads a table that does not exist. The test opens no transaction around
    // the call, so the first table stays.
    EXPECT_THROW(RunSQLScript(handle,
                              "CREATE TABLE @SCHEMA@.first (a int); SELECT * FROM missing; "
                              "CREATE TABLE @SCHEMA@.third (a int);",
                              "public"),
                 InvalidObjectError);
    ODBCStatement statement(handle);
    // The aggregate returns one row in any case: "first,third" if the run had gone on after the
    // failure, NULL if the first table had been lost.
    statement.ExecuteDirect(
        "SELECT string_agg(relname, ',' ORDER BY relname) FROM pg_class "
        "WHERE relname IN ('first', 'third')");
    ASSERT_TRUE(statement.Fetch());
    std::string tables;
    statement.GetStringData(1, tables);
    EXPECT_EQ(tables, "first");
}

// The names go in through InstallRowVersionScheme, so this also shows that the refusal reaches
// callers of the installer as the same exception type.
TEST(DatabaseRowVersionSQLScript, RefusesSchemaNamesTheScriptsCannotHold) {
    TestDatabaseRole role(TestDatabaseRole::OwnDatabase);
    auto connection = role.Connect();
    for (const std::string name : {"", "it's"}) {
        EXPECT_THROW(InstallRowVersionScheme(connection->GetODBCHandle(), name), InvalidSchemaName) << name;
    }
}

}  // namespace
