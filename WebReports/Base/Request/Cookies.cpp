/*
 * Reads a request's Cookie header into a list of cookies, answers lookups from that list, and
 * writes the queued reply cookies as Set-Cookie lines. ExpireCookie changes the request list in
 * place as well as adding to the reply list, so later lookups see the emptied value. Names and
 * values are checked only when a line is written, so a bad one throws from SetCookieHeaders and
 * not when it is queued.
 */
#include "WebReports/Base/Request/Cookies.h"

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Format/LocalizedTexts.h"

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Bytes a Set-Cookie line must not carry: controls (CR and LF above all),
// DEL, and ";" which would start an attribute.
bool IsUnsafeInHeader(std::string_view text) {
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would compare below 0x20;
        // without the cast, UTF-8 text would be refused.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == ';') return true;
    }
    return false;
}

}  // namespace

const std::string& Cookie::GetName() const {
    if (!defined_) throw ExceptionPL(LocalizeText("Cookie object undefined."));
    return name_;
}

const std::string& Cookie::GetValue() const {
    if (!defined_) throw ExceptionPL(LocalizeText("Cookie object undefined."));
    return value_;
}

std::string Cookie::ToSetCookieHeader(bool secure) const {
    // GetName throws for an undefined cookie, so value_ can be read directly after this line.
    const std::string& name = GetName();
    if (name.empty() || IsUnsafeInHeader(name) || name.find('=') != std::string::npos || IsUnsafeInHeader(value_))
        throw ExceptionPL("A cookie name or value holds characters that a reply header cannot carry.");
    std::string line = "Set-Cookie: " + name + "=" + value_;
    if (hasMaxAge_) line += ";Max-Age=" + std::to_string(maxAge_);
    line += "; HttpOnly; SameSite=Lax";
    if (secure) line += "; Secure";
    line += "\r\n";
    return line;
}

void CookieJar::ParseCookieHeader(std::string_view header) {
    std::size_t start = 0;
    while (start <= header.size()) {
        std::size_t end = header.find(';', start);
        if (end == std::string_view::npos) end = header.size();
        const std::string_view piece = header.substr(start, end - start);
        start = end + 1;
        // Only the first "=" separates: "token=abc==" gives the value "abc==", and "=v" gives a
        // cookie with an empty name.
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos) continue;
        requestCookies_.emplace_back(std::string(Trim(piece.substr(0, equals))),
                                     std::string(Trim(piece.substr(equals + 1))));
    }
}

bool CookieJar::HasCookie(std::string_view name) const {
    for (const Cookie& cookie : requestCookies_) {
        if (cookie.GetName() == name) return true;
    }
    return false;
}

Cookie CookieJar::GetCookie(std::string_view name) const {
    for (const Cookie& cookie : requestCookies_) {
        if (cookie.GetName() == name) return cookie;
    }
    return Cookie(std::string(name));
}

bool CookieJar::ExpireCookie(std::string_view name) {
    bool found = false;
    for (Cookie& cookie : requestCookies_) {
        if (cookie.GetName() != name) continue;
        // The constructor takes its name by value, so the name is copied before the assignment
        // overwrites the cookie it came from. The old value is dropped.
        cookie = Cookie(cookie.GetName());
        cookie.SetMaxAge(0);
        responseCookies_.push_back(cookie);
        found = true;
    }
    return found;
}

std::string CookieJar::SetCookieHeaders() const {
    std::string lines;
    for (const Cookie& cookie : responseCookies_) lines += cookie.ToSetCookieHeader(secure_);
    return lines;
}
