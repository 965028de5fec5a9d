// The installers' command line: what each text sets and which run mode runs.

#include "AdminTool/Application/AdminRunSettings.h"

#include <gtest/gtest.h>

#include <functional>

#include "AdminTool/Application/AdminRunSettingsInternal.h"
#include "Sharewell/Base/Exceptions.h"

namespace {

// One row of the table below: the text goes to ParseAdminArguments, mode is what
// ChooseAdminRunMode must give for the result, and holds tests the settings that row is about. A
// predicate sees nothing beyond the fields it names, so a new setting needs a row of its own.
struct Case {
    const char* text;
    AdminRunMode mode;
    std::function<bool(const AdminRunSettings&)> holds;
};

// Rows with two mode words fix which one wins. "/quietdetach /installerui" must run DetachDatabase
// although installer is set as well, and "/clearcomputerdata /resetDatabaseEpoch" must run
// ClearComputerData with resetDatabaseEpoch still true: parsing keeps the flags, and the choice
// ranks them.
TEST(AdminRunSettingsTest, TheCommandLineChoosesOneRunMode) {
    // A mode word needs its slash and ignores case. A trailing colon makes it a parameter, so
    // "/installerui:" leaves installer false. A repeated parameter takes its last value, with ':'
    // or '=' as separator. The user switches share one operatorName, which is why "/createUser:ann
    // /deleteUser:bob" ends with "bob" while CreateUser still wins.
    const Case cases[] = {
        {"", AdminRunMode::AdminUI,
         [](const AdminRunSettings& s) {
             // These are the values of a run without arguments. Later rows rely on them: the quote
             // that is not closed must leave databaseName at this one, and
             // "/unmanagedAssetPrivilege:some" must end at 2, as here.
             return s.dataSourceName == "vnt_vivazododuvo" && s.databaseUserName == "sa" &&
                    s.databasePassword.empty() && s.databaseName == "VIVazododuvo" && s.keyLength == 2048 &&
                    s.unmanagedAssetPrivilege == 2;
         }},
        {"installerui", AdminRunMode::AdminUI, [](const AdminRunSettings& s) { return !s.installer; }},
        {"/INSTALLERUI", AdminRunMode::Installer, [](const AdminRunSettings& s) { return !s.upgradeOnly; }},
        {"/installerui:", AdminRunMode::AdminUI, [](const AdminRunSettings& s) { return !s.installer; }},
        {"/upgrade", AdminRunMode::Installer, [](const AdminRunSettings& s) { return s.upgradeOnly && !s.silent; }},
        {"/silentupgrade", AdminRunMode::Installer,
         [](const AdminRunSettings& s) { return s.upgradeOnly && s.silent && s.installer; }},
        {"/dbname:\"my base\"", AdminRunMode::AdminUI,
         [](const AdminRunSettings& s) { return s.databaseName == "my base"; }},
        {"/dbname:one /dbname=two", AdminRunMode::AdminUI,
         [](const AdminRunSettings& s) { return s.databaseName == "two"; }},
        {"/dbname:\"never closed", AdminRunMode::AdminUI,
         [](const AdminRunSettings& s) { return s.databaseName == "VIVazododuvo"; }},
        {"/a/b", AdminRunMode::AdminUI, [](const AdminRunSettings&) { return true; }},
        {"/quietdetach /installerui", AdminRunMode::DetachDatabase,
         [](const AdminRunSettings& s) { return s.installer; }},
        {"/createUser:ann /deleteUser:bob", AdminRunMode::CreateUser,
         [](const AdminRunSettings& s) { return s.operatorName == "bob" && s.createUser && s.deleteUser; }},
        {"/resignInvalidSignatures", AdminRunMode::AdminUI,
         [](const AdminRunSettings& s) { return s.resignInvalidSignatures; }},
        {"/findInvalidSignatures /resignInvalidSignatures", AdminRunMode::FindInvalidSignatures,
         [](const AdminRunSettings& s) { return s.resignInvalidSignatures; }},
        {"/editUser:jane /masterOp:YES /customContent:1", AdminRunMode::EditUser,
         [](const AdminRunSettings& s) { return s.masterOperator && !s.customContent; }},
        {"/createUser:x /unmanagedAssetPrivilege:scanpoint", AdminRunMode::CreateUser,
         [](const AdminRunSettings& s) { return s.unmanagedAssetPrivilege == 2; }},
        {"/createUser:x /unmanagedAssetPrivilege:ALL", AdminRunMode::CreateUser,
         [](const AdminRunSettings& s) { return s.unmanagedAssetPrivilege == 1; }},
        {"/createUser:x /unmanagedAssetPrivilege:none", AdminRunMode::CreateUser,
         [](const AdminRunSettings& s) { return s.unmanagedAssetPrivilege == 0; }},
        {"/createUser:x /unmanagedAssetPrivilege:some", AdminRunMode::CreateUser,
         [](const AdminRunSettings& s) { return s.unmanagedAssetPrivilege == 2; }},
        {"/keyLength:4096 /mastheadCreationUI /installerui", AdminRunMode::MastheadCreation,
         [](const AdminRunSettings& s) { return s.keyLength == 4096; }},
        {"/deletealltables /clearcomputerdata", AdminRunMode::DeleteAllTables,
         [](const AdminRunSettings&) { return true; }},
        {"/clearcomputerdata /resetDatabaseEpoch", AdminRunMode::ClearComputerData,
         [](const AdminRunSettings& s) { return s.resetDatabaseEpoch; }},
        {"/resetDatabaseEpoch /isReplicated /propagateAllOperatorSites", AdminRunMode::ResetDatabaseEpoch,
         [](const AdminRunSettings& s) { return s.replicated && s.propagateAllOperatorSites; }},
        {"/installerui /isReplicated /databaseDNS:db2.example /serverURL:http://db2.example:52311/",
         AdminRunMode::Installer,
         [](const AdminRunSettings& s) {
             // The value runs from the first separator to the next blank, so the colons and
             // slashes inside the URL, port included, belong to it.
             return s.replicated && s.databaseDNS == "db2.example" && s.serverURL == "http://db2.example:52311/";
         }},
        {"/dsn:vnt /username=admin /trytoattach:/backup/old.mdf /mastheadLocation:/etc/m.apxm", AdminRunMode::AdminUI,
         [](const AdminRunSettings& s) {
             // A value may itself start with a slash: "/trytoattach:/backup/old.mdf" is one
             // parameter, not two arguments.
             return s.dataSourceName == "vnt" && s.databaseUserName == "admin" && s.fileToAttach == "/backup/old.mdf" &&
                    s.mastheadLocation.str() == "/etc/m.apxm";
         }},
        {"/unknownWord /unknown:value /upgrade", AdminRunMode::Installer,
         [](const AdminRunSettings& s) { return s.upgradeOnly; }},
    };
    for (const Case& c : cases) {
        // Parsing afresh for every row keeps one row's settings out of the next.
        const AdminRunSettings settings = ParseAdminArguments(c.text);
        // The text is printed on failure because the line number is the same for all rows. EXPECT
        // lets the remaining rows run.
        EXPECT_EQ(ChooseAdminRunMode(settings), c.mode) << c.text;
        EXPECT_TRUE(c.holds(settings)) << c.text;
    }
}

// The list holds the names of the switches and not their values, so it can be shown in a warning
// without giving a secret away.
TEST(AdminRunSettingsTest, SecretsOnTheCommandLineAreNoted) {
    const AdminRunSettings settings =
        ParseAdminArguments("/password:a /userPassword:b /sitePassword:c /createUser:jane");
    EXPECT_EQ(settings.secretsOnCommandLine, (std::vector<std::string>{"password", "userPassword", "sitePassword"}));
    EXPECT_EQ(settings.databasePassword, "a");
    EXPECT_EQ(settings.operatorPassword, "b");
    EXPECT_EQ(settings.siteKeyPassword, "c");
    EXPECT_TRUE(ParseAdminArguments("/dbname:x").secretsOnCommandLine.empty());
}

TEST(AdminRunSettingsTest, AKeyLengthThatIsNoNumeralStopsTheParse) {
    // Digits before the letter do not count as a partial success: "20a8" must not become 20.
    EXPECT_THROW(ParseAdminArguments("/createUser:x /keyLength:20a8"), NotANumeral);
    EXPECT_THROW(ParseAdminArguments("/createUser:x /keyLength:+2048"), NotANumeral);
    // Eleven nines are all digits, yet exceed 4294967295, the largest 32-bit value, so the error
    // is a different one from that for a malformed number.
    EXPECT_THROW(ParseAdminArguments("/createUser:x /keyLength:99999999999"), NumeralTooLarge);
}

TEST(AdminRunSettingsTest, TheScannerKeepsBlanksInsideQuotes) {
    const ScannedAdminArguments scanned = ScanAdminArguments("  /upgrade /dbname:\"a b\" /x= /y:z  ");
    EXPECT_EQ(scanned.modeWords, (std::vector<std::string>{"upgrade"}));
    // ASSERT ends the test here on a wrong count; indexing past the end below would be undefined
    // behaviour.
    ASSERT_EQ(scanned.parameters.size(), 3u);
    EXPECT_EQ(scanned.parameters[0], (std::pair<std::string, std::string>{"dbname", "a b"}));
    // An empty value still makes a parameter, not a mode word.
    EXPECT_EQ(scanned.parameters[1], (std::pair<std::string, std::string>{"x", ""}));
    EXPECT_EQ(scanned.parameters[2], (std::pair<std::string, std::string>{"y", "z"}));
}

}  // namespace
