#pragma once
// The cookie by which a browser that logged in as a user is known at the
// user's later logins, from whatever address (KnownLoginPlaces.h): 256
// random bits in hexadecimal, drawn at the browser's first login and kept at
// its later ones (of any name). The reporting database keeps only a digest
// of it with each name the browser logged in as, so that a reader of the
// database learns no cookie, and a cookie no login gave out names no
// browser: there is nothing to forge and no key to keep.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kLoginBrowserCookie = "VNTReportsLoginBrowser";
inline constexpr std::int32_t kLoginBrowserSeconds = 30 * 86400;

// The browser's token after a login: the one it sent when that has the form
// of one, else a new one.
std::string MakeLoginBrowserToken(std::string_view earlierToken);
// The digest the reporting database keeps of a token (hexadecimal); "" for
// a text that does not have the form of one.
std::string LoginBrowserDigest(std::string_view token);
