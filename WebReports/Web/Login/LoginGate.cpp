#include "WebReports/Web/Login/LoginGate.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "Database/Interface/ODBCTransaction.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/PasswordHashes/PasswordHashes.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Login/KnownLoginPlaces.h"
#include "WebReports/Web/Login/LoginAttemptLimits.h"
#include "WebReports/Web/Login/LoginBrowserTokens.h"
#include "WebReports/Web/Login/LoginPages.h"
#include "WebReports/Web/Login/PasswordCheckFlights.h"
#include "WebReports/Web/Login/PasswordCheckPool.h"
#include "WebReports/Web/Login/VerifiedLogins.h"

namespace {

std::atomic<WSDLWriter> installedWSDLWriter{nullptr};
std::atomic<SOAPFaultWriter> installedFaultWriter{nullptr};
std::atomic<LocalArchivePage> installedArchivePage{nullptr};

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

void WriteDefaultSOAPFault(WebReportsHTML& writer, std::string_view code, std::string_view text) {
    writer.WriteHTTPHead("text/xml", "");
    writer.WriteDocument(
        "<?xml version=\"1.0\"?>\n<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<env:Body><env:Fault><faultcode>" +
        writer.EscapeAttribute(code) + "</faultcode><faultstring>" + writer.EscapeAttribute(text) +
        "</faultstring></env:Fault></env:Body></env:Envelope>\n");
}

}  // namespace

void SetWSDLWriter(WSDLWriter writer) { installedWSDLWriter = writer; }
void SetSOAPFaultWriter(SOAPFaultWriter writer) { installedFaultWriter = writer; }
void SetLocalArchivePage(LocalArchivePage page) { installedArchivePage = page; }

void WriteSOAPFault(WebReportsHTML& writer, std::string_view code, std::string_view text) {
    const SOAPFaultWriter fault = installedFaultWriter.load();
    if (fault != nullptr)
        fault(writer, code, text);
    else
        WriteDefaultSOAPFault(writer, code, text);
}

bool IsLocalAddress(std::uint32_t clientAddress) {
    if (clientAddress == 0x7f000001u) return true;
    char hostName[256] = {};
    if (gethostname(hostName, sizeof hostName - 1) != 0) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &found) != 0) return false;
    bool local = false;
    for (const addrinfo* entry = found; entry != nullptr && !local; entry = entry->ai_next) {
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        local = ntohl(address->sin_addr.s_addr) == clientAddress;
    }
    freeaddrinfo(found);
    return local;
}

bool IsArchiveFileToPDFRequest(const URLParameters& parameters) {
    try {
        return parameters.GetValueOrEmpty("page") == "ArchiveFile" && parameters.GetBoolOrDefault("ToPDF", false);
    } catch (const MoreThanOneURLValue&) {
        return false;
    }
}

bool GetSavedReportCode(const URLParameters& parameters, std::int64_t& code) {
    if (!parameters.HasParameter("SavedReportCode")) return false;
    try {
        const std::string& value = parameters.GetValue("SavedReportCode");
        if (value.empty()) return false;
        code = ParseInt64Numeral(ConstData(value));
        return true;
    } catch (...) {
        return false;
    }
}

bool ApplySavedReportCode(URLParameters& parameters, WebReportsDataContext& context, std::string& userName) {
    std::int64_t code = 0;
    if (!GetSavedReportCode(parameters, code)) return false;
    URLParameters stored;
    std::string owner;
    WebReportsODBCDatabase& database = context.GetReportingDatabase();
    if (!database.GetMagicLogin(code, stored, owner)) return false;
    // A code of older servers names its user only in its parameters.
    if (owner.empty()) owner = stored.GetValueOrEmpty("Username");
    if (owner.empty() || !database.GetExistsUser(owner)) return false;
    stored.SetHost(parameters.GetHost());
    parameters = stored;
    userName = owner;
    return true;
}

void MakeSavedReportCode(URLParameters& parameters, WebReportsDataContext& context) {
    const std::int64_t code =
        context.GetReportingDatabase().CreateMagicLogin(parameters, parameters.GetValueOrEmpty("Username"));
    parameters.Clear();
    parameters.AddValue("SavedReportCode", std::to_string(code));
}

