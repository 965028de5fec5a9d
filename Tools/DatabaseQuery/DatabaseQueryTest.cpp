// vntdb run as a child process against the private server.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/ProgramRun.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

using Outcome = test_support::ProgramRun;

class DatabaseQueryToolTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        folder_.emplace("vntdbtest");
        folder_->Write("password", role_->GetPassword() + "\n");
    }
    void TearDown() override {
        folder_.reset();
        DatabaseTest::TearDown();
    }

    // vntdb as the test's role, with the arguments after the connection options.
    Outcome Run(const std::vector<std::string>& arguments, const std::string& input = "") {
        std::vector<std::string> all{VNT_DATABASE_QUERY_PATH, "--user", role_->GetName(), "--password-file",
                                     folder_->Path("password")};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return test_support::RunProgram(all, input);
    }

    std::optional<test_support::TemporaryFolder> folder_;
};

TEST_F(DatabaseQueryToolTest, PrintsRows) {
    Execute("CREATE TABLE sample (id integer, name text, data bytea)");
    Execute(
        "INSERT INTO sample VALUES (1, 'plain', '\\x00ff'), (2, NULL, NULL), "
        "(3, 'Gr\xC3\xBC\xC3\x9F"
        "e\there\nnext\\', '\\x')");
    const Outcome outcome = Run({"--dsn", EnsurePrivateDatabase().dsn, "--database", role_->GetDatabase(),
                                 "SELECT id, name, data FROM sample ORDER BY id"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              "id\tname\tdata\n"
              "1\tplain\t0x00ff\n"
              "2\tNULL\tNULL\n"
              "3\tGr\xC3\xBC\xC3\x9F"
              "e\\there\\nnext\\\\\t0x\n");
    EXPECT_EQ(outcome.err, "");
}

TEST_F(DatabaseQueryToolTest, ReadsStandardInputAndReportsEveryResult) {
    const PrivateDatabaseInstance& instance = EnsurePrivateDatabase();
    const Outcome outcome = Run({"--driver", instance.driver, "--server", instance.host + "," + instance.port,
                                 "--database", role_->GetDatabase(), "--no-header", "--separator", "|"},
                                "CREATE TABLE t (a integer, b integer);\nINSERT INTO t VALUES (1, 2), (3, 4);\n"
                                "SELECT a, b FROM t ORDER BY a;");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "0 rows affected\n2 rows affected\n1|2\n3|4\n");
}

TEST_F(DatabaseQueryToolTest, DefaultsToThePrivateInstance) {
    // Without connection options: the environment of scripts/db-env, the
    // instance's superuser.
    const Outcome outcome = test_support::RunProgram({VNT_DATABASE_QUERY_PATH, "SELECT", "current_user"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "current_user\n" + EnsurePrivateDatabase().superuser + "\n");
}

TEST_F(DatabaseQueryToolTest, DatabaseFailure) {
    const Outcome outcome =
        Run({"--dsn", EnsurePrivateDatabase().dsn, "--database", role_->GetDatabase(), "SELECT * FROM missing"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("vntdb: Database Error: ERROR: relation \"missing\" does not exist", 0), 0u)
        << outcome.err;
}

TEST_F(DatabaseQueryToolTest, RefusedLogin) {
    folder_->Write("password", "wrong\n");
    const Outcome outcome = Run({"--dsn", EnsurePrivateDatabase().dsn, "SELECT 1"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("password authentication failed"), std::string::npos) << outcome.err;
}

TEST_F(DatabaseQueryToolTest, UsageErrors) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--dsn"},
                                               {"--driver", "x", "SELECT 1"},
                                               {"--bogus", "SELECT 1"},
                                               {"--timeout", "soon", "SELECT 1"},
                                               {"--dsn", "a", "--driver", "b"}}) {
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.status, 2) << arguments[0];
        EXPECT_NE(outcome.err.find("usage: vntdb"), std::string::npos);
    }
    EXPECT_EQ(Run({"--help"}).status, 0);
}

TEST_F(DatabaseQueryToolTest, StatementTimeout) {
    const Outcome outcome = Run({"--dsn", EnsurePrivateDatabase().dsn, "--database", role_->GetDatabase(), "--timeout",
                                 "1", "SELECT pg_sleep(60)"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("(57014:"), std::string::npos) << outcome.err;
}

}  // namespace
