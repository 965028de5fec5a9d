#include "WebReports/Web/Login/LoginGate.h"

#include <gtest/gtest.h>

#include <cctype>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Base/Text/TextDigests.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/PasswordHashes/PasswordHashes.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Login/FirstUserSetupCode.h"
#include "WebReports/Web/Login/KnownLoginPlaces.h"
#include "WebReports/Web/Login/LoginBrowserTokens.h"
#include "WebReports/Web/Login/LoginPages.h"
#include "WebReports/Web/Login/PasswordCheckPool.h"
#include "WebReports/Web/Login/VerifiedLogins.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

class LoginGateTest : public ReportingDatabaseTest {
protected:
    void SetUp() override { CreateWebReportsSettingsKeys("localhost"); }
    // A request's gate with the given form text (posted unless said) and
    // cookie header, from a client that is not local unless said.
    bool Gate(const std::string& query, const std::string& cookieHeader, WebReportsUser& user, bool posted = true,
              std::uint32_t address = 0x0a000001u, bool foreign = false) {
        parameters_.Clear();
        parameters_.ParseQueryString(query);
        cookies_ = CookieJar();
        cookies_.ParseCookieHeader(cookieHeader);
        client_.Clear();
        WebReportsHTML writer(client_);
        LoginRequest request;
        request.clientAddress = address;
        request.posted = posted;
        request.foreignFormSource = foreign;
        TakePostedFormToken(parameters_, posted, context_);  // as the router does
        return LoginGate(writer, parameters_, cookies_, context_, user, request);
    }
    std::string ResponseCookie(const char* name) {
        for (const Cookie& cookie : cookies_.GetResponseCookies()) {
            if (cookie.GetName() == name) return cookie.GetValue();
        }
        return "";
    }

    TemporaryInstallationRoot root_;
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, &database_};
    URLParameters parameters_;
    CookieJar cookies_;
    MemoryClientWriter client_;
};

TEST_F(LoginGateTest, OldHashesAreReplacedAtLogin) {
    fixture_.Execute("insert into USERS(Username, PasswordHash, IsAdmin, Salted) values ('plain', '" +
                     TextDigest("pw1") + "', 0, 0), ('salted', '" + SaltedTextDigest("pw2", "salted") + "', 0, 1)");
    WebReportsUser user;
    EXPECT_FALSE(Gate("Username=plain&Password=wrong", "", user));
    EXPECT_NE(client_.Output().find("Invalid username or password."), std::string::npos);
    EXPECT_EQ(fixture_.QueryText("select PasswordHash from USERS where Username = 'plain'"), TextDigest("pw1"));

    EXPECT_TRUE(Gate("Username=PLAIN&Password=pw1&page=x", "", user));
    EXPECT_EQ(user.GetName(), "PLAIN");
    EXPECT_FALSE(parameters_.HasParameter("Password"));
    EXPECT_TRUE(IsArgon2idHash(fixture_.QueryText("select PasswordHash from USERS where Username = 'plain'")));
    EXPECT_EQ(fixture_.QueryText("select Salted from USERS where Username = 'plain'"), "1");
    WebReportsUser again;
    EXPECT_TRUE(Gate("Username=plain&Password=pw1", "", again));  // the new hash works

    WebReportsUser salted;
    EXPECT_TRUE(Gate("Username=Salted&Password=pw2", "", salted));  // salted with the name in lower case
    EXPECT_TRUE(IsArgon2idHash(fixture_.QueryText("select PasswordHash from USERS where Username = 'salted'")));
}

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
    WebReportsUser forged;
    EXPECT_FALSE(Gate("page=CreateNewReport",
                      std::string(kLoginUserCookie) + "=ann; " + kLoginSessionCookie + "=" + NewSessionToken(),
                      forged));
    WebReportsUser otherName;
    EXPECT_FALSE(Gate("", std::string(kLoginUserCookie) + "=bob; " + kLoginSessionCookie + "=" + token, otherName));

    // A link cannot log a user out: the request goes on as a logged-in one.
    WebReportsUser linked;
    EXPECT_TRUE(Gate("LogoutRequest=1", cookie, linked, false));
    EXPECT_EQ(linked.GetName(), "ann");
    WebReportsUser leaving;
    EXPECT_FALSE(Gate("LogoutRequest=1", cookie, leaving));
    EXPECT_NE(cookies_.SetCookieHeaders().find(std::string(kLoginSessionCookie) + "=;Max-Age=0"), std::string::npos);
    WebReportsUser afterwards;
    EXPECT_FALSE(Gate("page=CreateNewReport", cookie, afterwards));
    WebReportsUser notLoggingOut;
    EXPECT_FALSE(Gate("LogoutRequest=0", cookie, notLoggingOut));  // "0" is no logout; the session is gone anyway
}