void RevokeSavedReportCodes(WebReportsDataContext& context, const std::string& name) {
    context.GetReportingDatabase().DeleteMagicLoginsOfUser(name);
}

void PurgeExpiredSessions(WebReportsDataContext& context) {
    std::vector<std::string> tokens;
    context.GetReportingDatabase().PurgeExpiredSessions(tokens);
    if (!tokens.empty()) context.GetGlobalState().EndLogins(tokens);
}

void EndUserSessions(WebReportsDataContext& context, const std::string& name) {
    // A password change or a removal: the next login checks the hash again.
    VerifiedLogins::Instance().Forget(name);
    std::vector<std::string> tokens;
    context.GetReportingDatabase().DeleteUserSessions(name, tokens);
    if (!tokens.empty()) context.GetGlobalState().EndLogins(tokens);
}

std::string CreateLoginSession(WebReportsDataContext& context, const std::string& name) {
    const std::string token = NewSessionToken();
    context.GetReportingDatabase().CreateSession(name, CurrentTimeInSeconds() + kLoginSessionSeconds, token);
    return token;
}

namespace {

// The hash a login of a name that does not exist is checked against: made
// once, of a random password, with the parameters of every new hash.
const std::string& UnknownUserHash() {
    static const std::string hash = HashPassword(NewSessionToken());
    return hash;
}

StoredPasswordMatch CheckPasswordOf(const std::optional<StoredPassword>& stored, const std::string& name,
                                    const std::string& password) {
    if (!stored) {
        CheckStoredPassword(UnknownUserHash(), true, Lower(name), password);
        return StoredPasswordMatch::None;
    }
    // An older salted hash used the name in lower case (accounts made here) or
    // as typed when it was last set (accounts whose hash was upgraded).
    StoredPasswordMatch match = CheckStoredPassword(stored->hash, stored->salted, Lower(name), password);
    if (match == StoredPasswordMatch::None && stored->salted && !IsArgon2idHash(stored->hash))
        match = CheckStoredPassword(stored->hash, true, name, password);
    return match;
}

}  // namespace

namespace {

// The rank of an attempt in the password-check pool: a place that logged in
// as the user first, then an address without failures.
PasswordCheckPool::Claimant ClaimantOf(const LoginAttemptLimits::Place& place,
                                       const LoginAttemptLimits::Admission& admission) {
    return {place.address, static_cast<unsigned>(admission.standing)};
}

}  // namespace

namespace {

// Ends a renewal of the record's entry that this request was given, however
// the request goes on (a new entry replaces the flag anyway).
class VerifiedLoginRenewal {
public:
    VerifiedLoginRenewal(VerifiedLogins& record, const std::string& name, bool renewing)
        : record_(record), name_(name), renewing_(renewing) {}
    ~VerifiedLoginRenewal() {
        if (renewing_) record_.EndRenewal(name_);
    }
    VerifiedLoginRenewal(const VerifiedLoginRenewal&) = delete;
    VerifiedLoginRenewal& operator=(const VerifiedLoginRenewal&) = delete;

private:
    VerifiedLogins& record_;
    const std::string& name_;
    const bool renewing_;
};

}  // namespace

