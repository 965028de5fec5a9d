#include <gtest/gtest.h>

#include <optional>

#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabasesInternal.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

class RemoteDatabasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateWebReportsSettingsKeys("reports.example");
        ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, RemoteDatabasesKeyPath()));
    }
    void Key(const std::string& name, const std::map<std::string, std::string>& values) {
        ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, RemoteDatabaseKeyPath(name)));
        for (const auto& [value, text] : values)
            ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(RemoteDatabaseKeyPath(name)), StringPL(value),
                                            StringPL(text)));
    }
    RemoteDatabaseEntry Read(const std::string& name) {
        RemoteDatabaseEntry entry(name);
        ReadRemoteDatabase(entry);
        return entry;
    }
    bool HasValue(const std::string& database, const char* name) {
        std::map<StringPL, StringPL> values;
        EnumerateRegistryStrings(HKEY_LOCAL_MACHINE, RemoteDatabaseKeyPath(database), values);
        return values.count(StringPL(name)) != 0;
    }
    TemporaryInstallationRoot root_;
};

TEST_F(RemoteDatabasesTest, ReadsTheDataSourceOrTheConnectionText) {
    struct Case {
        const char* dsnName;
        bool isDSN;
        const char* dsn;
        const char* driver;
        const char* server;
    };
    const Case cases[] = {
        {"Reporting", true, "Reporting", "", ""},
        {"Driver=x Server=y", true, "Driver=x Server=y", "", ""},
        {"Driver=PostgreSQL Unicode;Server=db.example;Database=VIVazododuvo", false, "", "PostgreSQL Unicode",
         "db.example"},
        {"Database=x;Server=db.example", false, "", "SQL Server", "db.example"},
        {"Driver=Other;Database=x", false, "", "Other", "127.0.0.1"},
        {"Server=first;Driver=Trailing", false, "", "Trailing", "first"},
    };
    for (const Case& c : cases) {
        Key("Main", {{"Name", "Main"}, {"DSNName", c.dsnName}});
        const RemoteDatabaseEntry entry = Read("Main");
        EXPECT_EQ(entry.isDSN, c.isDSN) << c.dsnName;
        EXPECT_EQ(entry.dsnName, c.dsn) << c.dsnName;
        EXPECT_EQ(entry.driver, c.driver) << c.dsnName;
        EXPECT_EQ(entry.server, c.server) << c.dsnName;
    }
}

TEST_F(RemoteDatabasesTest, DisabledFlags) {
    Key("OnlyName", {{"Name", "OnlyName"}});
    EXPECT_FALSE(Read("OnlyName").disabled);
    EXPECT_TRUE(Read("OnlyName").isDSN);
    Key("Empty", {});
    EXPECT_TRUE(Read("Empty").disabled);
    EXPECT_TRUE(Read("Missing").disabled);
    for (const auto& [text, disabled] :
         std::map<std::string, bool>{{"0", false}, {"", false}, {"1", true}, {"7", true}}) {
        Key("Flag", {{"Disable", text}});
        EXPECT_EQ(Read("Flag").disabled, disabled) << text;
    }
}

TEST_F(RemoteDatabasesTest, WritesAndEnumerates) {
    RemoteDatabaseEntry entry = MakeRemoteDatabaseEntry("Main");
    entry.dsnName = "vntdb";
    entry.database = "vantrel";
    entry.userName = "reader";
    entry.trustedConnection = true;
    ASSERT_TRUE(WriteRemoteDatabase(entry, false));
    EXPECT_FALSE(HasValue("Main", "Username"));
    EXPECT_TRUE(HasValue("Main", "TrustedConnection"));
    entry.trustedConnection = false;
    ASSERT_TRUE(WriteRemoteDatabase(entry, true));
    EXPECT_TRUE(HasValue("Main", "Username"));
    EXPECT_FALSE(HasValue("Main", "TrustedConnection"));
    // The data source's name as it is.
    EXPECT_EQ(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, RemoteDatabaseKeyPath("Main"), "DSNName", ""), "vntdb");
    SetRemoteDatabaseNumber("LastTimeCacheWritten", 1234, "Main");
    EXPECT_THROW(SetRemoteDatabaseValue("Disable", "1", "NotThere"), ExceptionPL);

    Key("Second", {{"DSNName", "other"}, {"Disable", "1"}});
    const std::vector<RemoteDatabaseEntry> list = ReadRemoteDatabaseList(nullptr);
    ASSERT_EQ(list.size(), 2u);
    const RemoteDatabaseEntry& main = list[0].name == "Main" ? list[0] : list[1];
    EXPECT_EQ(main.dsnName, "vntdb");
    EXPECT_EQ(main.database, "vantrel");
    EXPECT_EQ(main.userName, "reader");
    EXPECT_EQ(main.connectionStatus, -1);
    EXPECT_EQ(main.lastTimeCacheWritten, 1234);
    EXPECT_FALSE(main.disabled);
    EXPECT_TRUE(DeleteRemoteDatabase("Second"));
    EXPECT_EQ(ReadRemoteDatabaseList(nullptr).size(), 1u);
}

