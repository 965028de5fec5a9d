/*
 * Checks how WebReportsConfiguration turns registry values into settings, URLs and a connection
 * string, and what a reload keeps, replaces or refuses. The fixture creates the settings keys for
 * each test, the tests change single values through Set and Delete, and the getters are compared
 * after a Reload. Values given to the configuration's own writers (SetReportsValue,
 * SetDatabaseValue, ApplyReportsValueInMemory) are expected in the getters without one.
 */
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

const std::string kReports = kWebReportsKeyPath;
const std::string kDatabase = kWebReportsDatabaseKeyPath;
const std::string kInstaller = kWebReportsInstallerKeyPath;

class WebReportsConfigurationTest : public ::testing::Test {
protected:
    // Members are constructed before SetUp runs, so root_ already exists when the keys are
    // created.
    void SetUp() override { CreateWebReportsSettingsKeys("reports.example.net"); }
    // ASSERT_TRUE needs a void function and leaves only Set itself: after a failed write the
    // failure is recorded and the calling test goes on.
    static void Set(const std::string& key, const char* name, const std::string& value) {
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(key), StringPL(name), StringPL(value)));
    }
    // Nothing is asserted here, because ValueReadings deletes names that the case before may not
    // have written.
    static void Delete(const std::string& key, const char* name) { DeleteRegistryValue(HKEY_LOCAL_MACHINE, key, name); }

    TemporaryInstallationRoot root_;
};

TEST_F(WebReportsConfigurationTest, DefaultsWithEmptyKeys) {
    WebReportsConfiguration configuration;
    configuration.Reload();
    const WebReportsConfiguration::Settings s = configuration.GetSettings();
    EXPECT_TRUE(s.allowUserReport);
    EXPECT_FALSE(s.showScheduling);
    EXPECT_EQ(s.passwordComplexityRegex, ".{6,255}");
    EXPECT_EQ(s.passwordComplexityDescription, "Password must be between 6 and 255 characters.");
    EXPECT_EQ(s.refreshSeconds, 1200);
    EXPECT_EQ(s.numberOfUserStores, 2u);
    // The host comes from the name given in SetUp. The port is written out even where it is the
    // usual one for http.
    EXPECT_EQ(configuration.GetHostURL(), "http://reports.example.net:80");
    EXPECT_EQ(configuration.GetWebReportsURL(), "http://reports.example.net:80/webreports");
    EXPECT_EQ(configuration.GetHostScheme(), "http");
    EXPECT_FALSE(configuration.IsSecureTransport());
}

// Deleted values are not treated alike by a reload: AllowUserFilter goes from false back to true,
// while AllowAllAnalyses stays false and ShowScheduling stays true.
TEST_F(WebReportsConfigurationTest, PermissionsReturnToTrueOthersKeepTheirValue) {
    WebReportsConfiguration configuration;
    Set(kReports, "AllowUserFilter", "0");
    Set(kReports, "AllowAllAnalyses", "0");
    Set(kReports, "ShowScheduling", "1");
    configuration.Reload();
    EXPECT_FALSE(configuration.GetAllowUserFilter());
    EXPECT_FALSE(configuration.GetAllowAllAnalyses());
    EXPECT_TRUE(configuration.GetShowScheduling());
    for (const char* name : {"AllowUserFilter", "AllowAllAnalyses", "ShowScheduling"}) Delete(kReports, name);
    // This has to be the same object as before, since a new one would have no earlier values to
    // keep.
    configuration.Reload();
    EXPECT_TRUE(configuration.GetAllowUserFilter());
    EXPECT_FALSE(configuration.GetAllowAllAnalyses());
    EXPECT_TRUE(configuration.GetShowScheduling());
}

