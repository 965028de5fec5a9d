#pragma once
// The cookie by which a client that logged in as a user (a browser, a SOAP
// client that keeps cookies) is known at the user's later logins, from
// whatever address (KnownLoginPlaces.h): 256 random bits in hexadecimal,
// drawn anew at each of the browser's logins (KnownLoginPlaces.h moves the
// places of the one it sent, those of the name that logged in, to the new
// one), so that a cookie planted in a browser before its user logs in never
// becomes that user's, and a cookie taken from another user's browser
// moves none of that user's places. The reporting database keeps only a
// digest of it with each name the client logged in as, so that a reader of
// the database learns no cookie, and a cookie no login gave out names no
// client: there is nothing to forge and no key to keep.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kLoginBrowserCookie = "VNTReportsLoginBrowser";
inline constexpr std::int32_t kLoginBrowserSeconds = 30 * 86400;

// A new token.
std::string NewLoginBrowserToken();
// The digest the reporting database keeps of a token (hexadecimal); "" for
// a text that does not have the form of one.
std::string LoginBrowserDigest(std::string_view token);