// Why the server switched a database off is kept while it is off: written
// with a reason, kept by a write without one, gone when it is written on.
TEST_F(RemoteDatabasesTest, TheReasonOfASwitchedOffDatabaseLastsWhileItIsOff) {
    RemoteDatabaseEntry entry = MakeRemoteDatabaseEntry("Main");
    entry.dsnName = "vntdb";
    ASSERT_TRUE(WriteRemoteDatabase(entry, false));
    EXPECT_FALSE(HasValue("Main", "DisabledReason"));
    EXPECT_EQ(DescribeDisabledDatabase(Read("Main")), "");

    entry.disabled = true;
    entry.disabledReason = "on 2026-01-02 03:04:05 after 5 failed connections in a row; the last one: refused";
    ASSERT_TRUE(WriteRemoteDatabase(entry, true));
    entry.disabledReason.clear();
    ASSERT_TRUE(WriteRemoteDatabase(entry, true));
    const RemoteDatabaseEntry off = Read("Main");
    EXPECT_TRUE(off.disabled);
    EXPECT_EQ(off.disabledReason, "on 2026-01-02 03:04:05 after 5 failed connections in a row; the last one: refused");
    EXPECT_EQ(DescribeDisabledDatabase(off),
              "The database 'Main' was switched off by the web-reports server: on 2026-01-02 03:04:05 after 5 failed "
              "connections in a row; the last one: refused.  It is not connected and its computers are not "
              "shown.  To switch it on again: on the Database Settings page, Edit it, clear \"Disable database\" "
              "and save (the connection is tested first); or run " +
                  InstallationProgramPath("vntreg", "Tools/SettingsTool/vntreg") + " set \"HKLM\\" +
                  RemoteDatabaseKeyPath("Main") + "\" Disable REG_SZ 0 (the server tries it at once).");
    // A reason that ends its own sentence gets no second full stop.
    RemoteDatabaseEntry stopped = off;
    stopped.disabledReason = "its test connection failed: it holds no schema (see the install guide).";
    EXPECT_NE(DescribeDisabledDatabase(stopped).find("(see the install guide).  It is not connected"),
              std::string::npos)
        << DescribeDisabledDatabase(stopped);

    entry.disabled = false;
    ASSERT_TRUE(WriteRemoteDatabase(entry, true));
    EXPECT_FALSE(HasValue("Main", "DisabledReason"));
    entry.disabled = true;
    ASSERT_TRUE(WriteRemoteDatabase(entry, true));
    EXPECT_EQ(DescribeDisabledDatabase(Read("Main")).find("The database 'Main' is switched off in its settings."), 0U);
}

// What the pages say of a listed database without a deployment: this
// installation's own server database is set up here by its setup run again;
// any other is removed from the list or set up on a server of its own, since
// the root server serves the action site of the first. Each command is one
// the shell takes as printed, with the installation's own programs.
TEST_F(RemoteDatabasesTest, ADatabaseWithoutADeploymentIsSetUpWhereNoOtherIsServed) {
    const std::string product = "Software\\Vantrel\\Veroridira Dezovu\\Database";
    RemoteDatabaseEntry entry("Main");
    entry.dsnName = "vantrel";
    entry.database = "sales";
    entry.userName = "o'brien";
    const std::string vntreg = InstallationProgramPath("vntreg", "Tools/SettingsTool/vntreg");
    const std::string removal = "remove it from the list (Delete on the Database Settings page, or " + vntreg +
                                " delete 'HKLM\\" + RemoteDatabaseKeyPath("Main") + "')";
    const std::string ownServer =
        "set it up on a server of its own (there the install guide's VNTAdmin setup --database sales makes its own "
        "certificates, masthead and action site; Packaging/INSTALL.md)";
    EXPECT_EQ(DescribeDatabaseWithoutDeployment(entry),
              "no server database is set up on this installation, so " + removal + ", or " + ownServer);

    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, product));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(product), "Database", "vantrel"));
    EXPECT_EQ(DescribeDatabaseWithoutDeployment(entry),
              "the root server of this installation serves the action site of the database 'vantrel', and a root "
              "server serves one deployment's action site, so it is not set up on this server: " +
                  removal + ", or " + ownServer);

    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(product), "Database", "sales"));
    EXPECT_EQ(DescribeDatabaseWithoutDeployment(entry),
              "it is this installation's server database, whose installation has not completed: run this "
              "installation's setup again (" +
                  InstallationProgramPath("VNTAdmin", "AdminTool/VNTAdmin/VNTAdmin") +
                  " setup with the options of its first run; Packaging/INSTALL.md, \"Install on a server\", step 3), "
                  "which installs the deployment and keeps everything that is set");
}