TEST_F(WebReportsConfigurationTest, ValueReadings) {
    struct Case {
        const char* name;
        const char* text;
        bool allowUserReport;
        bool pdfEnable;
    };
    // The two flags are read in opposite ways. AllowUserReport is on unless the text says off, so
    // "2" leaves it on; PDFEnable is off unless the text is "1", so "yes" and " 1" with its
    // leading space leave it off. The last row shows that a value name in other letter case is a
    // different value.
    const Case cases[] = {
        {"AllowUserReport", "0", false, false}, {"AllowUserReport", "false", false, false},
        {"AllowUserReport", "2", true, false},  {"PDFEnable", "1", true, true},
        {"PDFEnable", "yes", true, false},      {"PDFEnable", " 1", true, false},
        {"allowuserreport", "0", true, false},
    };
    for (const Case& c : cases) {
        // All three names are cleared, so that a case rests on its own row and not on the order of
        // the rows.
        Delete(kReports, "AllowUserReport");
        Delete(kReports, "PDFEnable");
        Delete(kReports, "allowuserreport");
        Set(kReports, c.name, c.text);
        // A fresh object for each case, because a reload can keep the earlier value of a setting
        // that has been deleted.
        WebReportsConfiguration configuration;
        configuration.Reload();
        EXPECT_EQ(configuration.GetAllowUserReport(), c.allowUserReport) << c.name << "=" << c.text;
        EXPECT_EQ(configuration.GetPDFEnable(), c.pdfEnable) << c.name << "=" << c.text;
    }
    // A REG_DWORD AllowUserReport is not a REG_SZ value and is ignored.
    Delete(kReports, "AllowUserReport");
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReports, "AllowUserReport", 0));
    WebReportsConfiguration configuration;
    configuration.Reload();
    EXPECT_TRUE(configuration.GetAllowUserReport());
}

TEST_F(WebReportsConfigurationTest, HostAndConnectionTexts) {
    // The value carries a scheme, a port and a path, and the host name must come out without them.
    // The URL takes its port from PortNumber, so 52312 is expected and not 8443.
    Set(kInstaller, "Hostname", "https://web.example.net:8443/path");
    ASSERT_TRUE(WriteConfigurationString(2, "WebReports", "HTTPServer", "PortNumber", ConstData("52312")));
    ASSERT_TRUE(WriteConfigurationNumber(2, "WebReports", "HTTPServer", "UseSSLFlag", 1));
    Set(kDatabase, "LocalDBDSN", "reporting");
    Set(kDatabase, "LocalDBDatabase", "vntreporting");
    Set(kDatabase, "Username", "u");
    // The password holds the two characters that matter in a connection string. It has to be put
    // in braces because of the semicolon, and its own closing brace is doubled: p;}x becomes
    // {p;}}x}.
    Set(kDatabase, "Password", "p;}x");
    WebReportsConfiguration configuration;
    configuration.Reload();
    EXPECT_EQ(configuration.GetHostName(), "web.example.net");
    EXPECT_EQ(configuration.GetHostURL(), "https://web.example.net:52312");
    EXPECT_TRUE(configuration.IsSecureTransport());
    const std::string connection = configuration.GetDSNConnectionString();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // whatever follows the password is left open.
    EXPECT_EQ(connection.rfind("DSN=reporting;Database=vntreporting;UID=u;PWD={p;}}x}", 0), 0u) << connection;
    // Unbraced, this user name would add a second DSN item to the string. The reload accepts it,
    // and the refusal comes when the string is built.
    Set(kDatabase, "Username", "u;DSN=other");
    configuration.Reload();
    EXPECT_ANY_THROW(configuration.GetDSNConnectionString());
}

TEST_F(WebReportsConfigurationTest, FailuresChangeNothing) {
    WebReportsConfiguration configuration;
    Set(kReports, "ShowScheduling", "1");
    configuration.Reload();
    Set(kReports, "ShowScheduling", "0");
    // Month 00 makes the date invalid. The new ShowScheduling is stored beside it, so the getter
    // below shows whether a failed reload took over part of the values.
    Set(kReports, "PatchelResultBeginDate", "2007-00-25");
    EXPECT_THROW(configuration.Reload(), ExceptionPL);
    EXPECT_TRUE(configuration.GetShowScheduling());
    // The date is made valid again, so that the next failure can come only from the missing
    // Hostname.
    Set(kReports, "PatchelResultBeginDate", "1970-01-02");
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, kInstaller, "Hostname");
    EXPECT_ANY_THROW(configuration.Reload());
    Set(kInstaller, "Hostname", "h");
    configuration.Reload();
    // The "0" stored before both failures arrives with the first reload that succeeds.
    EXPECT_FALSE(configuration.GetShowScheduling());
    // The date means local midnight: one day after the epoch, less the local offset. With an
    // offset of 3600 seconds the result is 82800.
    EXPECT_EQ(configuration.GetPatchelResultBeginDate(), 86400 - GetLocalUTCOffset());
}