TEST_F(LoginGateTest, ExpiredSessionsArePurgedAtLogin) {
    ASSERT_TRUE(CreateWebReportsUser(context_, "ann", "secret-1", false));
    fixture_.Execute("insert into SESSION(Username, ExpirationTime, SessionToken) values ('ann', 5, 'old')");
    WebReportsUser user;
    ASSERT_TRUE(Gate("Username=ann&Password=secret-1", "", user));
    EXPECT_EQ(fixture_.QueryText("select count(*) from SESSION where SessionToken = 'old'"), "0");
}

TEST_F(LoginGateTest, SavedReportCodesStandForTheirLogin) {
    ASSERT_TRUE(CreateWebReportsUser(context_, "ann", "secret-1", false));
    URLParameters stored;
    stored.ParseQueryString("page=CreateNewReport&Username=ann");
    URLParameters code = stored;
    MakeSavedReportCode(code, context_);
    EXPECT_EQ(code.Count(), 1u);
    const std::string number = code.GetValue("SavedReportCode");
    EXPECT_EQ(fixture_.QueryText("select Username from MAGIC_LOGINS"), "ann");
    WebReportsUser user;
    EXPECT_TRUE(Gate("SavedReportCode=" + number + "&other=1&Username=root", "", user));
    EXPECT_EQ(user.GetName(), "ann") << "the code's user, whatever the request names";
    EXPECT_FALSE(parameters_.HasParameter("other"));
    WebReportsUser unknown;
    EXPECT_FALSE(Gate("SavedReportCode=12345", "", unknown));
    EXPECT_FALSE(Gate("SavedReportCode=x", "", unknown));

    // A code whose parameters were changed to name another user still
    // stands for the user it was made for.
    fixture_.Execute("update MAGIC_LOGINS set Parameters = 'page=CreateNewReport&Username=root'");
    WebReportsUser bound;
    EXPECT_TRUE(Gate("SavedReportCode=" + number, "", bound));
    EXPECT_EQ(bound.GetName(), "ann");
    // A code of a user that no longer exists, or one revoked, opens nothing.
    fixture_.Execute("delete from USERS where Username = 'ann'");
    WebReportsUser gone;
    EXPECT_FALSE(Gate("SavedReportCode=" + number, "", gone));
    EXPECT_EQ(gone.GetName(), "");
    RevokeSavedReportCodes(context_, "ann");
    EXPECT_EQ(fixture_.QueryText("select count(*) from MAGIC_LOGINS"), "0");
}

TEST_F(LoginGateTest, SOAPRequestsGetFaults) {
    WebReportsUser user;
    EXPECT_FALSE(Gate("Username=&soapExpr=&soapError=bad%20envelope", "", user));
    EXPECT_NE(client_.Output().find("<faultcode>env:Client</faultcode><faultstring>bad envelope"), std::string::npos);
    EXPECT_FALSE(Gate("Username=x&Password=y&soapExpr=1", "", user));
    EXPECT_NE(client_.Output().find("Login failed."), std::string::npos);
    EXPECT_FALSE(Gate("page=WSDL", "", user));
    EXPECT_NE(client_.Output().find("env:Fault"), std::string::npos);
}

