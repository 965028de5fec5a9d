/*
 * Runs the settings and contact methods of the reporting database against the fixture's database
 * and checks the results through loads or direct queries. The settings tests cover the limit on
 * names, console operators kept apart from ordinary settings, and the undoing of a replacement
 * that fails halfway. The last test covers contacts that two users share. Several tests depend on
 * the order of their steps, since each step works on the rows the earlier ones left.
 */
#include <gtest/gtest.h>

#include "Database/Interface/ODBCErrors.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/Users/WebReportsUser.h"

namespace {

class UserSettingsTest : public ReportingDatabaseTest {
protected:
    TemporaryInstallationRoot root_;
};

TEST_F(UserSettingsTest, SettingsLoadOverTheDefaults) {
    // The two calls sit on either side of the limit: 32 characters are stored and 33 are refused.
    database_.AddUserSetting("ann", std::string(32, 's'), "v");
    EXPECT_THROW(database_.AddUserSetting("ann", std::string(33, 's'), "v"), ExceptionPL);
    database_.AddUserSetting("ann", "ReadOnlyUser", "0");
    database_.AddUserSetting("ann", "ReadOnlyUser", "1");
    database_.AddUserSettingValues("ann", "ConsoleUserFilter", {"op1", "op'2"});
    // The rows were stored under "ann", so this load also shows that the case of the user name
    // does not matter.
    WebReportsUser user = WebReportsUser::ForName("ANN");
    database_.LoadUserSettings(user);
    EXPECT_EQ(user.GetConsoleUsers(), (std::set<std::string>{"op'2", "op1"}));
    EXPECT_EQ(user.GetSetting(std::string(32, 's')), "v");
    EXPECT_EQ(user.GetSetting("StartPage"), "Overview");  // a default no row names
    // The operators went into their own set, so no ordinary setting of that name exists.
    EXPECT_EQ(user.GetSetting("ConsoleUserFilter"), "");
}

TEST_F(UserSettingsTest, ReplacingSettingsIsOneStep) {
    WebReportsUser user = WebReportsUser::ForName("bob");
    user.SetSetting("ResultsPerPage", "25");
    user.AddConsoleUser("op");
    database_.SaveUserSettings(user);
    user.SetSetting("ResultsPerPage", "50");
    // This name of 40 characters makes SaveUserSettings throw when ReplaceUserSettings has already
    // deleted the old rows. Reading "25" afterwards therefore proves that the delete was undone.
    user.SetSetting(std::string(40, 'x'), "too long");
    EXPECT_THROW(database_.ReplaceUserSettings(user), ExceptionPL);
    WebReportsUser loaded = WebReportsUser::ForName("bob");
    database_.LoadUserSettings(loaded);
    EXPECT_EQ(loaded.GetSetting("ResultsPerPage"), "25");  // nothing changed
    std::vector<std::string> names;
    EXPECT_TRUE(database_.GetUsersWithSettingValue("op", names));
    EXPECT_EQ(names, (std::vector<std::string>{"bob"}));
    database_.DeleteSettingsWithValue("op");
    // The lookup appends, so the vector is emptied to keep the earlier result out of the next one.
    names.clear();
    EXPECT_FALSE(database_.GetUsersWithSettingValue("op", names));
    database_.DeleteUserSetting("bob", "ResultsPerPage");
    database_.DeleteUserSettings("bob");
    // The count covers all users and settings, so it also shows that the defaults saved with the
    // record are gone.
    EXPECT_EQ(fixture_.QueryText("select count(*) from USER_DEFAULT_MISC"), "0");
}

TEST_F(UserSettingsTest, SavingWritesEverySettingOfTheRecord) {
    // A stored setting no page knows is loaded and saved again with the rest.
    database_.AddUserSetting("cy", "SomeOlderSetting", "kept");
    database_.AddUserSettingValues("cy", "ConsoleUserFilter", {"op"});
    WebReportsUser user = WebReportsUser::ForName("cy");
    database_.LoadUserSettings(user);
    // ResultsPerPage is already among the eleven defaults, so changing it adds no row: 11 + 1 + 1
    // = 13.
    user.SetSetting("ResultsPerPage", "25");
    database_.ReplaceUserSettings(user);
    EXPECT_EQ(fixture_.QueryText("select count(*) from USER_DEFAULT_MISC where Username = 'cy'"), "13")
        << "the eleven defaults, the older setting and the console operator";
    EXPECT_EQ(fixture_.QueryText("select SettingValue from USER_DEFAULT_MISC where UserSetting = 'SomeOlderSetting'"),
              "kept");
    EXPECT_EQ(fixture_.QueryText("select SettingValue from USER_DEFAULT_MISC where UserSetting = 'ResultsPerPage'"),
              "25");
    EXPECT_EQ(fixture_.QueryText("select SettingValue from USER_DEFAULT_MISC where UserSetting = 'ConsoleUserFilter'"),
              "op");
}

TEST_F(UserSettingsTest, Contacts) {
    // The apostrophes check that values travel as bound parameters and cannot end a quoted text in
    // the statement.
    database_.AddUserEmail("ann", "O'Hara", "o'hara@example.net");
    database_.AddUserEmail("ann", "B", "b@example.net");
    database_.AddUserEmail("bob", "B", "b@example.net");
    std::vector<WebReportsEmailAddress> contacts;
    database_.GetUserEmails("ann", contacts);
    ASSERT_EQ(contacts.size(), 2u);
    database_.DeleteUserEmails("ann", {});
    database_.DeleteUserEmails("ann", {"b@example.net", "o'hara@example.net"});
    contacts.clear();
    database_.GetUserEmails("ann", contacts);
    EXPECT_TRUE(contacts.empty());
    // Bob shares an address with the contacts just deleted for ann, and his row must remain.
    database_.GetUserEmails("bob", contacts);
    EXPECT_EQ(contacts.size(), 1u);
}

}  // namespace
