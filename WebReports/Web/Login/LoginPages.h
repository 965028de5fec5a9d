#pragma once
// The pages of a request that is not logged in: the login form, and while the
// reporting database has no user at all the first-user form through which
// the local administrator creates the first account. Both are plain forms in
// the reduced login frame. And the page "LoggingIn" that completes a login.

#include <cstdint>
#include <string_view>

class CookieJar;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
struct LoginRequest;
struct PageContext;

// The cookie that carries the first-user form's secret, of which the form's
// anti-forgery token ("FormToken", FormTokens.h) is made: a form posted from
// another site has neither the cookie (SameSite) nor the token (another site
// cannot read the page).
inline constexpr const char* kFirstUserFormCookie = "VNTReportsFirstUserForm";

// The login form (the message in red above it when not empty), or the
// first-user page when no user exists.
void ServeLoginPage(WebReportsHTML& writer, URLParameters& parameters, CookieJar& cookies,
                    WebReportsDataContext& context, const LoginRequest& request, std::string_view message);
// The first-user form, or the creation of the first administrator: from a
// local client, by a posted form that carries the form's token (with its
// cookie) and the set-up code of the console (FirstUserSetupCode.h). The new
// administrator is then logged in and sent to the overview.
void ServeFirstUserPage(WebReportsHTML& writer, URLParameters& parameters, CookieJar& cookies,
                        WebReportsDataContext& context, const LoginRequest& request);
// The page "LoggingIn": sends the login cookies and redirects to "fwdpage"
// with the other parameters of the request.
void ServeLoggingIn(PageContext& context);
