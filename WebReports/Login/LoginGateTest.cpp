/*
 * Runs LoginGate against a test reporting database, with requests built from a query string and a
 * cookie header. Gate replaces the request's parameters, cookies and output at each call, while
 * the database rows remain, so a test can chain a login, a return and a logout. The checks then
 * look at the returned decision, the user, the response and the stored rows. The last test calls
 * the rules for new users directly.
 */
#include "WebReports/Login/LoginGate.h"

#include <gtest/gtest.h>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Configuration/WebReportsConfiguration.h"
#include "WebReports/Context/NoSessionsGlobalState.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Html/MemoryClientWriter.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/Login/PasswordHashes.h"
#include "WebReports/Request/Cookies.h"
#include "WebReports/Request/URLParameters.h"
#include "WebReports/Text/TextDigests.h"
#include "WebReports/Users/WebReportsUser.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

class LoginGateTest : public ReportingDatabaseTest {
protected:
    // Runs after the members are constructed, so root_ already exists when the settings keys are
    // created.
    void SetUp() override { CreateWebReportsSettingsKeys("localhost"); }
    // A request's gate with the given query text and cookie header.
    bool Gate(const std::string& query, const std::string& cookieHeader, WebReportsUser& user) {
        parameters_.Clear();
        parameters_.ParseQueryString(query);
        // A new jar means that a login does not carry over by itself: a test must pass the session
        // cookie in the next header.
        cookies_ = CookieJar();
        cookies_.ParseCookieHeader(cookieHeader);
        client_.Clear();
        WebReportsHTML writer(client_);
        // The fixed address makes each request of these tests a remote one, which
        // FirstUserOnlyFromTheLocalHost depends on.
        return LoginGate(writer, parameters_, cookies_, context_, user, 0x0a000001u);  // not a local address
    }
    // An absent cookie and a cookie with an empty value both give an empty string; of several with
    // the same name the first is taken.
    std::string ResponseCookie(const char* name) {
        for (const Cookie& cookie : cookies_.GetResponseCookies()) {
            if (cookie.GetName() == name) return cookie.GetValue();
        }
        return "";
    }

    TemporaryInstallationRoot root_;
    // Must stay declared before context_, which is constructed with a reference to it.
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, &database_};
    URLParameters parameters_;
    CookieJar cookies_;
    MemoryClientWriter client_;
};

// A stored digest of an older form must still admit its user once, and that login must replace it
// with an Argon2id hash.
TEST_F(LoginGateTest, OldHashesAreReplacedAtLogin) {
    // One row for each older form: Salted 0 holds a digest of the password alone, Salted 1 a
    // digest of the password with the user name.
    fixture_.Execute("insert into USERS(Username, PasswordHash, IsAdmin, Salted) values ('plain', '" +
                     TextDigest("pw1") + "', 0, 0), ('salted', '" + SaltedTextDigest("pw2", "salted") + "', 0, 1)");
    WebReportsUser user;
    EXPECT_FALSE(Gate("Username=plain&Password=wrong", "", user));
    EXPECT_NE(client_.Output().find("Invalid username or password."), std::string::npos);
    // A wrong password must leave the stored digest as it was; only a successful login may replace
    // it.
    EXPECT_EQ(fixture_.QueryText("select PasswordHash from USERS where Username = 'plain'"), TextDigest("pw1"));

    EXPECT_TRUE(Gate("Username=PLAIN&Password=pw1&page=x", "", user));
    // The user keeps the name as typed, although the row found for it is spelled 'plain'.
    EXPECT_EQ(user.GetName(), "PLAIN");
    // The password must be gone from the parameters after the login, so that pages which pass
    // parameters on cannot repeat it.
    EXPECT_FALSE(parameters_.HasParameter("Password"));
    EXPECT_TRUE(IsArgon2idHash(fixture_.QueryText("select PasswordHash from USERS where Username = 'plain'")));
    // The row started with Salted 0; the flag has to change together with the hash.
    EXPECT_EQ(fixture_.QueryText("select Salted from USERS where Username = 'plain'"), "1");
    WebReportsUser again;
    EXPECT_TRUE(Gate("Username=plain&Password=pw1", "", again));  // the new hash works

    WebReportsUser salted;
    EXPECT_TRUE(Gate("Username=Salted&Password=pw2", "", salted));  // salted with the name in lower case
    EXPECT_TRUE(IsArgon2idHash(fixture_.QueryText("select PasswordHash from USERS where Username = 'salted'")));
}

// Follows one session from its login through its return to its logout, using the same cookie text
// throughout.
TEST_F(LoginGateTest, SessionsLiveInCookiesAndTheDatabase) {
    WebReportsUser user;
    ASSERT_TRUE(CreateWebReportsUser(context_, "ann", "secret-1", false));
    EXPECT_EQ(fixture_.QueryText("select count(*) from USER_DEFAULT_MISC where Username = 'ann'"), "4");
    ASSERT_TRUE(Gate("Username=ann&Password=secret-1", "", user));
    const std::string token = ResponseCookie(kLoginSessionCookie);
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(user.GetStoreKey(), token);
    const std::string cookie = std::string(kLoginUserCookie) + "=ann; " + kLoginSessionCookie + "=" + token;

    WebReportsUser returning;
    EXPECT_TRUE(Gate("page=CreateNewReport", cookie, returning));
    EXPECT_EQ(returning.GetName(), "ann");
    // The name is right but the token is a new one that no login has stored, so the name cookie
    // alone proves nothing.
    WebReportsUser forged;
    EXPECT_FALSE(Gate("page=CreateNewReport",
                      std::string(kLoginUserCookie) + "=ann; " + kLoginSessionCookie + "=" + NewSessionToken(),
                      forged));
    // A valid token counts only together with the name it was issued for.
    WebReportsUser otherName;
    EXPECT_FALSE(Gate("", std::string(kLoginUserCookie) + "=bob; " + kLoginSessionCookie + "=" + token, otherName));

    WebReportsUser leaving;
    // A logout request returns false too, and the response expires the browser's cookie.
    EXPECT_FALSE(Gate("LogoutRequest=1", cookie, leaving));
    EXPECT_NE(cookies_.SetCookieHeaders().find(std::string(kLoginSessionCookie) + "=;Max-Age=0"), std::string::npos);
    // Sending the old cookie again must fail: the logout ends the session on the server, not just
    // in the browser.
    WebReportsUser afterwards;
    EXPECT_FALSE(Gate("page=CreateNewReport", cookie, afterwards));
    WebReportsUser notLoggingOut;
    EXPECT_FALSE(Gate("LogoutRequest=0", cookie, notLoggingOut));  // "0" is no logout; the session is gone anyway
}

