/*
 * Tests a user record that has only the built-in defaults: how setting texts are read, how the
 * settings cursor moves, which type text is shown and which columns are on. The expected numbers
 * rest on the eleven default keys and their sort order, so a new default setting changes the
 * counts in the cursor test.
 */
#include "WebReports/Data/Users/WebReportsUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace {

// No web-reports settings: the records take the built-in defaults.
class WebReportsUserTest : public ::testing::Test {
protected:
    TemporaryInstallationRoot root_;
};

TEST_F(WebReportsUserTest, DefaultsAndSettings) {
    WebReportsUser user = WebReportsUser::ForNameAndAdmin("ann", false);
    EXPECT_EQ(user.GetName(), "ann");
    EXPECT_EQ(user.GetSetting("StartPage"), "Overview");
    EXPECT_EQ(user.GetResultsPerPage(), 100);
    EXPECT_FALSE(user.IsSettingOn("MinimizeFilter"));
    // Near misses of "1": a trailing space, a leading zero and an empty text all count as off.
    for (const char* value : {"1 ", "01", ""}) {
        user.SetSetting("X", value);
        EXPECT_FALSE(user.IsSettingOn("X")) << value;
    }
    user.SetSetting("ResultsPerPage", "50abc");
    EXPECT_EQ(user.GetResultsPerPage(), 50);
    user.SetSetting("ResultsPerPage", "abc");
    EXPECT_EQ(user.GetResultsPerPage(), 0);
    EXPECT_EQ(user.GetIntSetting("Absent"), 0);
    // "X" still holds the empty text from the loop's last round, so storing it again changes
    // nothing.
    EXPECT_FALSE(user.SetSettingIfChanged("X", ""));
    EXPECT_TRUE(user.SetSettingIfChanged("X", "2"));
    // "Custom" is not among the defaults, so restoring them leaves it alone, while the name is
    // cleared.
    user.SetSetting("Custom", "kept");
    user.SetDefaultSettings();
    EXPECT_EQ(user.GetSetting("Custom"), "kept");
    EXPECT_EQ(user.GetName(), "");
}

TEST_F(WebReportsUserTest, TheSettingsCursorWalksTheSettingsInKeyOrder) {
    // Takes the record by reference, so the walk uses up the caller's own cursor; by value it
    // would move only a copy's.
    const auto walk = [](WebReportsUser& user) {
        std::vector<std::string> keys;
        while (user.HasMoreSettings()) keys.push_back(user.NextSetting().first);
        return keys;
    };
    WebReportsUser user;
    EXPECT_FALSE(user.HasMoreSettings()) << "a new record's cursor stands nowhere";
    EXPECT_EQ(user.NextSetting(), (std::pair<std::string, std::string>{}));

    user.RewindSettings();
    const std::vector<std::string> defaults = walk(user);
    EXPECT_EQ(defaults.size(), 11u);
    EXPECT_TRUE(std::is_sorted(defaults.begin(), defaults.end()));
    EXPECT_EQ(user.NextSetting(), (std::pair<std::string, std::string>{})) << "nothing left";

    // A space sorts before letters and "A" before "D", so this key comes ahead of all the
    // defaults.
    user.SetSetting("A first", "1");
    user.RewindSettings();
    EXPECT_EQ(user.NextSetting(), (std::pair<std::string, std::string>{"A first", "1"}));
    EXPECT_EQ(user.NextSetting().first, "DisableGraph");
    // A copy walks on from where the original stood; a key added behind the
    // cursor is met, one before it is not.
    WebReportsUser copy = user;
    // The cursor stands on "GraphType" by now: "Custom" sorts before it and is missed, "Zebra"
    // sorts after it and comes last.
    copy.SetSetting("Custom", "x");
    copy.SetSetting("Zebra", "z");
    const std::vector<std::string> rest = walk(copy);
    EXPECT_EQ(rest.front(), "GraphType");
    EXPECT_EQ(rest.back(), "Zebra");
    EXPECT_EQ(std::count(rest.begin(), rest.end(), "Custom"), 0);
    // Eleven defaults and "A first" make twelve entries; two were taken before the copy was made,
    // so ten are left.
    EXPECT_EQ(walk(user).size(), 10u) << "the original's cursor did not move";
}

TEST_F(WebReportsUserTest, ReadOnlyAndTypeTexts) {
    WebReportsUser user = WebReportsUser::ForName("bob");
    EXPECT_EQ(user.GetTypeText(), "Normal");
    // No configuration can be read here, so nothing overrules the user's own setting.
    user.SetSetting("ReadOnlyUser", "1");
    EXPECT_TRUE(user.IsReadOnly());
    EXPECT_EQ(user.GetTypeText(), "Normal (Read-Only)");
    // The saved filter restricts the user although no console operator has been added.
    user.SetSetting("SavedUserFilter", "bob/f");
    EXPECT_EQ(user.GetTypeText(), "Restricted (Read-Only)");
    // The read-only setting and the saved filter are still in place and a console operator joins
    // them, yet the administrator flag outranks all three.
    user.SetAdmin(true);
    user.AddConsoleUser("op");
    EXPECT_EQ(user.GetTypeText(), "Administrator");
}

TEST_F(WebReportsUserTest, PatchelColumnsAndNames) {
    WebReportsUser user;
    // The keys of the first and the last column, 3 and 10, to check both ends of the number-to-key
    // table.
    user.SetSetting("PPCategory", "1");
    user.SetSetting("PPSANS", "1");
    EXPECT_TRUE(user.IsPatchelColumnOn(3));
    EXPECT_TRUE(user.IsPatchelColumnOn(10));
    // Column 4 is in range but its setting is absent; 2 and 11 lie just outside the table and must
    // give false, not read past it.
    EXPECT_FALSE(user.IsPatchelColumnOn(4));
    EXPECT_FALSE(user.IsPatchelColumnOn(2));
    EXPECT_FALSE(user.IsPatchelColumnOn(11));
    EXPECT_TRUE(SameUserName("Admin", "admin"));
    EXPECT_FALSE(SameUserName("Admin", "admins"));
    // A name that is the beginning of another sorts before it.
    EXPECT_TRUE(WebReportsUser::LessByName(WebReportsUser::ForName("a"), WebReportsUser::ForName("ab")));
}

}  // namespace
