#pragma once
// The login gate every web-reports request passes before it is dispatched,
// and the operations of logins and users around it.
//
// A login is a row of the reporting database's SESSION table (24 hours from
// the login, never extended) and two browser cookies, the user name and the
// session token: 256 random bits, HttpOnly, SameSite=Lax, Secure under
// HTTPS. Passwords are checked against Argon2id hashes; an older SHA-1 hash
// that matches is replaced at that login.
//
// The gate answers the request itself (login page, first-user page, WSDL,
// SOAP fault) and returns false, or fills in who the user is and returns
// true. It grants no rights; it only says who the user is.

#include <cstdint>
#include <string>
#include <string_view>

class CookieJar;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

inline constexpr const char* kLoginUserCookie = "VNTReportsLoginUsername";
inline constexpr const char* kLoginSessionCookie = "VNTReportsLoginSession";
inline constexpr std::int64_t kLoginSessionSeconds = 86400;

// What the gate knows of a request besides its parameters and cookies.
struct LoginRequest {
    std::uint32_t clientAddress = 0;
    // The parameters came from a posted body. Credentials, logouts and the
    // first administrator are taken only from one; a link cannot carry them.
    bool posted = false;
    // The cookies were checked already (CheckSessionCookies), and whether
    // they name a valid session (the user's name and session key are set).
    bool sessionChecked = false;
    bool sessionVerified = false;
    // The request came from a page of another site (IsForeignFormSource):
    // its credentials are not taken, so that no page elsewhere logs the
    // browser into an account of its choosing.
    bool foreignFormSource = false;
};

// Whether the page that sent a request (its Origin header, else its
// Referer) is not this server's: "null" (a sandboxed or privacy-stripped
// sender) or an address whose host and port differ from the request's Host
// header (ASCII case ignored, the scheme's default port implied). A request
// that names no sender (a program, not a browser's form) is not foreign.
bool IsForeignFormSource(std::string_view source, std::string_view host);

bool LoginGate(WebReportsHTML& writer, URLParameters& parameters, CookieJar& cookies, WebReportsDataContext& context,
               WebReportsUser& user, const LoginRequest& request);

enum class LoginResult {
    Accepted,
    Refused,    // wrong name or password
    Throttled,  // too many failures of the address or the name: not checked
    Busy        // the password-check pool had no place or turn for it: not checked, no failure
};
// Checks the name and password, in a slot of the password-check pool (one
// check for requests with the same credentials at once) and within the
// attempt limits of the address, the place and the name
// (LoginAttemptLimits.h; the place is the client when the reporting
// database knows its cookie kLoginBrowserCookie for the name, or when it
// sends back the session of a login of the name, else the address, known
// when the name logged in from it: KnownLoginPlaces.h); a name that does not
// exist is checked against a hash of the same cost, so that the time of an
// answer does not tell whether a name exists. On success records the place,
// creates a session (a SOAP login that matches a recent check goes on in its
// session), sets both login cookies, the client's cookie (a new one at every
// form login; a SOAP client's once it sent back its session, then again at
// its checks), and the user's name and session key, removes "Username" and
// "Password" from the parameters, and replaces an outdated stored hash.
LoginResult LoginUser(URLParameters& parameters, CookieJar& cookies, WebReportsDataContext& context,
                      WebReportsUser& user, const std::string& name, const std::string& password,
                      std::uint32_t clientAddress);
// The two login cookies name a valid session: the user's name and session key
// are set from them.
bool CheckSessionCookies(const CookieJar& cookies, WebReportsDataContext& context, WebReportsUser& user);
// A new session row for the name; returns its token.
std::string CreateLoginSession(WebReportsDataContext& context, const std::string& name);
// Ends the session the cookies name and expires both cookies.
void LogoutUser(CookieJar& cookies, WebReportsDataContext& context);
// Ends every session of the name (password change, deletion) and drops
// their cached data.
void EndUserSessions(WebReportsDataContext& context, const std::string& name);
// Deletes the expired sessions and drops their cached data.
void PurgeExpiredSessions(WebReportsDataContext& context);
// Creates a user with an Argon2id hash of the password (made in a slot of the
// password-check pool: PasswordChecksBusy) and the default settings of a new
// user; false when the name is taken.
bool CreateWebReportsUser(WebReportsDataContext& context, const std::string& name, const std::string& password,
                          bool administrator);
// Checks a user's password as a login does (the password-check pool, a name
// that does not exist checked against a hash of the same cost, the attempt
// limits of the name), without making a session: Accepted, Refused,
// Throttled or Busy.
LoginResult CheckUserPassword(WebReportsDataContext& context, const std::string& name, const std::string& password);
// Stores a new Argon2id hash of the password for the user
// (PasswordChecksBusy when no slot was free in time).
void ChangeUserPassword(WebReportsDataContext& context, const std::string& name, const std::string& password);
// After the user's own password change: ends every session of the user,
// opens a new one and puts both login cookies into the reply.
void RestartUserSessions(WebReportsDataContext& context, CookieJar& cookies, const std::string& name);
// Revokes every saved-report code of the user (a deleted account).
void RevokeSavedReportCodes(WebReportsDataContext& context, const std::string& name);

// 127.0.0.1, or one of the addresses the host's own name resolves to.
bool IsLocalAddress(std::uint32_t clientAddress);
// "page" is "ArchiveFile" and the flag "ToPDF" is on.
bool IsArchiveFileToPDFRequest(const URLParameters& parameters);
// Saved-report codes, the links of scheduled e-mails that open one report
// without a password: 64 random bits, bound to the stored parameters (the one
// report) and to the user of their "Username", valid for 30 days, revoked
// with the user's account.
// The single "SavedReportCode" value as a signed 64-bit number.
bool GetSavedReportCode(const URLParameters& parameters, std::int64_t& code);
// Replaces the parameters by those stored under the request's code, when the
// code is valid and its user still exists; the user's name in `userName`.
bool ApplySavedReportCode(URLParameters& parameters, WebReportsDataContext& context, std::string& userName);
// Stores the parameters under a new code for the user of their "Username"
// and leaves only "SavedReportCode".
void MakeSavedReportCode(URLParameters& parameters, WebReportsDataContext& context);

// Seams of the SOAP relevance interface, installed by the relevance pages:
// the WSDL document and a SOAP fault. Until then the gate writes a plain
// SOAP 1.1 fault and answers a WSDL request with a fault.
using WSDLWriter = void (*)(WebReportsHTML& writer);
using SOAPFaultWriter = void (*)(WebReportsHTML& writer, std::string_view code, std::string_view text);
void SetWSDLWriter(WSDLWriter writer);
void SetSOAPFaultWriter(SOAPFaultWriter writer);
void WriteSOAPFault(WebReportsHTML& writer, std::string_view code, std::string_view text);

// The archived-report page that the local PDF maker fetches without a login
// (installed with the scheduled-activity pages); served for an administrator
// with no name. Until it is installed such a request goes through the login.
using LocalArchivePage = void (*)(WebReportsHTML& writer, URLParameters& parameters, WebReportsDataContext& context);
void SetLocalArchivePage(LocalArchivePage page);
