#pragma once
// What the maker's browser may reach: the one page it was given and the
// static files of the server that serves it (style sheets, pictures, client
// scripts, charts), nothing else. A report's page may name any address (a
// picture of the root server's loopback-only gather control, a script of an
// outside host) and the browser runs on the server, so every other request
// is refused, in two layers:
//
// - each request the browser makes for a page, frame or worker is paused
//   and let through only when Allows says so (the DevTools protocol's
//   request interception, PrintPage.cpp);
// - what that interception does not see (WebSockets, WebRTC) has no road
//   out: the browser's proxy is a loopback port this object holds bound but
//   never listening, so every connection to it is refused, and only the
//   page's own host and port bypass it; WebRTC may not send UDP outside the
//   proxy, and no host name but the page's is resolved.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/DescriptorHandle.h"

class BrowserNetwork {
public:
    // PDFMakerFailure for an address that is not an http or https address
    // of a host (with no user name in it).
    explicit BrowserNetwork(const std::string& pageAddress);

    // Whether a request (its method and address as the browser gives them)
    // may go: a GET of the page itself, or a GET of a static file of the
    // page's own scheme, host and port.
    bool Allows(const std::string& method, const std::string& address) const;

    // The browser's command-line switches that close the other roads.
    std::vector<std::string> BrowserSwitches() const;

    // The paths, under the page's own origin, of the server's static files.
    static bool IsStaticFilePath(const std::string& path);

    struct Origin {
        std::string scheme;  // "http" or "https"
        std::string host;    // lower case; an IPv6 literal in brackets
        std::int32_t port = 0;
        bool operator==(const Origin&) const = default;
    };
    struct Address {
        Origin origin;
        std::string path;   // "/" when the address has none
        std::string query;  // without "?"
        bool hasQuery = false;
    };

private:
    Address page_;
    DescriptorHandle refusingPort_;  // bound on 127.0.0.1, never listening
    std::uint16_t refusingPortNumber_ = 0;
};