// Credentials in an address are refused before they are checked.
TEST_F(LoginGateTest, CredentialsOnlyInPostedForms) {
    ASSERT_TRUE(CreateWebReportsUser(context_, "ann", "secret-1", false));
    for (const char* query : {"Username=ann&Password=secret-1", "Password=secret-1", "Username=ann"}) {
        WebReportsUser user;
        EXPECT_FALSE(Gate(query, "", user, false)) << query;
        EXPECT_NE(client_.Output().find("Credentials are accepted only in a posted login form."), std::string::npos);
        EXPECT_EQ(ResponseCookie(kLoginSessionCookie), "");
    }
    EXPECT_EQ(fixture_.QueryText("select count(*) from SESSION"), "0");
    WebReportsUser user;
    EXPECT_TRUE(Gate("Username=ann&Password=secret-1", "", user));
}

// A login form posted by a page of another site is not taken: no page
// elsewhere logs the browser into an account of its choosing.
TEST_F(LoginGateTest, ALoginFormFromAnotherSiteIsNotTaken) {
    ASSERT_TRUE(CreateWebReportsUser(context_, "eve", "secret-9", false));
    WebReportsUser user;
    EXPECT_FALSE(Gate("Username=eve&Password=secret-9", "", user, true, 0x0a000001u, true));
    EXPECT_NE(client_.Output().find("Log in from the login page of this server."), std::string::npos)
        << client_.Output();
    EXPECT_EQ(ResponseCookie(kLoginSessionCookie), "");
    EXPECT_EQ(fixture_.QueryText("select count(*) from SESSION"), "0");
    EXPECT_TRUE(Gate("Username=eve&Password=secret-9", "", user, true, 0x0a000001u, false));

    struct Case {
        const char* source;
        const char* host;
        bool foreign;
    };
    for (const Case& c :
         {Case{"", "reports.example.net", false}, Case{"http://reports.example.net", "reports.example.net", false},
          Case{"HTTP://Reports.Example.NET:80", "reports.example.net", false},
          Case{"http://reports.example.net", "reports.example.net:80", false},
          Case{"https://reports.example.net", "reports.example.net:443", false},
          Case{"http://127.0.0.1:52380/webreports?page=Main", "127.0.0.1:52380", false},
          Case{"http://127.0.0.1:52381", "127.0.0.1:52380", true},
          Case{"https://reports.example.net:80", "reports.example.net", true},
          Case{"http://evil.example", "reports.example.net", true},
          Case{"http://reports.example.net.evil.example", "reports.example.net", true},
          Case{"null", "reports.example.net", true}, Case{"reports.example.net", "reports.example.net", true}})
        EXPECT_EQ(IsForeignFormSource(c.source, c.host), c.foreign) << c.source << " for " << c.host;
}

// Failures of a name from an address are answered without a check once they
// pass the free ones, also with the right password and as a SOAP fault;
// the same name from an address without failures is checked.
TEST_F(LoginGateTest, RepeatedFailuresAreThrottled) {
    ASSERT_TRUE(CreateWebReportsUser(context_, "bob", "secret-2", false));
    WebReportsUser user;
    const std::uint32_t address = 0x0a0000f1u;
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_FALSE(Gate("Username=bob&Password=wrong", "", user, true, address));
        EXPECT_NE(client_.Output().find("Invalid username or password."), std::string::npos);
    }
    EXPECT_FALSE(Gate("Username=bob&Password=secret-2", "", user, true, address));
    EXPECT_EQ(client_.Output().rfind("HTTP/1.0 429 Too Many Requests\r\n", 0), 0u);
    EXPECT_NE(client_.Output().find("Too many failed logins."), std::string::npos);
    EXPECT_FALSE(Gate("Username=bob&Password=secret-2&soapExpr=1", "", user, true, address));
    EXPECT_NE(client_.Output().find("Too many failed logins."), std::string::npos);
    EXPECT_TRUE(Gate("Username=bob&Password=secret-2", "", user, true, address + 1));
    // Other names from other addresses are checked as before.
    ASSERT_TRUE(CreateWebReportsUser(context_, "cyd", "secret-3", false));
    EXPECT_TRUE(Gate("Username=cyd&Password=secret-3", "", user, true, address + 3));
}

