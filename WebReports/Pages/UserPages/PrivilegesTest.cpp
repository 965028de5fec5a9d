// The privileges form against a reporting database of its own: what each
// submitted form stores, and which controls the form draws; the user list
// over the same database.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/UserPages/UserPages.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

class PrivilegesTest : public ReportingDatabaseTest {
protected:
    void SetUp() override {
        CreateWebReportsSettingsKeys("localhost");
        AllowReadOnlyUsers(true);
        ASSERT_TRUE(database_.AddUser("zed", "hash", true));
    }
    void TearDown() override { AllowReadOnlyUsers(true); }

    static void AllowReadOnlyUsers(bool allowed) {
        ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kWebReportsKeyPath, "AllowReadOnlyUsers", allowed ? 1 : 0));
        WebReportsConfiguration::Instance().Reload();
    }
    // Stores the privileges a form sends for zed.
    void Submit(const std::string& form) {
        URLParameters parameters;
        parameters.ParseQueryString(form);
        ApplyPrivilegesForm(context_, parameters, "zed");
    }
    // Zed's stored values of one setting, in byte order ("" when none).
    std::string Stored(const std::string& setting) {
        return fixture_.QueryText(
            "select coalesce(string_agg(SettingValue, ',' order by SettingValue::bytea), '') from USER_DEFAULT_MISC "
            "where Username = 'zed' and UserSetting = '" +
            setting + "'");
    }
    std::string IsAdmin() { return fixture_.QueryText("select IsAdmin from USERS where Username = 'zed'"); }
    WebReportsUser Zed() {
        WebReportsUser user = WebReportsUser::ForName("zed");
        database_.GetUserInfo(user);
        return user;
    }
    std::string Controls(const std::vector<std::string>& operators, const WebReportsUser& user) {
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        WritePrivilegeControls(writer, context_, operators, user);
        return client.Output();
    }

    TemporaryInstallationRoot root_;
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, &database_};
};

TEST_F(PrivilegesTest, EachFormStoresItsPrivileges) {
    const struct {
        const char* form;
        const char* admin;
        const char* consoleUsers;
        const char* savedFilter;
        const char* readOnly;
    } steps[] = {
        // Restricted by operators, none chosen: no restriction, no administrator.
        {"UserClass=consolefilter", "0", "", "", "0"},
        // Two names differing in case are stored once, lower-cased.
        {"UserClass=consolefilter&ConsoleUser=Op+One&ConsoleUser=op+one&ConsoleUser=Bob&ReadOnlyUser=1", "0",
         "bob,op one", "", "1"},
        // Made an administrator: the restriction goes, "ReadOnlyUser" stays.
        {"UserClass=admin", "1", "", "", "1"},
        // An administrator made a normal user: "ReadOnlyUser" from the box.
        {"UserClass=normal", "0", "", "", "0"},
        {"UserClass=savedfilter&SavedUserFilter=ann%2FMine&ReadOnlyUser=0", "0", "", "ann/Mine", "0"},
        {"UserClass=savedfilter&ReadOnlyUser=yes", "0", "", "", "1"},
        // Any other class stores no restriction.
        {"UserClass=other", "0", "", "", "0"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.form);
        Submit(step.form);
        EXPECT_EQ(IsAdmin(), step.admin);
        EXPECT_EQ(Stored("ConsoleUserFilter"), step.consoleUsers);
        EXPECT_EQ(Stored("SavedUserFilter"), step.savedFilter);
        EXPECT_EQ(Stored("ReadOnlyUser"), step.readOnly);
    }
    const WebReportsUser zed = Zed();
    EXPECT_FALSE(zed.IsAdmin());
    EXPECT_TRUE(zed.GetConsoleUsers().empty());
}

TEST_F(PrivilegesTest, WithoutReadOnlyUsersTheStoredFlagStaysAndNoBoxIsDrawn) {
    Submit("UserClass=normal&ReadOnlyUser=1");
    ASSERT_EQ(Stored("ReadOnlyUser"), "1");
    const std::string box = "id=\"ReadOnlyUserID\"";
    EXPECT_NE(Controls({"Op"}, Zed()).find(box), std::string::npos);

    AllowReadOnlyUsers(false);
    Submit("UserClass=normal");
    EXPECT_EQ(Stored("ReadOnlyUser"), "1") << "left as stored";
    EXPECT_FALSE(Zed().IsReadOnly());
    EXPECT_EQ(Controls({"Op"}, Zed()).find(box), std::string::npos);
    Submit("UserClass=consolefilter&ConsoleUser=Op");
    EXPECT_EQ(Stored("ConsoleUserFilter"), "op");
    EXPECT_EQ(Stored("ReadOnlyUser"), "1");

    AllowReadOnlyUsers(true);
    EXPECT_TRUE(Zed().IsReadOnly()) << "read-only again once read-only users are allowed";
}

TEST_F(PrivilegesTest, TheControlsShowTheUsersClass) {
    Submit("UserClass=consolefilter&ConsoleUser=op");
    const WebReportsUser restricted = Zed();
    const std::string withOperators = Controls({"Ann", "Op"}, restricted);
    EXPECT_NE(withOperators.find("checked name=\"UserClass\" value=\"consolefilter\""), std::string::npos)
        << withOperators;
    EXPECT_NE(withOperators.find("<option value=\"Op\" selected"), std::string::npos) << withOperators;
    // Without operators the restriction's button is not drawn, and none is checked.
    const std::string without = Controls({}, restricted);
    EXPECT_EQ(without.find("UserClassID2"), std::string::npos);
    EXPECT_EQ(without.find("checked"), std::string::npos) << without;
}

// The user list marks the row of the own account (its name in any letter
// case) and offers no delete link there; every name is escaped, in the
// text and in the links.
TEST_F(PrivilegesTest, TheUserListMarksTheOwnAccountAndEscapesNames) {
    ASSERT_TRUE(database_.AddUser("a&b<c", "hash", false));
    WebReportsUser me = WebReportsUser::ForNameAndAdmin("ZED", true);
    URLParameters parameters;
    parameters.ParseQueryString("page=UserMgmt");
    CookieJar cookies;
    MemoryClientWriter client;
    WebReportsHTML writer(client);
    PageContext page{writer, parameters, context_, 0, me, cookies, ""};
    UserMgmtPage(page);
    const std::string list = client.Output();
    const auto rowOf = [&](const std::string& name) {
        const std::size_t cell = list.find(">" + name + "</td>");
        if (cell == std::string::npos) return std::string();
        const std::size_t start = list.rfind("<tr", cell);
        return list.substr(start, list.find("</tr>", cell) - start);
    };
    const std::string own = rowOf("zed");
    ASSERT_FALSE(own.empty()) << list;
    EXPECT_NE(own.find("background-color: #EEBE33"), std::string::npos) << own;
    EXPECT_EQ(own.find("DeleteUser"), std::string::npos) << own;
    const std::string other = rowOf("a&amp;b&lt;c");
    ASSERT_FALSE(other.empty()) << list;
    EXPECT_EQ(other.find("#EEBE33"), std::string::npos) << other;
    EXPECT_NE(other.find("UserToDelete=a%26b%3cc"), std::string::npos) << other;
    EXPECT_EQ(list.find("a&b<c"), std::string::npos) << "never unescaped";
}

}  // namespace