TEST_F(LoginGateTest, ExpiredSessionsArePurgedAtLogin) {
    ASSERT_TRUE(CreateWebReportsUser(context_, "ann", "secret-1", false));
    // This row is already expired when ann logs in; the login itself has to remove it.
    fixture_.Execute("insert into SESSION(Username, ExpirationTime, SessionToken) values ('ann', 5, 'old')");
    WebReportsUser user;
    ASSERT_TRUE(Gate("Username=ann&Password=secret-1", "", user));
    EXPECT_EQ(fixture_.QueryText("select count(*) from SESSION where SessionToken = 'old'"), "0");
}

TEST_F(LoginGateTest, SavedReportCodesStandForTheirLogin) {
    URLParameters stored;
    stored.ParseQueryString("page=CreateNewReport&Username=ann");
    URLParameters code = stored;
    // Replaces the parameters in place with a single code that stands for them, hence the count of
    // 1 below.
    MakeSavedReportCode(code, context_);
    EXPECT_EQ(code.Count(), 1u);
    WebReportsUser user;
    // The request has no password and no cookie: the name comes from the stored parameters. The
    // extra "other" is dropped, so a caller cannot add to what was saved.
    EXPECT_TRUE(Gate("SavedReportCode=" + code.GetValue("SavedReportCode") + "&other=1", "", user));
    EXPECT_EQ(user.GetName(), "ann");
    EXPECT_FALSE(parameters_.HasParameter("other"));
    WebReportsUser unknown;
    // A number that was never given out and a text that is no number are both refused.
    EXPECT_FALSE(Gate("SavedReportCode=12345", "", unknown));
    EXPECT_FALSE(Gate("SavedReportCode=x", "", unknown));
}

TEST_F(LoginGateTest, SOAPRequestsGetFaults) {
    WebReportsUser user;
    // An empty soapExpr still marks the request as SOAP, and the %20 of soapError must arrive in
    // the fault as a space.
    EXPECT_FALSE(Gate("Username=&soapExpr=&soapError=bad%20envelope", "", user));
    EXPECT_NE(client_.Output().find("<faultcode>env:Client</faultcode><faultstring>bad envelope"), std::string::npos);
    EXPECT_FALSE(Gate("Username=x&Password=y&soapExpr=1", "", user));
    EXPECT_NE(client_.Output().find("Login failed."), std::string::npos);
    EXPECT_FALSE(Gate("page=WSDL", "", user));
    EXPECT_NE(client_.Output().find("env:Fault"), std::string::npos);
}

TEST_F(LoginGateTest, FirstUserOnlyFromTheLocalHost) {
    WebReportsUser user;
    // The name is allowed and the passwords match and are long enough, so the remote address is
    // the only ground for refusal.
    EXPECT_FALSE(Gate("NewUserUsername=root&NewUserPassword=secret-1&NewUserPassword2=secret-1", "", user));
    EXPECT_NE(client_.Output().find("Please open Web Reports from the local host"), std::string::npos);
    EXPECT_EQ(fixture_.QueryText("select count(*) from USERS"), "0");
}

TEST_F(LoginGateTest, NewUserChecks) {
    // The name is blank here as well, which fixes the order: differing passwords are reported
    // before a blank name, and in the next check a blank name before a password that is too short.
    EXPECT_EQ(ValidateNewUser("", "a", "b"), "Unable to create user because passwords do not match.");
    EXPECT_EQ(ValidateNewUser("", "x", "x"),
              "Insufficient information to create new user, username and password cannot be blank.");
    // 128 characters is the first length refused and 127 the last one accepted.
    EXPECT_EQ(ValidateNewUser(std::string(128, 'a'), "secret1", "secret1"),
              "Username is too long.  It must be shorter than 128 characters.");
    EXPECT_EQ(ValidateNewUser(std::string(127, 'a'), "secret1", "secret1"), "");
    EXPECT_EQ(ValidateNewUser("a b", "secret1", "secret1"),
              "Usernames can only contain alphanumeric characters and '_'.");
    // A hyphen is accepted as well as an underscore.
    EXPECT_EQ(ValidateNewUser("a-b_9", "secret1", "secret1"), "");
    EXPECT_EQ(ValidateNewUser("ann", "12345", "12345"),
              "Unable to create new user \"ann\" because the password does not meet the following requirement: "
              "Password must be between 6 and 255 characters.");
    // One character above the longest password allowed, as the five characters of "12345" are one
    // below the shortest.
    EXPECT_FALSE(PasswordMeetsRule(std::string(256, 'x')));
}

}  // namespace