namespace {

// The request carries the login cookies of a valid session of the name: the
// client keeps the cookies a login gives it (its session is its own).
bool CarriesSessionOf(const CookieJar& cookies, WebReportsODBCDatabase& database, const std::string& name) {
    const std::string cookieName = cookies.GetCookie(kLoginUserCookie).GetValue();
    const std::string token = cookies.GetCookie(kLoginSessionCookie).GetValue();
    return !token.empty() && LoginNameKey(cookieName) == LoginNameKey(name) &&
           database.IsSessionValid(cookieName, token);
}

// A check of the password within the attempt limits: admitted (reserved in
// the place's counts), run in a slot of the pool, and its outcome settled
// there, before any request that shares it learns it. Nothing when the
// limits did not admit it.
std::optional<StoredPasswordMatch> CheckWithinLimits(const LoginAttemptLimits::Place& place,
                                                     const std::optional<StoredPassword>& stored,
                                                     const std::string& name, const std::string& password) {
    using Clock = LoginAttemptLimits::Clock;
    LoginAttemptLimits& limits = LoginAttemptLimits::Instance();
    const LoginAttemptLimits::Admission admission = limits.Admit(place, name, Clock::now());
    if (!admission.admitted) return std::nullopt;
    StoredPasswordMatch match = StoredPasswordMatch::None;
    try {
        match = PasswordCheckPool::Instance().Run(ClaimantOf(place, admission),
                                                  [&] { return CheckPasswordOf(stored, name, password); });
    } catch (...) {
        // No slot (or no check at all): nothing was learnt, nothing counts.
        limits.RecordBusy(place, name, admission);
        throw;
    }
    if (match == StoredPasswordMatch::None)
        limits.RecordFailure(place, name, admission, Clock::now());
    else
        limits.RecordSuccess(place, name, admission);
    return match;
}

}  // namespace

