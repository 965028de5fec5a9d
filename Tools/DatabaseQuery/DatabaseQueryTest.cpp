// vntdb run as a child process against the private server.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"

extern char** environ;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DatabaseQueryToolTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vntdbtestXXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::ofstream(folder_ + "/password") << role_->GetPassword() << "\n";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        DatabaseTest::TearDown();
    }

    // vntdb as the test's role, with the arguments after the connection options.
    Outcome Run(const std::vector<std::string>& arguments, const std::string& input = "") {
        std::vector<std::string> all{VNT_DATABASE_QUERY_PATH, "--user", role_->GetName(), "--password-file",
                                     folder_ + "/password"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunRaw(all, input);
    }

    Outcome RunRaw(std::vector<std::string> all, const std::string& input) {
        std::vector<char*> argv;
        for (std::string& argument : all) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const std::string inPath = folder_ + "/child.in";
        const std::string outPath = folder_ + "/child.out";
        const std::string errPath = folder_ + "/child.err";
        std::ofstream(inPath, std::ios::binary) << input;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t child = 0;
        Outcome outcome;
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return outcome;
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = ReadFile(outPath);
        outcome.err = ReadFile(errPath);
        return outcome;
    }

    std::string folder_;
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
    const Outcome outcome = RunRaw({VNT_DATABASE_QUERY_PATH, "SELECT", "current_user"}, "");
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
    std::ofstream(folder_ + "/password") << "wrong\n";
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