// Where a user logged in from is kept in the reporting database: the
// address, and the browser by the digest of its cookie, never the cookie.
// While guesses from new addresses hold the name in its backoff, the user
// logs in from there; a new address, a cookie no login gave out and one of
// another user's are refused unchecked. The places are read from the
// database at every attempt, so a server started afresh, or another one on
// the same database, knows them. A login moves only its own name's places
// to the browser's new cookie.
TEST_F(LoginGateTest, PlacesOfLoginsAreKeptInTheDatabase) {
    ASSERT_TRUE(CreateWebReportsUser(context_, "eli", "secret-8", false));
    ASSERT_TRUE(CreateWebReportsUser(context_, "fay", "secret-9", false));
    WebReportsUser user;
    const std::uint32_t home = 0x0a000101u;
    ASSERT_TRUE(Gate("Username=eli&Password=secret-8", "", user, true, home));
    const std::string browser = ResponseCookie(kLoginBrowserCookie);
    ASSERT_EQ(browser.size(), 64u);
    EXPECT_EQ(fixture_.QueryText("select string_agg(Kind || ' ' || Place, ',' order by Kind) from LOGIN_PLACES "
                                 "where Username = 'eli'"),
              "address 10.0.1.1,browser " + LoginBrowserDigest(browser));
    ASSERT_TRUE(Gate("Username=fay&Password=secret-9", "", user, true, 0x0a000102u));
    const std::string browserOfFay = ResponseCookie(kLoginBrowserCookie);
    const std::string cookie = std::string(kLoginBrowserCookie) + "=";

    for (std::uint32_t guess = 0; guess < 10; ++guess)
        EXPECT_FALSE(Gate("Username=eli&Password=guess", "", user, true, 0x0a000200u + guess));
    for (const std::string& cookies : {std::string(), cookie + std::string(64, 'a'), cookie + browserOfFay}) {
        EXPECT_FALSE(Gate("Username=eli&Password=secret-8", cookies, user, true, 0x0a000300u)) << cookies;
        EXPECT_EQ(client_.Output().rfind("HTTP/1.0 429 Too Many Requests\r\n", 0), 0u) << cookies;
    }
    EXPECT_TRUE(Gate("Username=eli&Password=secret-8", "", user, true, home));
    EXPECT_TRUE(Gate("Username=eli&Password=secret-8", cookie + browser, user, true, 0x0a000301u));
    // A new cookie at each login; the browser's places are the new one's.
    const std::string renewed = ResponseCookie(kLoginBrowserCookie);
    EXPECT_NE(renewed, browser);
    EXPECT_FALSE(FindLoginPlaceOfName(database_, "eli", 0x0a000302u, browser, CurrentTimeInSeconds()).browserKnown)
        << "the old cookie names no browser";
    EXPECT_TRUE(Gate("Username=eli&Password=secret-8", cookie + renewed, user, true, 0x0a000302u));
    const std::string latest = ResponseCookie(kLoginBrowserCookie);
    // A cookie planted in a browser before its user logs in (one of the
    // planter's own logins) never becomes the user's: the login gives a new
    // one, and the planted one names no browser of the user's.
    ASSERT_TRUE(Gate("Username=fay&Password=secret-9", cookie + browserOfFay, user, true, 0x0a000102u));
    const std::string planted = ResponseCookie(kLoginBrowserCookie);
    EXPECT_TRUE(Gate("Username=eli&Password=secret-8", cookie + planted, user, true, home));
    EXPECT_NE(ResponseCookie(kLoginBrowserCookie), planted);
    EXPECT_FALSE(FindLoginPlaceOfName(database_, "eli", 0x0a000303u, planted, CurrentTimeInSeconds()).browserKnown);
    // Home, the two new addresses of the browser, the browser, the one of
    // the login from home without a cookie and the one given for the
    // planted cookie.
    EXPECT_EQ(fixture_.QueryText("select count(*) from LOGIN_PLACES where Username = 'eli'"), "6");
    // A login under another name with the user's cookie (one taken from the
    // user's browser) moves none of the user's places: the cookie it is
    // given names no browser of the user's, and the user's own still does.
    ASSERT_TRUE(Gate("Username=fay&Password=secret-9", cookie + latest, user, true, 0x0a000103u));
    const std::string taken = ResponseCookie(kLoginBrowserCookie);
    EXPECT_FALSE(FindLoginPlaceOfName(database_, "eli", 0x0a000304u, taken, CurrentTimeInSeconds()).browserKnown);
    EXPECT_TRUE(FindLoginPlaceOfName(database_, "fay", 0x0a000304u, taken, CurrentTimeInSeconds()).browserKnown);

    const std::int64_t now = CurrentTimeInSeconds();
    const LoginPlaceOfName known = FindLoginPlaceOfName(database_, "ELI", home, latest, now);
    EXPECT_TRUE(known.addressKnown && known.browserKnown);
    const LoginPlaceOfName ofFay = FindLoginPlaceOfName(database_, "fay", home, latest, now);
    EXPECT_FALSE(ofFay.addressKnown || ofFay.browserKnown);
    EXPECT_FALSE(FindLoginPlaceOfName(database_, "eli", home, latest, now + 31 * 86400).addressKnown)
        << "forgotten 30 days after the last login";
    fixture_.Execute("delete from LOGIN_PLACES where Username = 'eli'");
    EXPECT_FALSE(FindLoginPlaceOfName(database_, "eli", home, latest, now).addressKnown);
}

