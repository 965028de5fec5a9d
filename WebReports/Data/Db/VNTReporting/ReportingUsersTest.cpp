#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/ZonedTime.h"

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/PasswordHashes/PasswordHashes.h"
#include "WebReports/Data/Users/WebReportsUser.h"

namespace {

class ReportingUsersTest : public ReportingDatabaseTest {
protected:
    TemporaryInstallationRoot root_;
};

TEST_F(ReportingUsersTest, UsersWithApostrophesAndCase) {
    EXPECT_TRUE(database_.AddUser("O'Neil", "hash", true));
    EXPECT_FALSE(database_.AddUser("o'neil", "other", false));  // names compare without regard to case
    EXPECT_TRUE(database_.GetExistsUser("O'NEIL"));
    EXPECT_FALSE(database_.GetExistsUser("O'Neil'; drop table USERS; --"));
    const auto stored = database_.GetStoredPassword("o'neil");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->hash, "hash");
    EXPECT_TRUE(stored->salted);
    EXPECT_FALSE(database_.GetStoredPassword("nobody"));
    database_.SetUserAdmin("O'Neil", false);
    const auto users = database_.GetAllUsers();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].GetName(), "O'Neil");
    EXPECT_FALSE(users[0].IsAdmin());
    database_.DeleteUserRecord("O'Neil");
    EXPECT_TRUE(database_.GetAllUsers().empty());
}