LoginResult LoginUser(URLParameters& parameters, CookieJar& cookies, WebReportsDataContext& context,
                      WebReportsUser& user, const std::string& name, const std::string& password,
                      std::uint32_t clientAddress) {
    using Clock = LoginAttemptLimits::Clock;
    // The address's logins at once rank behind those of addresses that send
    // one at a time.
    const PasswordCheckPool::LoginUnderWay underWay(PasswordCheckPool::Instance(), clientAddress);
    LoginAttemptLimits& limits = LoginAttemptLimits::Instance();
    WebReportsODBCDatabase& database = context.GetReportingDatabase();
    // A SOAP client sends its credentials with every request: it pays for
    // the hash once per period and goes on in the login the check made. A
    // client that keeps the cookie a login gave it (a browser, a SOAP
    // client) is a place of its own; any other is at its address, with
    // whoever shares it.
    const bool soap = parameters.HasParameter("soapExpr");
    const std::string browserToken = cookies.GetCookie(kLoginBrowserCookie).GetValue();
    const LoginPlaceOfName standing =
        FindLoginPlaceOfName(database, name, clientAddress, browserToken, CurrentTimeInSeconds());
    // A client without a known cookie that sends back the session of a login
    // of the name is that login's place until it has one.
    const bool keepsSession = !standing.browserKnown && CarriesSessionOf(cookies, database, name);
    const std::string client = standing.browserKnown ? standing.browser
                               : keepsSession
                                   ? "session " + LoginBrowserDigest(cookies.GetCookie(kLoginSessionCookie).GetValue())
                                   : std::string();
    const LoginAttemptLimits::Place place{clientAddress, client,
                                          standing.addressKnown || standing.browserKnown || keepsSession};
    // In a backoff nothing of the password is looked at, a recent check of
    // it neither.
    if (!limits.MayAttempt(place, name, Clock::now())) return LoginResult::Throttled;
    PurgeExpiredSessions(context);
    const std::optional<StoredPassword> stored = database.GetStoredPassword(name);
    VerifiedLogins& verified = VerifiedLogins::Instance();
    std::optional<VerifiedLogins::Match> recent;
    if (soap && stored) recent = verified.SessionOf(name, stored->hash, password, Clock::now());
    StoredPasswordMatch match = recent ? StoredPasswordMatch::Current : StoredPasswordMatch::None;
    bool checked = false;
    bool checkedHere = false;
    const VerifiedLoginRenewal renewal(verified, name, recent && recent->renew);
    if (!recent || recent->renew) {
        // Requests with the same credentials at once share one check.
        try {
            const PasswordCheckFlights::Outcome outcome =
                PasswordCheckFlights::Instance().Run(name, stored ? stored->hash : std::string(), password, place.known,
                                                     [&] { return CheckWithinLimits(place, stored, name, password); });
            if (outcome.admitted) {
                match = outcome.match;
                checked = true;
                checkedHere = outcome.checkedHere;
            } else if (!recent) {
                return LoginResult::Throttled;
            }
            // A renewal not admitted: the entry still holds.
        } catch (const PasswordChecksBusy&) {
            if (!recent) return LoginResult::Busy;
            // The entry still holds; a later request renews it.
        }
    }
    if (checkedHere)
        LogDebugLine("Password of " + name + " checked against its hash in a slot of the password-check pool.");
    else if (checked)
        LogDebugLine("Password of " + name + " answered by the check of a request with the same credentials.");
    else
        LogDebugLine("Password of " + name + " matched a recent check of the same password; no hash was computed.");
    if (match == StoredPasswordMatch::None) {
        if (recent) verified.Forget(name);
        if (!checkedHere) limits.RecordSharedFailure(place, name, Clock::now());
        return LoginResult::Refused;
    }
    if (!checkedHere) limits.RecordUncheckedSuccess(place, name);
    // The address, and the client, are known for the name at its next
    // logins. A browser gets a new cookie at each login; a SOAP client keeps
    // the one it has while it is known for the name, and gets one once it
    // shows that it keeps cookies (it sends back the session's). A login
    // that checked the password or draws a new cookie writes its places and
    // gives the client its cookie, the new one or (at a SOAP client's check)
    // the one it has, for another 30 days.
    const bool newCookie = !soap || keepsSession;
    const std::string clientToken = newCookie               ? NewLoginBrowserToken()
                                    : standing.browserKnown ? browserToken
                                                            : std::string();
    const bool recordsPlaces = checked || newCookie;
    if (recordsPlaces)
        RecordLoginPlaceOfName(database, name, {clientAddress, checked, clientToken, browserToken},
                               CurrentTimeInSeconds());

    user.SetName(name);
    std::string token;
    if (recent && !recent->sessionToken.empty() && database.IsSessionValid(name, recent->sessionToken))
        token = recent->sessionToken;
    else
        token = CreateLoginSession(context, name);
    if (soap && checked && match == StoredPasswordMatch::Current)
        verified.Remember(name, stored->hash, password, token, Clock::now());
    else if (recent && token != recent->sessionToken)
        verified.ReplaceSession(name, token);
    user.SetStoreKey(token);
    context.SetUser(name, token);
    cookies.AddCookie(Cookie(kLoginUserCookie, name));
    cookies.AddCookie(Cookie(kLoginSessionCookie, token));
    if (recordsPlaces && !clientToken.empty()) {
        Cookie browser(kLoginBrowserCookie, clientToken);
        browser.SetMaxAge(kLoginBrowserSeconds);
        cookies.AddCookie(browser);
    }
    parameters.RemoveLoginParameters();
    if (match == StoredPasswordMatch::Outdated) {
        try {
            const std::string hash = PasswordCheckPool::Instance().Run(PasswordCheckPool::Claimant{clientAddress, 0},
                                                                       [&] { return HashPassword(password); });
            database.SetPasswordHash(name, hash);
        } catch (const PasswordChecksBusy&) {
            // Replaced at a later login.
        }
    }
    return LoginResult::Accepted;
}

LoginResult CheckUserPassword(WebReportsDataContext& context, const std::string& name, const std::string& password) {
    LoginAttemptLimits& limits = LoginAttemptLimits::Instance();
    if (!limits.MayAttemptName(name, LoginAttemptLimits::Clock::now())) return LoginResult::Throttled;
    const std::optional<StoredPassword> stored = context.GetReportingDatabase().GetStoredPassword(name);
    StoredPasswordMatch match = StoredPasswordMatch::None;
    try {
        match = PasswordCheckPool::Instance().Run([&] { return CheckPasswordOf(stored, name, password); });
    } catch (const PasswordChecksBusy&) {
        return LoginResult::Busy;
    }
    if (match == StoredPasswordMatch::None) {
        limits.RecordNameFailure(name, LoginAttemptLimits::Clock::now());
        return LoginResult::Refused;
    }
    limits.RecordNameSuccess(name);
    return LoginResult::Accepted;
}

