#pragma once
// The cookie by which a browser that logged in as a user is known at the
// user's later logins, from whatever address (LoginAttemptLimits.h): a
// random identity of the browser and a keyed digest (BLAKE2b) of that
// identity and the user's name, under a key the server draws when it
// starts. Only this server makes them; one names one user, and none is
// worth anything after a restart (which forgets every count of failures
// too).

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kLoginBrowserCookie = "VNTReportsLoginBrowser";
inline constexpr std::int32_t kLoginBrowserSeconds = 30 * 86400;

// A token for the name; the browser keeps the identity of its earlier token
// (of any name) when it sent one.
std::string MakeLoginBrowserToken(std::string_view name, std::string_view earlierToken);
// The browser's identity when the token is this server's for the name, ""
// otherwise.
std::string LoginBrowserOf(std::string_view token, std::string_view name);