// A reload reads the store only after it changed, yet sees every change:
// this process's writes, another process's, and the store's own value again
// after one applied in memory.
TEST_F(WebReportsConfigurationTest, ReloadsSeeEveryChangeOfTheStore) {
    WebReportsConfiguration configuration;
    Set(kReports, "ShowScheduling", "1");
    configuration.Reload();
    EXPECT_TRUE(configuration.GetShowScheduling());
    configuration.ApplyReportsValueInMemory("ShowScheduling", "0");
    EXPECT_FALSE(configuration.GetShowScheduling());
    // The store has not been written since the last reload, so a reload that looked only for a
    // changed store would leave the applied "0" in place.
    configuration.Reload();
    EXPECT_TRUE(configuration.GetShowScheduling()) << "the store's value wins at the next reload";
    // Each text differs from the value in force before it, starting from true, so a reload that
    // missed the write fails in every round.
    for (const char* text : {"0", "1", "0"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child reports through its exit status, because an assertion failing there would not
        // reach the parent's results. _exit ends it without running exit handlers or flushing
        // output buffers copied from the parent.
        if (child == 0)
            ::_exit(
                WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(kReports), StringPL("ShowScheduling"), StringPL(text))
                    ? 0
                    : 1);
        int status = 0;
        // Waiting first makes sure the child's write is finished before the reload.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        configuration.Reload();
        EXPECT_EQ(configuration.GetShowScheduling(), std::string(text) == "1") << "written by another process";
    }
    // The same must hold for a change under the database key, not only under the reports key.
    Set(kDatabase, "RefreshSeconds", "75");
    configuration.Reload();
    EXPECT_EQ(configuration.GetRefreshSeconds(), 75);
}

TEST_F(WebReportsConfigurationTest, ChartNumbersRotate) {
    WebReportsConfiguration configuration;
    // These calls use up the first 999 numbers, so the thousandth call gives 999 and the one after
    // it starts again at 0.
    for (int i = 0; i < 999; ++i) configuration.NextChartNumber();
    EXPECT_EQ(configuration.NextChartNumber(), 999u);
    EXPECT_EQ(configuration.NextChartNumber(), 0u);
}

TEST_F(WebReportsConfigurationTest, ReadsAndWritesSingleValues) {
    WebReportsConfiguration configuration;
    configuration.Reload();
    try {
        configuration.ReadReportsValue("UnprivilegedUsername");
        // The exception is caught by hand because its message is checked too. Without a throw,
        // FAIL records the failure and leaves the test.
        FAIL();
    } catch (const WebReportsConfigurationValueNotFound& error) {
        EXPECT_STREQ(error.GetMessage(), "VNTReports value \"UnprivilegedUsername\" not found.");
    }
    // One call must reach both places: the getter shows the value in memory without a reload, and
    // ReadReportsValue finds it stored.
    configuration.SetReportsValue("ShowScheduling", "1");
    EXPECT_TRUE(configuration.GetShowScheduling());
    EXPECT_EQ(configuration.ReadReportsValue("ShowScheduling"), "1");
    configuration.SetDatabaseValue("RefreshSeconds", "60");
    EXPECT_EQ(configuration.GetRefreshSeconds(), 60);
}

TEST_F(WebReportsConfigurationTest, LanguageFoldersAreFixedAtTheFirstCall) {
    const std::filesystem::path server = std::filesystem::path(root_.Path()) / "www" / "cgi-bin" / "vntreports";
    std::filesystem::create_directories(server);
    // Only the images get a DEU folder. The styles have none, so their URL is expected to fall
    // back to ENU.
    std::filesystem::create_directories(std::filesystem::path(root_.Path()) / "www" / "images" / "vntreports" / "DEU");
    Set(kReports, "Path", server.string());
    Set(kReports, "Language", "DEU");
    WebReportsConfiguration configuration;
    configuration.Reload();
    EXPECT_EQ(configuration.GetImagesURL(), "/images/vntreports/DEU/");
    EXPECT_EQ(configuration.GetStylesURL(), "/css/vntreports/ENU/");
    configuration.SetReportsValue("Language", "FRA");
    // There is no FRA folder, so a new search could not give DEU; the answer must be the one kept
    // from the first call.
    EXPECT_EQ(configuration.GetImagesURL(), "/images/vntreports/DEU/");
    EXPECT_EQ(configuration.GetReportFilesPath().GetSystemPath(),
              (std::filesystem::path(root_.Path()) / "www" / "ReportFiles").string());
}

}  // namespace