void ChangeUserPassword(WebReportsDataContext& context, const std::string& name, const std::string& password) {
    const std::string hash = PasswordCheckPool::Instance().Run([&] { return HashPassword(password); });
    context.GetReportingDatabase().SetPasswordHash(name, hash);
    VerifiedLogins::Instance().Forget(name);
}

void RestartUserSessions(WebReportsDataContext& context, CookieJar& cookies, const std::string& name) {
    EndUserSessions(context, name);
    const std::string token = CreateLoginSession(context, name);
    context.SetUser(name, token);
    cookies.AddCookie(Cookie(kLoginUserCookie, name));
    cookies.AddCookie(Cookie(kLoginSessionCookie, token));
}

bool CheckSessionCookies(const CookieJar& cookies, WebReportsDataContext& context, WebReportsUser& user) {
    const std::string name = cookies.GetCookie(kLoginUserCookie).GetValue();
    const std::string token = cookies.GetCookie(kLoginSessionCookie).GetValue();
    if (name.empty() || token.empty()) return false;
    if (!context.GetReportingDatabase().IsSessionValid(name, token)) return false;
    user.SetName(name);
    user.SetStoreKey(token);
    context.SetUser(name, token);
    return true;
}

void LogoutUser(CookieJar& cookies, WebReportsDataContext& context) {
    const std::string token = cookies.GetCookie(kLoginSessionCookie).GetValue();
    if (!token.empty()) {
        context.GetReportingDatabase().DeleteSession(token);
        context.GetGlobalState().EndLogins({token});
    }
    cookies.ExpireCookie(kLoginUserCookie);
    cookies.ExpireCookie(kLoginSessionCookie);
}

bool CreateWebReportsUser(WebReportsDataContext& context, const std::string& name, const std::string& password,
                          bool administrator) {
    WebReportsODBCDatabase& database = context.GetReportingDatabase();
    // Slow and large: outside the database lock, in a slot of the pool.
    const std::string hash = PasswordCheckPool::Instance().Run([&] { return HashPassword(password); });
    std::lock_guard lock(database.GetLock());
    ODBCTransaction transaction(database.GetHandle());
    if (!database.AddUser(name, hash, administrator)) return false;
    database.AddUserSetting(name, "PPRelevant Computers", "1");
    database.AddUserSetting(name, "PPDownload Size", "1");
    database.AddUserSetting(name, "PPSource Severity", "1");
    database.AddUserSetting(name, "SkipUndefined", "0");
    transaction.Commit();
    return true;
}

namespace {

// A refused login: a SOAP fault, or the login page with the reason (and the
// status a client can act on for the limits).
void AnswerRefusedLogin(WebReportsHTML& writer, URLParameters& parameters, CookieJar& cookies,
                        WebReportsDataContext& context, const LoginRequest& request, LoginResult result) {
    std::string message = LocalizeText("Invalid username or password.");
    if (result == LoginResult::Throttled) {
        writer.SetHTTPStatus("429 Too Many Requests");
        message = LocalizeText("Too many failed logins. Please try again later.");
    } else if (result == LoginResult::Busy) {
        writer.SetHTTPStatus("503 Service Unavailable");
        message = LocalizeText("The server is busy checking passwords; try again later.");
    }
    if (parameters.HasParameter("soapExpr"))
        WriteSOAPFault(writer, "env:Client", result == LoginResult::Refused ? LocalizeText("Login failed.") : message);
    else
        ServeLoginPage(writer, parameters, cookies, context, request, message);
}

}  // namespace

namespace {

// "host:port" of an address ("" without one), lower case, with the scheme's
// default port left out.
std::string AuthorityOfAddress(std::string_view address) {
    const std::size_t scheme = address.find("://");
    if (scheme == std::string_view::npos) return std::string();
    std::string authority(address.substr(scheme + 3));
    authority = authority.substr(0, authority.find_first_of("/?#"));
    for (char& c : authority) c = AsciiLower(c);
    const std::string_view schemeName = address.substr(0, scheme);
    const char* defaultPort = EqualsIgnoringCase(ConstData(schemeName), ConstData("https")) ? ":443" : ":80";
    if (authority.size() > std::strlen(defaultPort) && authority.ends_with(defaultPort))
        authority.resize(authority.size() - std::strlen(defaultPort));
    return authority;
}

}  // namespace