// The places a user logged in from: found by kind and text while their
// last login is recent enough, the latest few of each kind kept, the stale
// ones dropped, gone with the user.
TEST_F(ReportingUsersTest, PlacesOfLoginsAreBoundedAndGoWithTheirUser) {
    ASSERT_TRUE(database_.AddUser("Ann", "h", false));
    const auto address = [](int n) { return LoginPlace{"address", "10.0.0." + std::to_string(n), 0}; };
    const auto browser = [](int n) { return LoginPlace{"browser", std::string(63, 'a') + std::to_string(n), 0}; };
    for (int n = 1; n <= 4; ++n) database_.RecordLoginPlaces("ann", {address(n), browser(n)}, 1000 + n, 0, 3);
    const auto known = [&](const std::vector<LoginPlace>& asked, std::int64_t since = 0) {
        std::vector<std::string> found;
        for (const LoginPlace& place : database_.FindLoginPlaces("ANN", asked, since))
            found.push_back(place.kind + " " + place.place + " " + std::to_string(place.lastLogin));
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(known({address(1), browser(1)}), std::vector<std::string>{}) << "only the latest 3 of each kind";
    EXPECT_EQ(known({address(2), browser(4)}),
              (std::vector<std::string>{"address 10.0.0.2 1002", "browser " + browser(4).place + " 1004"}));
    EXPECT_EQ(known({address(2), address(3)}, 1003), (std::vector<std::string>{"address 10.0.0.3 1003"}));
    EXPECT_EQ(known({LoginPlace{"browser", "10.0.0.2", 0}}), std::vector<std::string>{}) << "another kind";
    EXPECT_EQ(fixture_.QueryText("select count(*) from LOGIN_PLACES"), "6");
    // A later login from a place moves it up; a stale one is dropped at the
    // name's next login.
    database_.RecordLoginPlaces("Ann", {address(2)}, 2000, 1500, 3);
    EXPECT_EQ(known({address(2), address(3), address(4)}), (std::vector<std::string>{"address 10.0.0.2 2000"}));
    EXPECT_EQ(known({browser(3)}), std::vector<std::string>{});
    ASSERT_TRUE(database_.AddUser("bob", "h", false));
    database_.RecordLoginPlaces("bob", {address(2)}, 2000, 0, 3);
    database_.DeleteUserRecord("ANN");
    EXPECT_EQ(fixture_.QueryText("select Username from LOGIN_PLACES"), "bob");
}

// A browser given a new cookie at a login: the places of the old one of
// the name that logged in move to the new one with their last logins, in
// the login's transaction; another user's places of the old cookie stay
// (a login under one name with another user's cookie takes none of them).
TEST_F(ReportingUsersTest, ABrowsersPlacesMoveToItsNewCookieForItsNameOnly) {
    const LoginPlace old{"browser", std::string(64, 'a'), 0};
    const LoginPlace other{"browser", std::string(64, 'b'), 0};
    const LoginPlace renewed{"browser", std::string(64, 'c'), 0};
    const LoginPlace mallorys{"browser", std::string(64, 'd'), 0};
    database_.RecordLoginPlaces("bob", {old, other}, 1000, 0, 16);
    database_.RecordLoginPlaces("ann", {old}, 1500, 0, 16);
    database_.RecordLoginPlaces("ANN", {renewed}, 2000, 0, 16, {{"browser", old.place, renewed.place}});
    const auto places = [&](const std::string& name) {
        std::vector<std::string> found;
        for (const LoginPlace& place : database_.FindLoginPlaces(name, {old, other, renewed, mallorys}, 0))
            found.push_back(place.place.substr(0, 1) + " " + std::to_string(place.lastLogin));
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(places("bob"), (std::vector<std::string>{"a 1000", "b 1000"}));
    EXPECT_EQ(places("ann"), (std::vector<std::string>{"c 2000"}));
    // Mallory sends bob's cookie and logs in as herself: bob keeps it.
    database_.RecordLoginPlaces("mallory", {mallorys}, 3000, 0, 16, {{"browser", old.place, mallorys.place}});
    EXPECT_EQ(places("bob"), (std::vector<std::string>{"a 1000", "b 1000"}));
    EXPECT_EQ(places("mallory"), (std::vector<std::string>{"d 3000"}));
}

TEST_F(ReportingUsersTest, NamesKeepTheirCodePageCharacters) {
    const std::string name = "Ren\xe9";  // Windows-1252
    ASSERT_TRUE(database_.AddUser(name, "h", false));
    EXPECT_EQ(database_.GetAllUsers()[0].GetName(), name);
    EXPECT_EQ(fixture_.QueryText("select Username from USERS"), "Ren\xc3\xa9");
}

TEST_F(ReportingUsersTest, OldHashesAreReplaced) {
    fixture_.Execute("insert into USERS(Username, PasswordHash, IsAdmin, Salted) values ('old', 'x', 0, 0)");
    EXPECT_FALSE(database_.IsUserSalted("old"));
    const std::string hash = HashPassword("pw");
    database_.SetPasswordHash("OLD", hash);
    const auto stored = database_.GetStoredPassword("old");
    EXPECT_TRUE(stored->salted);
    EXPECT_EQ(stored->hash, hash);
}

TEST_F(ReportingUsersTest, SessionsExpireAndFollowTheirUser) {
    // The clock stands still while the sessions are checked, so that the
    // second a session expires in is the test's, not the machine's.
    ManualReportsClock clock(CurrentTimeInSeconds());
    const ScopedReportsClock installed(clock);
    ASSERT_TRUE(database_.AddUser("ann", "h", false));
    const std::int64_t now = CurrentTimeInSeconds();
    database_.CreateSession("ann", now + 100, "t1");
    database_.CreateSession("ann", now, "t2");       // expires this second: not valid
    database_.CreateSession("ann", now - 10, "t3");  // expired
    EXPECT_TRUE(database_.IsSessionValid("ANN", "t1"));
    EXPECT_FALSE(database_.IsSessionValid("ann", "t2"));
    EXPECT_FALSE(database_.IsSessionValid("bob", "t1"));
    EXPECT_FALSE(database_.IsSessionValid("ann", "t1' or '1'='1"));
    std::vector<std::string> purged;
    database_.PurgeExpiredSessions(purged);
    EXPECT_EQ(purged, (std::vector<std::string>{"t3"}));  // the session of this second is still kept
    // A second later that one goes too.
    clock.AdvanceSeconds(1);
    purged.clear();
    database_.PurgeExpiredSessions(purged);
    EXPECT_EQ(purged, (std::vector<std::string>{"t2"}));
    // The last second of a session is valid, the next is not.
    clock.SetSeconds(now + 99);
    EXPECT_TRUE(database_.IsSessionValid("ann", "t1"));
    clock.SetSeconds(now + 100);
    EXPECT_FALSE(database_.IsSessionValid("ann", "t1"));
    clock.SetSeconds(now);
    database_.DeleteSession("t2");
    database_.DeleteUserRecord("ann");
    EXPECT_FALSE(database_.IsSessionValid("ann", "t1"));  // a deleted user's session is invalid
    std::vector<std::string> ended;
    database_.DeleteUserSessions("ann", ended);
    EXPECT_EQ(ended, (std::vector<std::string>{"t1"}));
}

TEST_F(ReportingUsersTest, SavedReportCodes) {
    URLParameters parameters;
    parameters.ParseQueryString("page=ComputerListReport&Name=a'b");
    const std::int64_t token = database_.CreateMagicLogin(parameters, "ann");
    URLParameters restored;
    restored.AddValue("other", "1");
    std::string user;
    ASSERT_TRUE(database_.GetMagicLogin(token, restored, user));
    EXPECT_EQ(restored.ToQueryString(), parameters.ToQueryString());
    EXPECT_EQ(user, "ann");
    URLParameters untouched;
    untouched.AddValue("x", "1");
    EXPECT_FALSE(database_.GetMagicLogin(token + 1, untouched, user));
    EXPECT_EQ(untouched.ToQueryString(), "x=1");
    // Codes are revoked one by one or with their user.
    const std::int64_t second = database_.CreateMagicLogin(parameters, "ann");
    const std::int64_t bobs = database_.CreateMagicLogin(parameters, "bob");
    EXPECT_NE(second, token);
    database_.DeleteMagicLogin(second);
    EXPECT_FALSE(database_.GetMagicLogin(second, untouched, user));
    database_.DeleteMagicLoginsOfUser("ANN");
    EXPECT_FALSE(database_.GetMagicLogin(token, untouched, user));
    EXPECT_TRUE(database_.GetMagicLogin(bobs, untouched, user));
    // An expired code no longer logs anybody in.
    fixture_.Execute("update MAGIC_LOGINS set ExpirationTime = 1");
    EXPECT_FALSE(database_.GetMagicLogin(bobs, untouched, user));
}

TEST_F(ReportingUsersTest, DatabaseTimeText) {
    const std::string time = database_.GetDatabaseTime();
    EXPECT_EQ(time.size(), 19u) << time;
    EXPECT_EQ(time[4], '-');
}

// Sets the process's time zone for a scope and puts the old one back.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;
    ~TimeZoneScope() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

// The database's clock (kept in UTC) is shown at the server's local offset:
// in zones far east and west of UTC, the text read at that offset is the
// same instant as the test's own clock, within the time the query takes.
TEST_F(ReportingUsersTest, DatabaseTimeIsShownAtTheLocalOffset) {
    struct Case {
        const char* zone;
        std::int32_t offset;
    };
    const Case cases[] = {{"UTC0", 0}, {"<+14>-14", 14 * 3600}, {"<-0930>+9:30", -(9 * 3600 + 30 * 60)}};
    for (const Case& c : cases) {
        const TimeZoneScope zone(c.zone);
        ASSERT_EQ(GetLocalUTCOffset(), c.offset) << c.zone;
        const Instant before = GetCurrentInstant();
        const std::string text = database_.GetDatabaseTime();
        const Instant after = GetCurrentInstant();
        ZonedTime shown;
        ASSERT_EQ(std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &shown.year, &shown.month, &shown.day, &shown.hour,
                              &shown.minute, &shown.second),
                  6)
            << text;
        shown.offset = c.offset;
        const Instant instant = Instant::FromZonedTime(shown);
        const TimeInterval margin(120 * std::int64_t{1000000});
        EXPECT_GE(instant, before - margin) << c.zone << ": " << text;
        EXPECT_LE(instant, after + margin) << c.zone << ": " << text;
    }
}

}  // namespace
