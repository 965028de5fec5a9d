#include "Database/Interface/DataSources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// Points the driver manager at a profile of the test's own for the test's
// length, and back at the one before afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class DataSourcesTest : public ::testing::Test {
protected:
    void WriteUserProfile(const std::string& text) {
        std::ofstream(directory_.Path() + "/odbc.ini") << text;
        std::filesystem::create_directories(directory_.Path() + "/system");
        std::ofstream(directory_.Path() + "/system/odbc.ini") << "";
    }

    std::vector<std::string> Enumerate(int type, std::string* lastError = nullptr) {
        CDSNCollection collection;
        std::vector<std::string> names;
        std::string name;
        for (bool more = collection.First(name, type); more; more = collection.Next(name)) names.push_back(name);
        if (lastError) *lastError = collection.GetLastError();
        return names;
    }

    test_support::TemporaryFolder directory_{"vnt-dsn"};
    ScopedEnvironment user_{"ODBCINI", directory_.Path() + "/odbc.ini"};
    ScopedEnvironment system_{"ODBCSYSINI", directory_.Path() + "/system"};
};

TEST_F(DataSourcesTest, EnumeratesTheDataSourcesOfEachKind) {
    WriteUserProfile(
        "[alpha]\nDriver = PostgreSQL Unicode\nServername = db.example\nTrusted_Connection = yes\n\n"
        "[beta]\nDriver = PostgreSQL Unicode\nServer = LOCALHOST\n");
    std::string error;
    EXPECT_EQ(Enumerate(CDSNCollection::AllDSN, &error), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(error, "No more DSNs to enumerate");
    EXPECT_EQ(Enumerate(CDSNCollection::UserDSN), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_TRUE(Enumerate(CDSNCollection::SystemDSN, &error).empty());
    EXPECT_EQ(error, "No more DSNs to enumerate");
}

TEST_F(DataSourcesTest, AMachineWithoutDataSourcesEndsAtOnce) {
    WriteUserProfile("");
    std::string error;
    EXPECT_TRUE(Enumerate(CDSNCollection::AllDSN, &error).empty());
    EXPECT_EQ(error, "No more DSNs to enumerate");
}

TEST_F(DataSourcesTest, AnUnknownTypeIsRefused) {
    CDSNCollection collection;
    std::string name = "unchanged";
    EXPECT_FALSE(collection.First(name, 7));
    EXPECT_EQ(collection.GetLastError(), "Unknown DSN type");
    EXPECT_EQ(collection.GetLastReturnCode(), -1);
    EXPECT_EQ(name, "unchanged");
}

TEST_F(DataSourcesTest, ReadsTheEntriesOfADataSource) {
    WriteUserProfile(
        "[alpha]\nDriver = PostgreSQL Unicode\nServername = db.example\nTrusted_Connection = yes\n\n"
        "[beta]\nDriver = PostgreSQL Unicode\nServer = LOCALHOST\n");
    EXPECT_TRUE(IsTrustedConnectionDSN("alpha"));
    EXPECT_FALSE(IsTrustedConnectionDSN("beta"));
    EXPECT_FALSE(IsTrustedConnectionDSN(""));
    EXPECT_EQ(GetDSNServer("alpha"), "db.example");
    EXPECT_EQ(GetDSNServer("beta"), "LOCALHOST");
    EXPECT_EQ(GetDSNServer("missing"), "");
    EXPECT_EQ(GetDSNProfileString("beta", "Port", "5432"), "5432");
}

TEST(LocalServerNameTest, KnowsTheNamesOfThisMachine) {
    for (const char* local : {"(local)", "(LOCAL)", ".", "localhost", "LocalHost", "127.0.0.1"}) {
        EXPECT_TRUE(IsLocalServerName(local)) << local;
    }
    for (const char* other : {"", "..", "127.0.0.2", "localhost.localdomain", "db.example", "::1"}) {
        EXPECT_FALSE(IsLocalServerName(other)) << other;
    }
}

}  // namespace