// Credentials that a SOAP client sends again with every request are checked
// against their hash once: the repeats match the record of the check and go
// on in its session. A wrong password is checked and counted as before and
// leaves the record alone; a password changed here or in the database, and
// a removed user, are refused at once. Form logins are checked every time.
TEST_F(LoginGateTest, RepeatedCredentialsAreCheckedOnceUntilThePasswordChanges) {
    ASSERT_TRUE(CreateWebReportsUser(context_, "dee", "secret-4", false));
    PasswordCheckPool& pool = PasswordCheckPool::Instance();
    const std::string soap = "soapExpr=1&Username=dee&Password=";
    WebReportsUser user;
    const std::uint64_t before = pool.GetSlotsTaken();
    ASSERT_TRUE(Gate(soap + "secret-4", "", user));
    EXPECT_EQ(pool.GetSlotsTaken(), before + 1);
    for (int repeat = 0; repeat < 3; ++repeat) EXPECT_TRUE(Gate(soap + "secret-4", "", user));
    EXPECT_EQ(pool.GetSlotsTaken(), before + 1) << "the repeats computed no hash";
    EXPECT_EQ(fixture_.QueryText("select count(*) from SESSION where Username = 'dee'"), "1");
    const std::string session = ResponseCookie(kLoginSessionCookie);
    EXPECT_EQ(user.GetStoreKey(), session);
    // The session ended (a logout): the next request opens a new one.
    fixture_.Execute("delete from SESSION where Username = 'dee'");
    EXPECT_TRUE(Gate(soap + "secret-4", "", user));
    EXPECT_TRUE(Gate(soap + "secret-4", "", user));
    EXPECT_NE(ResponseCookie(kLoginSessionCookie), session);
    EXPECT_EQ(fixture_.QueryText("select count(*) from SESSION where Username = 'dee'"), "1");
    EXPECT_EQ(pool.GetSlotsTaken(), before + 1);
    EXPECT_TRUE(Gate("Username=dee&Password=secret-4", "", user));
    EXPECT_TRUE(Gate("Username=dee&Password=secret-4", "", user));
    EXPECT_EQ(pool.GetSlotsTaken(), before + 3) << "form logins are checked every time";

    // Wrong passwords from one address: each checked, then the address's
    // backoff refuses even the right one, as without the record.
    const std::uint32_t guesser = 0x0a0000e1u;
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_FALSE(Gate(soap + "secret-5", "", user, true, guesser));
        EXPECT_NE(client_.Output().find("Login failed."), std::string::npos);
    }
    EXPECT_EQ(pool.GetSlotsTaken(), before + 8);
    EXPECT_FALSE(Gate(soap + "secret-4", "", user, true, guesser));
    EXPECT_NE(client_.Output().find("Too many failed logins."), std::string::npos);
    EXPECT_TRUE(Gate(soap + "secret-4", "", user));
    EXPECT_EQ(pool.GetSlotsTaken(), before + 8) << "the wrong passwords left the record alone";

    ChangeUserPassword(context_, "dee", "secret-6");
    EXPECT_FALSE(Gate(soap + "secret-4", "", user));
    EXPECT_TRUE(Gate(soap + "secret-6", "", user));
    const std::uint64_t changed = pool.GetSlotsTaken();
    EXPECT_TRUE(Gate(soap + "secret-6", "", user));
    EXPECT_EQ(pool.GetSlotsTaken(), changed);

    // Changed behind this server's back (another server on the same
    // database), then removed.
    fixture_.Execute("update USERS set PasswordHash = '" + HashPassword("secret-7") + "' where Username = 'dee'");
    EXPECT_FALSE(Gate(soap + "secret-6", "", user));
    EXPECT_TRUE(Gate(soap + "secret-7", "", user));
    EXPECT_TRUE(Gate(soap + "secret-7", "", user));
    fixture_.Execute("delete from USERS where Username = 'dee'");
    EXPECT_FALSE(Gate(soap + "secret-7", "", user));
    EXPECT_NE(client_.Output().find("Login failed."), std::string::npos);
}

