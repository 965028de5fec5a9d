#pragma once
// Where each user logged in from before, so that a guesser of the user's
// password cannot keep the user out from there (LoginAttemptLimits.h): the
// client addresses and the browsers and SOAP clients (by the digest of
// their login cookie, LoginBrowserTokens.h) of the user's successful logins,
// kept in the reporting database (LOGIN_PLACES), where the server keeps its
// users: they survive restarts, and servers on one database share them. A
// place is known for 30 days after its last login; a user keeps the latest
// 16 addresses and 16 clients. The times are the wall clock's (seconds since
// 1970).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class WebReportsODBCDatabase;

inline constexpr std::int64_t kLoginPlaceSeconds = 30 * 86400;
inline constexpr std::size_t kLoginPlacesOfEachKind = 16;

// How the place of a login attempt stands for its name.
struct LoginPlaceOfName {
    bool addressKnown = false;
    std::string browser;  // the digest of the browser's cookie; "" without one of our form
    bool browserKnown = false;
};

LoginPlaceOfName FindLoginPlaceOfName(WebReportsODBCDatabase& database, std::string_view name, std::uint32_t address,
                                      std::string_view browserToken, std::int64_t now);
// A login of the name: the address (when the login checked the password
// there) and, when given, the client whose new token the answer gives it
// are known for the name from now on, as the latest places of their kind;
// the name's places of the token the client sent are the new token's (no
// other name's: a login under one name moves nothing of another's). (A
// SOAP client's requests that match its recent check write no address,
// that check wrote it: only the cookie one of them gives the client once
// it sent back its session.)
struct LoginPlacesToRecord {
    std::uint32_t address = 0;
    bool addressChecked = false;
    std::string newToken;
    std::string earlierToken;
};
void RecordLoginPlaceOfName(WebReportsODBCDatabase& database, std::string_view name, const LoginPlacesToRecord& places,
                            std::int64_t now);
