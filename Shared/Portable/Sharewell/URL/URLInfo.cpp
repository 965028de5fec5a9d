/*
 * Splits a URL text into its parts in one pass from left to right and keeps each part as a range
 * inside the caller's text, which must therefore outlive the URLInfo. The constructor rejects
 * nothing: malformed text still falls into some split, and errors appear only when a getter is
 * asked for a missing part or GetPort meets a bad number. Nothing is decoded or changed in case.
 */
#include "Sharewell/URL/URLInfo.h"

#include <algorithm>
#include <limits>

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the scheme (the position of its ":"), or null when the text
// does not begin with a scheme: a letter, then letters, digits, "+", "-"
// or ".", then ":".
const char* FindSchemeEnd(const char* first, const char* last) {
    // "a/b:c" stops at "/" and has no scheme, while "localhost:80" has the scheme "localhost" and
    // the path "80".
    if (first == last || !IsAsciiLetter(*first)) return nullptr;
    const char* p = first + 1;
    while (p != last && (IsAsciiLetter(*p) || IsAsciiDigit(*p) || *p == '+' || *p == '-' || *p == '.')) ++p;
    return (p != last && *p == ':') ? p : nullptr;
}

const char* FindFirstOf(const char* first, const char* last, std::string_view stops) {
    return std::find_if(first, last, [stops](char c) { return stops.find(c) != std::string_view::npos; });
}

}  // namespace

URLInfo::URLInfo(ConstData text) : text_(text) {
    const char* p = text.begin;
    const char* const last = text.end;

    if (const char* schemeEnd = FindSchemeEnd(p, last)) {
        scheme_.Set(p, schemeEnd);
        p = schemeEnd + 1;
    }

    if (last - p >= 2 && p[0] == '/' && p[1] == '/') {
        const char* authorityEnd = FindFirstOf(p + 2, last, "/?#");
        ParseAuthority(p + 2, authorityEnd);
        p = authorityEnd;
    }

    // Stopping at "#" as well keeps a later "?" in the fragment: "a#b?c" has the fragment "b?c"
    // and no query.
    const char* pathEnd = FindFirstOf(p, last, "?#");
    path_.Set(p, pathEnd);
    p = pathEnd;

    if (p != last && *p == '?') {
        const char* queryEnd = std::find(p + 1, last, '#');
        query_.Set(p + 1, queryEnd);
        p = queryEnd;
    }
    if (p != last && *p == '#') fragment_.Set(p + 1, last);
}

void URLInfo::ParseAuthority(const char* first, const char* last) {
    // The user info ends at the last "@": a user name or password may hold
    // an unescaped "@" in texts written by hand.
    const char* hostStart = first;
    // Walks back from the end and looks at p[-1], so p never moves before first. "u@x@h:80" gives
    // the user info "u@x", the host "h" and the port "80".
    for (const char* p = last; p != first; --p) {
        if (p[-1] == '@') {
            userInfo_.Set(first, p - 1);
            hostStart = p;
            break;
        }
    }
    // The authority kept here leaves out the user info and its "@".
    authority_.Set(hostStart, last);

    const char* hostEnd = last;
    if (hostStart != last && *hostStart == '[') {
        // An IP literal: the host runs to its "]"; only ":" may follow it.
        const char* close = std::find(hostStart, last, ']');
        // Without a "]" the whole rest is the host and there is no port.
        hostEnd = close == last ? last : close + 1;
        host_.Set(hostStart, hostEnd);
        if (hostEnd != last && *hostEnd == ':') port_.Set(hostEnd + 1, last);
        return;
    }
    // The first ":" ends the host, so "h:1:2" has the port text "1:2", which GetPort refuses.
    hostEnd = std::find(hostStart, last, ':');
    host_.Set(hostStart, hostEnd);
    if (hostEnd != last) port_.Set(hostEnd + 1, last);
}

ConstData URLInfo::GetScheme() const {
    if (!HasScheme()) throw NoSchemeError();
    return scheme_.Data();
}

ConstData URLInfo::GetAuthority() const {
    if (!HasAuthority()) throw NoAuthorityError();
    return authority_.Data();
}

ConstData URLInfo::GetUserInfo() const {
    if (!HasUserInfo()) throw NoUserInfoError();
    return userInfo_.Data();
}

ConstData URLInfo::GetHost() const {
    if (!HasHost()) throw NoHostError();
    return host_.Data();
}

ConstData URLInfo::GetPortText() const {
    if (!HasPort()) throw NoPortError();
    return port_.Data();
}

std::int32_t URLInfo::GetPort() const {
    const ConstData digits = GetPortText();
    std::int64_t value = 0;
    for (char c : digits.view()) {
        if (!IsAsciiDigit(c)) throw InvalidPortNumber();
        value = value * 10 + (c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is:
        // 2147483647 passes and 2147483648 throws. Leading zeros do no harm, and an empty port
        // text gives 0.
        if (value > std::numeric_limits<std::int32_t>::max()) throw InvalidPortNumber();
    }
    return static_cast<std::int32_t>(value);
}

bool URLInfo::HasPath() const { return path_.begin != path_.end || (!HasScheme() && !HasAuthority()); }

ConstData URLInfo::GetPath() const {
    if (!HasPath()) throw NoPathError();
    return path_.Data();
}

ConstData URLInfo::GetQuery() const {
    if (!HasQuery()) throw NoQueryError();
    return query_.Data();
}

ConstData URLInfo::GetFragment() const {
    if (!HasFragment()) throw NoFragmentError();
    return fragment_.Data();
}

ConstData URLInfo::GetTextWithoutFragment() const {
    // One before the fragment is its "#", which is left out too: "a?b#c" gives "a?b".
    return HasFragment() ? ConstData(text_.begin, fragment_.begin - 1) : text_;
}
