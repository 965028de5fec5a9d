// The tools' connection options: their combinations, the private instance as
// the default, and where the password comes from.

#include "Database/Interface/DatabaseOptions.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// Runs the arguments through the same parser and value options the tools use, so each option takes
// the argument after it. The constructor's UsageError passes through to the test.
DatabaseOptions Read(const std::vector<std::string>& arguments) {
    return DatabaseOptions(CommandLine(arguments, CommandLineGrammar{.values = DatabaseOptions::kValueOptions}));
}

class DatabaseOptionsTest : public ::testing::Test {
protected:
    // The last argument of setenv overwrites, so each test starts from these four values, whatever
    // the developer's shell holds or an earlier test has unset.
    void SetUp() override {
        ::setenv("VNT_DB_DSN", "privatedsn", 1);
        ::setenv("VNT_DB_NAME", "privatedb", 1);
        ::setenv("VNT_DB_USER", "privateuser", 1);
        ::setenv("VNT_DB_PASSWORD", "privatepassword", 1);
    }
};

TEST_F(DatabaseOptionsTest, ServersAreNamedOneWayOnly) {
    struct Case {
        std::vector<std::string> arguments;
        std::string complaint;
    };
    // One case for each check in the constructor. The first must also give --server, so that the
    // conflict between --dsn and --driver is the only thing wrong with it.
    const std::vector<Case> cases = {
        {{"--dsn", "a", "--driver", "b", "--server", "h"}, "--dsn and --driver exclude each other"},
        {{"--driver", "b"}, "--driver needs --server"},
        {{"--server", "h"}, "--server needs --driver"},
    };
    for (const Case& c : cases) {
        try {
            Read(c.arguments);
            ADD_FAILURE() << "accepted " << c.arguments[0];
        } catch (const UsageError& error) {
            EXPECT_EQ(error.what(), c.complaint);
        }
    }
}

TEST_F(DatabaseOptionsTest, WithoutAServerThePrivateInstanceIsUsed) {
    const DatabaseOptions options = Read({});
    EXPECT_FALSE(options.NamesServer());
    EXPECT_EQ(options.Database(), "privatedb");
    // The database goes through Database() first, as in a tool; Settings would take an empty name
    // as it is and not look up VNT_DB_NAME.
    const DatabaseConnectionSettings settings = options.Settings(options.Database(), "tool");
    EXPECT_TRUE(settings.UseDSN);
    EXPECT_EQ(settings.DSN, "privatedsn");
    EXPECT_EQ(settings.Database, "privatedb");
    EXPECT_EQ(settings.UID, "privateuser");
    EXPECT_EQ(settings.PWD, "privatepassword");
    EXPECT_EQ(settings.APP, "tool");
}

TEST_F(DatabaseOptionsTest, NoServerAndNoPrivateInstanceIsSaidSo) {
    ::unsetenv("VNT_DB_DSN");
    // The name, login and password are still set here, so the missing data source alone must cause
    // the complaint. It comes from Settings, not from reading the options.
    const DatabaseOptions options = Read({});
    try {
        options.Settings(options.Database(), "tool");
        ADD_FAILURE() << "settings without a data source";
    } catch (const UsageError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "no database server is named: give --dsn NAME, or --driver NAME --server HOST[,PORT], or set the "
                  "private instance's variables (source scripts/db-env)");
    }
    // A named data source skips the check, although VNT_DB_DSN is still unset.
    EXPECT_EQ(Read({"--dsn", "named"}).Settings("", "tool").DSN, "named");
}

TEST_F(DatabaseOptionsTest, ANamedServerTakesOnlyWhatIsGiven) {
    // VNT_DB_NAME and VNT_DB_USER are set to other values here, so an empty database and the login
    // "u" show that neither was taken.
    const DatabaseOptions dsn = Read({"--dsn", "other", "--user", "u"});
    EXPECT_EQ(dsn.Database(), "");  // the data source's own
    const DatabaseConnectionSettings viaDSN = dsn.Settings("", "");
    EXPECT_EQ(viaDSN.DSN, "other");
    EXPECT_EQ(viaDSN.UID, "u");

    const DatabaseOptions driver =
        Read({"--driver", "PostgreSQL Unicode", "--server", "db.example,5433", "--database", "sites"});
    EXPECT_EQ(driver.Database(), "sites");
    // The argument decides, not --database: the options say "sites", yet the settings must carry
    // "postgres". This lets a tool reach a second database on the same server.
    const DatabaseConnectionSettings viaDriver = driver.Settings("postgres", "");
    EXPECT_FALSE(viaDriver.UseDSN);
    EXPECT_EQ(viaDriver.Driver, "PostgreSQL Unicode");
    EXPECT_EQ(viaDriver.Server, "db.example,5433");
    EXPECT_EQ(viaDriver.Database, "postgres");
}

TEST_F(DatabaseOptionsTest, ThePasswordFileGivesItsFirstLine) {
    const test_support::TemporaryFolder folder("vntdboptions");
    const std::string path = folder.Write("password", "first line\nsecond line\n");
    EXPECT_EQ(Read({"--password-file", path}).Settings("", "").PWD, "first line");
    // Constructing the options does not open the file, so the same arguments are still accepted
    // after its removal. The error comes from Settings, which reads the file on each call.
    std::remove(path.c_str());
    try {
        Read({"--password-file", path}).Settings("", "");
        ADD_FAILURE() << "a missing file was read";
    } catch (const UsageError& error) {
        EXPECT_EQ(error.what(), "cannot read " + path);
    }
}

}  // namespace
