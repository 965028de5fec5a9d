// vntdbsetup run as a child process against the private server.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/ProgramRun.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

using Outcome = test_support::ProgramRun;

// Runs the built tool as a child process under the fixture's role, then looks at the same database
// through QueryText and Execute, so the tests judge the tool by its output, its exit status and
// what it left behind.
class DatabaseSetupToolTest : public SchemaDatabaseTest {
protected:
    void SetUp() override {
        // The base class goes first because the next lines use role_, which this class only
        // inherits.
        SchemaDatabaseTest::SetUp();
        folder_.emplace("vntdbsetup");
        folder_->Write("password", role_->GetPassword() + "\n");
    }
    void TearDown() override {
        // Teardown mirrors setup: the folder with the password file goes before the base class is
        // taken down.
        folder_.reset();
        SchemaDatabaseTest::TearDown();
    }

    // The connection arguments are the same for each run; a test passes only what it varies, and
    // that is appended after them.
    Outcome Run(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> all{VNT_DATABASE_SETUP_PATH,
                                     "--dsn",
                                     EnsurePrivateDatabase().dsn,
                                     "--database",
                                     role_->GetDatabase(),
                                     "--user",
                                     role_->GetName(),
                                     "--password-file",
                                     folder_->Path("password")};
        all.insert(all.end(), extra.begin(), extra.end());
        return test_support::RunProgram(all);
    }

    // Optional so that the folder can be made in SetUp and removed in TearDown rather than live as
    // long as the fixture object.
    std::optional<test_support::TemporaryFolder> folder_;
};

TEST_F(DatabaseSetupToolTest, CreatesANewDatabaseAndRefreshesItTheSecondTime) {
    Outcome first = Run();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("Creating DBINFO table.\n"), std::string::npos);
    EXPECT_NE(first.out.find("VNT Database created at the latest version.\n"), std::string::npos) << first.out;
    // A new database must be reported as created, not as an upgrade from something older.
    EXPECT_EQ(first.out.find("upgraded"), std::string::npos) << first.out;
    EXPECT_EQ(QueryText("select Version || '/' || ServerID from DBINFO"), "Viravoziri 1.97/0");
    EXPECT_EQ(QueryText("select count(*) from ACTIONSTATESTRINGS"), "40");
    EXPECT_EQ(QueryText("select FieldContents from ADMINFIELDS where FieldName = 'Z:usePre70ClientCompatibleMIME'"),
              "false");
    // Marks the stored admin fields, so that a second run that wrote its defaults again would show
    // up as "false" instead of "kept".
    Execute("update ADMINFIELDS set FieldContents = 'kept'");

    // The ID 9 must have no effect: DBINFO already has its row, so the check below still expects
    // server ID 0.
    Outcome second = Run({"--server-id", "9"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("Table DBINFO already exists, skipping.\n"), std::string::npos);
    EXPECT_EQ(second.out.find("Creating"), std::string::npos);
    // The identity row and the admin fields of an existing database stay.
    EXPECT_EQ(QueryText("select Version || '/' || ServerID from DBINFO"), "Viravoziri 1.97/0");
    EXPECT_EQ(QueryText("select FieldContents from ADMINFIELDS where FieldName = 'Z:usePre70ClientCompatibleMIME'"),
              "kept");
}

TEST_F(DatabaseSetupToolTest, ANewDatabaseTakesTheJoiningServerID) {
    Outcome outcome = Run({"--server-id", "12"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(QueryText("select ServerID from DBINFO"), "12");
    // Defaults are seeded on the main server only.
    EXPECT_EQ(QueryText("select count(*) from ACTIONPRESETS"), "0");
}

// The versions are near misses of 'Viravoziri 1.97': an older number, another letter case, one
// digit too many and one too few. A comparison that ignored case or looked only at a prefix would
// let one of them through.
TEST_F(DatabaseSetupToolTest, RefusesOtherVersionsAndLeavesThemUntouched) {
    for (const char* version : {"Viravoziri 1.95", "viravoziri 1.97", "Viravoziri 1.977", "Viravoziri 1.9"}) {
        // The table outlives each pass of the loop, so it is created only if absent and then
        // emptied. Every pass thus starts with exactly one version row.
        Execute("create table if not exists DBINFO (Version varchar(64))");
        Execute("delete from DBINFO");
        Execute(std::string("insert into DBINFO values ('") + version + "')");
        Outcome outcome = Run();
        EXPECT_EQ(outcome.status, 3) << version;
        EXPECT_EQ(outcome.err, std::string("Unable to upgrade to database version 'Viravoziri 1.97' from database "
                                           "version '") +
                                   version + "'.\n");
        // The one table is the DBINFO made above; a higher count would mean that the tool had
        // begun creating the schema before it refused.
        EXPECT_EQ(QueryText("select count(*) from information_schema.tables where table_schema = current_schema()"),
                  "1");
        Outcome quiet = Run({"--quiet"});
        EXPECT_EQ(quiet.status, 3);
        EXPECT_EQ(quiet.err, "");
    }
}

TEST_F(DatabaseSetupToolTest, AnUnreadableVersionIsNoNewDatabase) {
    // The version table exists but cannot be read: the failure is reported
    // and nothing is written over the database.
    Execute("create table DBINFO (Version varchar(64))");
    Execute("insert into DBINFO values ('Viravoziri 1.97')");
    // A table's owner has rights of its own in PostgreSQL, so the ownership moves to the superuser
    // before the grants are revoked. The role can then still find the table by name but not select
    // from it.
    role_->ExecuteAsAdministrator("alter table dbinfo owner to " + EnsurePrivateDatabase().superuser);
    role_->ExecuteAsAdministrator("revoke all on dbinfo from public, " + role_->GetName());
    Outcome outcome = Run();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("permission denied"), std::string::npos) << outcome.err;
    // Counts in pg_class because information_schema.tables lists only tables the current role has
    // some right to, and would leave out the DBINFO that was just closed to it.
    EXPECT_EQ(QueryText("select count(*) from pg_class where relnamespace = current_schema()::regnamespace "
                        "and relkind = 'r'"),
              "1");
}

TEST_F(DatabaseSetupToolTest, UsageErrors) {
    // 128 is the first value above the accepted range of 0 to 127.
    EXPECT_EQ(Run({"--server-id", "128"}).status, 2);
    EXPECT_EQ(Run({"--bogus"}).status, 2);
}

}  // namespace