bool IsForeignFormSource(std::string_view source, std::string_view host) {
    if (source.empty()) return false;
    const std::string authority = AuthorityOfAddress(source);
    if (authority.empty()) return true;  // "null", or no address at all
    std::string ownHost(host);
    for (char& c : ownHost) c = AsciiLower(c);
    return authority != ownHost && authority + ":80" != ownHost && authority + ":443" != ownHost;
}

bool LoginGate(WebReportsHTML& writer, URLParameters& parameters, CookieJar& cookies, WebReportsDataContext& context,
               WebReportsUser& user, const LoginRequest& request) {
    // 1. Logout, from a posted form only; a link's request is ignored.
    if (!request.posted) parameters.Remove("LogoutRequest");
    if (parameters.TakeBoolOrDefault("LogoutRequest", false)) {
        LogoutUser(cookies, context);
        ServeLoginPage(writer, parameters, cookies, context, request, "");
        return false;
    }
    // 2. The WSDL needs no login.
    if (parameters.GetValueOrEmpty("page") == "WSDL" || parameters.HasParameter("wsdl") ||
        parameters.HasParameter("WSDL")) {
        const WSDLWriter wsdl = installedWSDLWriter.load();
        if (wsdl != nullptr)
            wsdl(writer);
        else
            WriteSOAPFault(writer, "env:Server", "The SOAP relevance interface is not available in this server.");
        return false;
    }
    // 3. The local PDF maker fetching an archived report.
    const LocalArchivePage archivePage = installedArchivePage.load();
    if (archivePage != nullptr && WebReportsConfiguration::Instance().GetPDFEnable() &&
        IsLocalAddress(request.clientAddress) && IsArchiveFileToPDFRequest(parameters)) {
        archivePage(writer, parameters, context);
        return false;
    }
    // 4. A saved-report code stands for its owner's login.
    std::string codeUser;
    if (ApplySavedReportCode(parameters, context, codeUser)) {
        user.SetName(codeUser);
        user.SetLoginBySavedReportCode(true);
        context.SetUser(user.GetName(), std::string());
        if (IsDebugLogEnabled()) {
            LogDebugLine("--- archived report parameters:");
            for (const auto& [name, parameter] : parameters.GetAll()) {
                if (name.find("Password") != std::string::npos) continue;
                for (const std::string& value : parameter.GetValues()) LogDebugLine(name + "=" + value);
            }
            LogDebugLine("--- done.");
        }
        return true;
    }
    // 5. Credentials of a posted login form or a SOAP request; an address
    // (which browsers keep and servers log) never carries them.
    if (!request.posted && (parameters.HasParameter("Username") || parameters.HasParameter("Password"))) {
        ServeLoginPage(writer, parameters, cookies, context, request,
                       LocalizeText("Credentials are accepted only in a posted login form."));
        return false;
    }
    if (parameters.HasParameter("Username") && request.foreignFormSource) {
        ServeLoginPage(writer, parameters, cookies, context, request,
                       LocalizeText("Log in from the login page of this server."));
        return false;
    }
    if (parameters.HasParameter("Username")) {
        const std::string name = parameters.GetValueOrEmpty("Username");
        const std::string password = parameters.GetValueOrEmpty("Password");
        const std::string soapError = parameters.TakeValueOrEmpty("soapError");
        if (!soapError.empty()) {
            WriteSOAPFault(writer, "env:Client", soapError);
            return false;
        }
        const LoginResult result = LoginUser(parameters, cookies, context, user, name, password, request.clientAddress);
        if (result == LoginResult::Accepted) return true;
        AnswerRefusedLogin(writer, parameters, cookies, context, request, result);
        return false;
    }
    // 6. The login cookies.
    if (request.sessionChecked ? request.sessionVerified : CheckSessionCookies(cookies, context, user)) return true;
    ServeLoginPage(writer, parameters, cookies, context, request, "");
    return false;
}