// A guesser at the user's own address: he gets the free failures of an
// address never seen and then waits its backoff, whatever the user's logins
// beside him. A SOAP client that sends back the login's cookies is given a
// cookie of its own and is known by it from then on (also once its record
// of verified credentials is gone), and by its session until then; so is a
// browser. What carries nothing but the name and the password from that
// address is the guesser's equal.
TEST_F(LoginGateTest, AGuesserAtTheUsersAddressKeepsNoClientOutThatKeepsItsCookie) {
    ASSERT_TRUE(CreateWebReportsUser(context_, "gil", "secret-10", false));
    ASSERT_TRUE(CreateWebReportsUser(context_, "hal", "secret-11", false));
    const std::uint32_t home = 0x0a000401u;
    const std::string soap = "soapExpr=1&Username=gil&Password=secret-10";
    WebReportsUser user;
    ASSERT_TRUE(Gate("Username=gil&Password=secret-10", "", user, true, home));
    std::string browser = std::string(kLoginBrowserCookie) + "=" + ResponseCookie(kLoginBrowserCookie);
    ASSERT_TRUE(Gate(soap, "", user, true, home));
    EXPECT_EQ(ResponseCookie(kLoginBrowserCookie), "") << "no cookie before the client shows it keeps them";
    const std::string session =
        std::string(kLoginUserCookie) + "=gil; " + kLoginSessionCookie + "=" + ResponseCookie(kLoginSessionCookie);
    ASSERT_TRUE(Gate(soap, session, user, true, home));
    const std::string client = std::string(kLoginBrowserCookie) + "=" + ResponseCookie(kLoginBrowserCookie);
    ASSERT_EQ(client.size(), std::string(kLoginBrowserCookie).size() + 65);
    ASSERT_TRUE(Gate(soap, session + "; " + client, user, true, home));
    EXPECT_EQ(ResponseCookie(kLoginBrowserCookie), "") << "kept while known; nothing written";

    // Wrong passwords at the user's home and at an address never seen,
    // until each is refused unchecked: as many checks at either.
    const auto checksUntilRefused = [&](const std::string& name, std::uint32_t address) {
        int checks = 0;
        for (int guess = 0; guess < 20; ++guess) {
            EXPECT_FALSE(
                Gate("Username=" + name + "&Password=guess-" + std::to_string(guess), "", user, true, address));
            if (client_.Output().find("Invalid username or password.") == std::string::npos) break;
            ++checks;
        }
        return checks;
    };
    EXPECT_EQ(checksUntilRefused("gil", home), 5);
    EXPECT_EQ(checksUntilRefused("hal", 0x0a000402u), 5);
    // The user's clients that keep their cookie log in; the guesser still
    // waits his backoff.
    VerifiedLogins::Instance().Forget("gil");
    // A client that has only the session of its first login yet is that
    // session's place.
    EXPECT_TRUE(Gate(soap, session, user, true, home));
    EXPECT_EQ(ResponseCookie(kLoginBrowserCookie).size(), 64u);
    for (int request = 0; request < 3; ++request) {
        EXPECT_TRUE(Gate(soap, session + "; " + client, user, true, home)) << request;
        EXPECT_TRUE(Gate("Username=gil&Password=secret-10", browser, user, true, home)) << request;
        browser.replace(browser.find('=') + 1, std::string::npos, ResponseCookie(kLoginBrowserCookie));
    }
    // (Once his backoff has passed, one more guess is checked, then the next
    // backoff, as anywhere.)
    Gate("Username=gil&Password=guess-x", "", user, true, home);
    EXPECT_FALSE(Gate("Username=gil&Password=guess-y", "", user, true, home));
    EXPECT_EQ(client_.Output().rfind("HTTP/1.0 429 Too Many Requests\r\n", 0), 0u);
    // Without a cookie, the right password from there waits with him.
    EXPECT_FALSE(Gate("Username=gil&Password=secret-10", "", user, true, home));
    EXPECT_EQ(client_.Output().rfind("HTTP/1.0 429 Too Many Requests\r\n", 0), 0u);
    EXPECT_FALSE(Gate(soap, "", user, true, home));
    EXPECT_NE(client_.Output().find("Too many failed logins."), std::string::npos);
}

