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
struct PageContext;

// The login form (the message in red above it when not empty), or the
// first-user page when no user exists.
void ServeLoginPage(WebReportsHTML& writer, URLParameters& parameters, CookieJar& cookies,
                    WebReportsDataContext& context, std::uint32_t clientAddress, std::string_view message);
// The first-user form, or the creation of the first administrator from a
// local client, who is then logged in and sent to the overview.
void ServeFirstUserPage(WebReportsHTML& writer, URLParameters& parameters, CookieJar& cookies,
                        WebReportsDataContext& context, std::uint32_t clientAddress);
// The page "LoggingIn": sends the login cookies and redirects to "fwdpage"
// with the other parameters of the request.
void ServeLoggingIn(PageContext& context);
