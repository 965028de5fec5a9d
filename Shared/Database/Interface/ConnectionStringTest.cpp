// Connection strings built from settings: the texts by form, and values that
// could add settings of their own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/Interface/ConnectionString.h"
#include "Database/Interface/DriverSettings.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/SQLServerList.h"
#include "Database/Interface/SQLServerListInternal.h"

namespace {

DatabaseConnectionSettings WithDatabase(DatabaseConnectionSettings settings, const std::string& database) {
    settings.Database = database;
    return settings;
}

DatabaseConnectionSettings WithApplication(DatabaseConnectionSettings settings, const std::string& application) {
    settings.APP = application;
    return settings;
}

DatabaseConnectionSettings WithTLS(DatabaseConnectionSettings settings, const std::string& mode,
                                   const std::string& passwordFile) {
    settings.PWD.clear();
    settings.SSLMode = mode;
    settings.PasswordFile = passwordFile;
    return settings;
}

struct ConnectionStringCase {
    const char* name;
    DatabaseConnectionSettings settings;
    std::string expected;
};

TEST(DatabaseConnectionString, TextsByForm) {
    const DatabaseConnectionSettings dsn = DatabaseConnectionSettings::ForDSN("vntdb", "operator", "secret");
    const DatabaseConnectionSettings driver =
        DatabaseConnectionSettings::ForDriver("db.example.net", "PostgreSQL Unicode", "operator", "secret");
    const std::vector<ConnectionStringCase> cases = {
        {"dsn without database", dsn, "DSN=vntdb;UID=operator;PWD={secret}"},
        {"dsn with database", WithDatabase(dsn, "reports"), "DSN=vntdb;Database=reports;UID=operator;PWD={secret}"},
        {"driver with database", WithDatabase(driver, "reports"),
         "Driver={PostgreSQL Unicode};Server=db.example.net;Database=reports;UID=operator;PWD={secret}"},
        {"driver names the default database", driver,
         "Driver={PostgreSQL Unicode};Server=db.example.net;Database=VIVazododuvo;UID=operator;PWD={secret}"},
        {"server with port", DatabaseConnectionSettings::ForDriver("127.0.0.1,55432", "PostgreSQL Unicode", "u", "p"),
         "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=55432;Database=VIVazododuvo;UID=u;PWD={p}"},
        {"password with braces and semicolons", DatabaseConnectionSettings::ForDSN("vntdb", "u", "a}b;c={d}"),
         "DSN=vntdb;UID=u;PWD={a}}b;c={d}}}"},
        {"empty password", DatabaseConnectionSettings::ForDSN("vntdb", "u", ""), "DSN=vntdb;UID=u;PWD={}"},
        {"user with blank and equals sign", DatabaseConnectionSettings::ForDSN("vntdb", "we ird=x", "p"),
         "DSN=vntdb;UID=we ird=x;PWD={p}"},
        {"application name", WithApplication(dsn, "Web Reports"),
         "DSN=vntdb;UID=operator;PWD={secret};pqopt={application_name='Web Reports'}"},
        {"application name quoted for the driver and the server", WithApplication(dsn, "it's}\\"),
         "DSN=vntdb;UID=operator;PWD={secret};pqopt={application_name='it\\'s}}\\\\'}"},
        {"TLS and a password file", WithTLS(driver, "verify-full", "/etc/vantrel/pg pass's"),
         "Driver={PostgreSQL Unicode};Server=db.example.net;Database=VIVazododuvo;UID=operator;PWD={};"
         "SSLmode=verify-full;pqopt={passfile='/etc/vantrel/pg pass\\'s'}"},
    };
    for (const ConnectionStringCase& c : cases) {
        EXPECT_EQ(BuildConnectionString(c.settings), c.expected) << c.name;
    }
}

TEST(DatabaseConnectionString, RefusesAnUnknownTLSMode) {
    DatabaseConnectionSettings settings = DatabaseConnectionSettings::ForDSN("vntdb", "u", "");
    settings.SSLMode = "require;Protocol=7.4-2";
    EXPECT_THROW(BuildConnectionString(settings), InvalidConnectionSetting);
}

TEST(DatabaseConnectionString, RefusesValuesThatWouldAddSettings) {
    const DatabaseConnectionSettings dsn = DatabaseConnectionSettings::ForDSN("vntdb", "u", "p");
    const DatabaseConnectionSettings driver = DatabaseConnectionSettings::ForDriver("host", "Driver", "u", "p");
    std::vector<std::pair<const char*, DatabaseConnectionSettings>> cases;
    auto add = [&](const char* name, DatabaseConnectionSettings settings) { cases.emplace_back(name, settings); };
    DatabaseConnectionSettings s = dsn;
    s.UID = "u;Protocol=7.4-2";
    add("user with semicolon", s);
    s = dsn;
    s.DSN = "vntdb;Database=other";
    add("dsn with semicolon", s);
    s = dsn;
    s.Database = "{reports}";
    add("database with braces", s);
    s = driver;
    s.Driver = "a}b";
    add("driver with closing brace", s);
    s = driver;
    s.Server = "host;Port=1";
    add("server with semicolon", s);
    s = driver;
    s.Server = "host,55432;x";
    add("port that is no number", s);
    s = driver;
    s.Server = "host,";
    add("empty port", s);
    s = dsn;
    s.PWD = std::string("a\0b", 3);
    add("password with NUL", s);
    for (const auto& [name, settings] : cases) {
        EXPECT_THROW(BuildConnectionString(settings), InvalidConnectionSetting) << name;
    }
    try {
        BuildConnectionString(cases.front().second);
    } catch (const InvalidConnectionSetting& refused) {
        EXPECT_STREQ(refused.what(),
                     "Database Error: The connection setting UID holds a character that cannot be passed to the "
                     "database driver.");
    }
}

TEST(DatabaseConnectionString, RequiredDriverSettingsComeLast) {
    EXPECT_EQ(WithRequiredDriverSettings("DSN=x;Protocol=7.4-2"),
              std::string("DSN=x;Protocol=7.4-2;") + kRequiredDriverSettings);
    EXPECT_EQ(WithRequiredDriverSettings("DSN=x;"), std::string("DSN=x;") + kRequiredDriverSettings);
}

TEST(DatabaseSQLServerList, ParsesBrowseOutput) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"Server={alpha,beta,gamma};UID:Login ID=?", {"alpha", "beta", "gamma"}},
        {"SERVER:Server={only};", {"only"}},
        {"Server={};", {""}},
        {"UID:Login ID=?;PWD:Password=?", {}},
        {"Server={unterminated", {}},
    };
    for (const auto& [output, names] : cases) {
        EXPECT_EQ(ParseBrowsedServerNames(output), names) << output;
    }
}

}  // namespace