// The first administrator needs a posted form with its token (and the
// cookie that carries it) and the set-up code; a local client only.
TEST_F(LoginGateTest, FirstAdministratorNeedsThePostedFormAndTheSetUpCode) {
    const std::string code = StartFirstUserSetupCode();
    const std::uint32_t local = 0x7f000001u;
    WebReportsUser user;
    EXPECT_FALSE(
        Gate("NewUserUsername=root&NewUserPassword=secret-1&NewUserPassword2=secret-1&SetupCode=" + code, "", user));
    EXPECT_NE(client_.Output().find("Please open Web Reports from the local host"), std::string::npos);

    // The first-user page hands out the token in the form and in a cookie.
    EXPECT_FALSE(Gate("", "", user, false, local));
    const std::string secret = ResponseCookie(kFirstUserFormCookie);
    ASSERT_EQ(secret.size(), 64u);
    const std::string token = MakeFormToken(secret);
    EXPECT_NE(client_.Output().find("name=\"FormToken\" value=\"" + token + "\""), std::string::npos);
    const std::string body = client_.Output().substr(client_.Output().find("\r\n\r\n"));
    EXPECT_EQ(body.find(secret), std::string::npos);  // only the cookie carries the secret
    const std::string cookie = std::string(kFirstUserFormCookie) + "=" + secret;
    const std::string form = "NewUserUsername=root&NewUserPassword=secret-1&NewUserPassword2=secret-1";
    struct Case {
        std::string query;
        std::string cookie;
        bool posted;
        const char* refusal;
    };
    const Case refused[] = {
        {form + "&SetupCode=" + code + "&FormToken=" + token, cookie, false, "only by the posted form"},
        {form + "&SetupCode=" + code, cookie, true, "The form has expired."},
        {form + "&SetupCode=" + code + "&FormToken=" + token, "", true, "The form has expired."},
        {form + "&SetupCode=" + code + "&FormToken=" + std::string(64, 'a'), cookie, true, "The form has expired."},
        {form + "&SetupCode=" + code + "&FormToken=" + secret, cookie, true, "The form has expired."},
        {form + "&FormToken=" + token, cookie, true, "The set-up code is not correct."},
        {form + "&SetupCode=0000-0000-0000-0000&FormToken=" + token, cookie, true, "The set-up code is not correct."},
    };
    for (const Case& attempt : refused) {
        EXPECT_FALSE(Gate(attempt.query, attempt.cookie, user, attempt.posted, local)) << attempt.query;
        EXPECT_NE(client_.Output().find(attempt.refusal), std::string::npos) << attempt.query;
        EXPECT_EQ(fixture_.QueryText("select count(*) from USERS"), "0");
    }
    // The code is taken in any case, with or without its dashes.
    std::string typed = code;
    std::erase(typed, '-');
    for (char& c : typed) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(Gate(form + "&SetupCode=" + typed + "&FormToken=" + token, cookie, user, true, local));
    EXPECT_EQ(fixture_.QueryText("select count(*) from USERS"), "1");
    EXPECT_EQ(ResponseCookie(kLoginUserCookie), "root");
    // The code was for one administrator only.
    EXPECT_FALSE(MatchesFirstUserSetupCode(code));
}

}  // namespace
