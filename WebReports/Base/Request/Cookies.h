#pragma once
// The cookies of one request: those the browser sent (the Cookie header, in
// order, duplicates kept) and those to send back as Set-Cookie lines.
//
// Every cookie this server sets is HttpOnly and SameSite=Lax (the login
// cookies must not reach scripts or be sent with cross-site posts), and also
// Secure when the jar is told the pages are served over HTTPS.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Cookie {
public:
    Cookie() = default;  // undefined: no name or value
    explicit Cookie(std::string name, std::string value = std::string())
        : defined_(true), name_(std::move(name)), value_(std::move(value)) {}

    void SetMaxAge(std::int32_t seconds) {
        maxAge_ = seconds;
        hasMaxAge_ = true;
    }
    bool IsDefined() const { return defined_; }
    // ExceptionPL "Cookie object undefined." for an undefined cookie.
    const std::string& GetName() const;
    const std::string& GetValue() const;
    bool HasMaxAge() const { return hasMaxAge_; }
    std::int32_t GetMaxAge() const { return maxAge_; }

    // "Set-Cookie: name=value[;Max-Age=n]; HttpOnly; SameSite=Lax[; Secure]"
    // and CR LF. ExceptionPL when the name or value holds a byte that a
    // header line cannot carry (control characters, ";"), so no reply header
    // can be forged through a cookie.
    std::string ToSetCookieHeader(bool secure) const;

private:
    bool defined_ = false;
    std::string name_;
    std::string value_;
    std::int32_t maxAge_ = 0;
    bool hasMaxAge_ = false;
};

class CookieJar {
public:
    // Appends the cookies of a Cookie header: pieces split at ";", each
    // name=value (the first "=" separates) with surrounding white space
    // removed; pieces without "=" are skipped.
    void ParseCookieHeader(std::string_view header);

    bool HasCookie(std::string_view name) const;
    // The first request cookie of the name, or a defined cookie of that name
    // with an empty value.
    Cookie GetCookie(std::string_view name) const;
    void AddCookie(const Cookie& cookie) { responseCookies_.push_back(cookie); }
    // Every request cookie of the name gets an empty value and Max-Age 0 and
    // is queued to be sent back; whether there was one.
    bool ExpireCookie(std::string_view name);

    bool HasCookiesToSet() const { return !responseCookies_.empty(); }
    // The Set-Cookie lines of the queued cookies, in order.
    std::string SetCookieHeaders() const;

    // Whether the pages are served over HTTPS (the cookies then carry Secure).
    void SetSecureTransport(bool secure) { secure_ = secure; }
    bool IsSecureTransport() const { return secure_; }

    const std::vector<Cookie>& GetRequestCookies() const { return requestCookies_; }
    const std::vector<Cookie>& GetResponseCookies() const { return responseCookies_; }

private:
    std::vector<Cookie> requestCookies_;
    std::vector<Cookie> responseCookies_;
    bool secure_ = false;
};
