/*
 * Decides whether a redirect may be followed and whether an address counts as public.
 * RefuseRedirect splits both URLs with libcurl's parser, compares scheme, host and port as text,
 * and resolves the target's host only when it differs from the original. Each resolved address
 * then goes through IsPublicAddress, which combines fixed range tables with the list of the
 * machine's interfaces. Refusals are returned as sentence fragments that the caller appends to its
 * own message; an empty string means allowed.
 */
#include "RootServer/UrlFetch/RedirectPolicyInternal.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>
#include <memory>

#include "Sharewell/Base/TextCompare.h"

namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
    void operator()(char* text) const { curl_free(text); }
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

// All three are lower-cased by ReadPart, so they can be compared directly.
struct UrlParts {
    std::string scheme;
    std::string host;
    std::string port;
};

bool ReadPart(CURLU* url, CURLUPart part, std::string& text, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK) return false;
    const std::unique_ptr<char, UrlFree> held(value);
    text = value;
    for (char& c : text) c = AsciiLower(c);
    return true;
}

bool SplitUrl(const std::string& text, UrlParts& parts) {
    const std::unique_ptr<CURLU, UrlFree> url(curl_url());
    return url && curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
           ReadPart(url.get(), CURLUPART_SCHEME, parts.scheme) && ReadPart(url.get(), CURLUPART_HOST, parts.host) &&
           ReadPart(url.get(), CURLUPART_PORT, parts.port, CURLU_DEFAULT_PORT);
}

bool InIPv4Range(std::uint32_t address, std::uint32_t network, int bits) {
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (address & mask) == network;
}

bool IsPublicIPv4(std::uint32_t a) {
    struct Range {
        std::uint32_t network;
        int bits;
    };
    static const Range kNotPublic[] = {
        {0x00000000, 8},   // "this network", 0.0.0.0
        {0x0A000000, 8},   // private
        {0x64400000, 10},  // shared address space
        {0x7F000000, 8},   // loopback
        {0xA9FE0000, 16},  // link-local
        {0xAC100000, 12},  // private
        {0xC0000000, 24},  // protocol assignments
        {0xC0A80000, 16},  // private
        {0xC6120000, 15},  // benchmarking
        {0xE0000000, 4},   // multicast
        {0xF0000000, 4},   // reserved, broadcast
    };
    for (const Range& range : kNotPublic) {
        if (InIPv4Range(a, range.network, range.bits)) return false;
    }
    return true;
}

std::uint32_t IPv4At(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

// Takes the 16 bytes in network order. The mapped and NAT64 forms must be tested before the
// leading-zero rule, which would otherwise refuse ::ffff:8.8.8.8.
bool IsPublicIPv6(const unsigned char* b) {
    static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    static const unsigned char kNat64[12] = {0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
    // Forms that carry an IPv4 address are judged by it.
    if (std::memcmp(b, kMapped, 12) == 0 || std::memcmp(b, kNat64, 12) == 0) return IsPublicIPv4(IPv4At(b + 12));
    if (b[0] == 0x20 && b[1] == 0x02) return IsPublicIPv4(IPv4At(b + 2));  // 6to4
    if (b[0] == 0 && b[1] == 0) return false;                 // unspecified, loopback, the old IPv4-compatible form
    if ((b[0] & 0xFE) == 0xFC) return false;                  // unique local
    // The mask keeps the top two bits of the second byte, so this covers fe80 to febf; the next
    // line takes fec0 to feff.
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;  // link-local
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return false;  // site-local
    if (b[0] == 0xFF) return false;                           // multicast
    return true;
}

// Compares the address alone, without port or scope. Families other than IPv4 and IPv6 do not
// match.
bool SameAddress(const sockaddr* a, const sockaddr* b) {
    if (a->sa_family != b->sa_family) return false;
    if (a->sa_family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in*>(b)->sin_addr.s_addr;
    if (a->sa_family == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr,
                           &reinterpret_cast<const sockaddr_in6*>(b)->sin6_addr, sizeof(in6_addr)) == 0;
    return false;
}

bool IsOwnAddress(const sockaddr* address) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    const std::unique_ptr<ifaddrs, UrlFree> held(list);
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface may have no address, in which case ifa_addr is null.
        if (entry->ifa_addr && SameAddress(entry->ifa_addr, address)) return true;
    }
    return false;
}

// The reason the host's addresses are not all public; empty when they are.
std::string RefuseHost(const std::string& host) {
    std::string name = host;
    // libcurl gives an IPv6 host as "[::1]", but getaddrinfo wants it without the brackets.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    addrinfo hints{};
    // With one socket type, getaddrinfo does not repeat each address for the others.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return "its host cannot be resolved";
    const std::unique_ptr<addrinfo, UrlFree> held(found);
    // One address that is not public refuses the whole host, since the library may connect to
    // whichever it picks.
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (!IsPublicAddress(entry->ai_addr))
            return "its host has the address " + AddressText(entry->ai_addr) +
                   ", not a public address of another machine";
    }
    return {};
}

}  // namespace

bool IsInPublicRange(const sockaddr* address) {
    if (!address) return false;
    if (address->sa_family == AF_INET)
        return IsPublicIPv4(ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr));
    if (address->sa_family == AF_INET6)
        return IsPublicIPv6(reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr.s6_addr);
    return false;
}

// The range test comes first, so the interfaces are listed only for addresses that pass it.
bool IsPublicAddress(const sockaddr* address) { return IsInPublicRange(address) && !IsOwnAddress(address); }

// The buffer fits the longest IPv6 text and so IPv4 too. Another family gives an empty text.
std::string AddressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

std::string RefuseRedirect(const std::string& original, const std::string& target) {
    UrlParts from;
    UrlParts to;
    if (!SplitUrl(original, from)) return "the original URL cannot be read";
    if (!SplitUrl(target, to)) return "its URL cannot be read";
    if (to.scheme != from.scheme) return "it leaves the scheme " + from.scheme + " for " + to.scheme;
    if (to.host == from.host && to.port == from.port) return {};
    return RefuseHost(to.host);
}