// A driver and server entry's stored connection text names the database the
// connection uses, as its Database value does; without one the default.
TEST_F(RemoteDatabasesTest, TheStoredConnectionTextNamesTheRealDatabase) {
    const struct {
        std::string database;
        bool trusted;
        std::string text;
    } cases[] = {
        {"vantrel", false, "Driver=PostgreSQL Unicode;Server=db.example;Database=vantrel"},
        {"", false, "Driver=PostgreSQL Unicode;Server=db.example;Database=VIVazododuvo"},
        {"vantrel", true, "Driver=PostgreSQL Unicode;Server=db.example;Database=vantrel;trusted_connection=yes"},
    };
    for (const auto& c : cases) {
        RemoteDatabaseEntry entry = MakeRemoteDatabaseEntry("Driven");
        entry.isDSN = false;
        entry.driver = "PostgreSQL Unicode";
        entry.server = "db.example";
        entry.database = c.database;
        entry.trustedConnection = c.trusted;
        ASSERT_TRUE(WriteRemoteDatabase(entry, false));
        const std::string path = RemoteDatabaseKeyPath("Driven");
        EXPECT_EQ(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, path, "DSNName", ""), c.text);
        EXPECT_EQ(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, path, "Database", ""), c.database);
        // Read back as the same driver, server and database.
        const RemoteDatabaseEntry read = Read("Driven");
        EXPECT_FALSE(read.isDSN);
        EXPECT_EQ(read.driver, "PostgreSQL Unicode");
        EXPECT_EQ(read.server, "db.example");
        EXPECT_EQ(read.database, c.database);
        const std::string named = ";Database=" + (c.database.empty() ? std::string("VIVazododuvo") : c.database) + ";";
        EXPECT_NE(read.GetConnectionString().find(named), std::string::npos) << read.GetConnectionString();
        ASSERT_TRUE(DeleteRemoteDatabase("Driven"));
    }
}

// The connections' query time-out: the database's own value, else the
// general one, else none.
TEST_F(RemoteDatabasesTest, QueryTimeoutOfADatabase) {
    const std::string general = std::string(kWebReportsKeyPath) + "\\Database";
    struct Case {
        std::optional<std::int32_t> own;
        std::optional<std::int32_t> shared;
        std::int64_t seconds;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 0}, {60, std::nullopt, 60}, {60, 20, 60},
        {std::nullopt, 20, 20},          {-1, 20, 20},           {0, 20, 0},
        {std::nullopt, -1, 30},          {-5, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, general + "\\Main"));
        DeleteRegistryValue(HKEY_LOCAL_MACHINE, general + "\\Main", "QueryTimeout");
        DeleteRegistryValue(HKEY_LOCAL_MACHINE, general, "QueryTimeout");
        if (c.own) {
            ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, general + "\\Main", "QueryTimeout",
                                            static_cast<std::uint32_t>(*c.own)));
        }
        if (c.shared) {
            ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, general, "QueryTimeout",
                                            static_cast<std::uint32_t>(*c.shared)));
        }
        EXPECT_EQ(GetQueryTimeout("Main").GetMicroseconds(), c.seconds * 1000000)
            << c.own.value_or(-99) << " " << c.shared.value_or(-99);
        EXPECT_EQ(GetQueryTimeout("Other").GetSeconds(), c.shared ? (*c.shared == -1 ? 30 : c.shared.value()) : 0);
    }
}

}  // namespace
