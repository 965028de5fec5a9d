#pragma once
// The settings block a protocol hands to each of its connections. The server
// fills it from the HTTPServerConfiguration (seconds become microseconds, the
// percentage a fraction); connections read it, never write it.

#include <cstddef>
#include <cstdint>
#include <string>

struct HTTPConnectionSettings {
    std::uint32_t maxRequestLineLength = 32768;
    std::int64_t readTimeOut = 60 * 1000000LL;    // microseconds; 0 or below: none
    std::int64_t writeTimeOut = 300 * 1000000LL;  // microseconds; 0 or below: none
    std::string serverRootPath;
    std::uint32_t throttleKBPS = 0;
    bool useSSL = false;
    std::string sslCertificateFilePath;
    int sslSecurityLevel = -1;  // -1: the TLS library's default
    bool dynamicThrottleEnabled = false;
    std::uint32_t dynamicThrottleMaxKBPS = 0;
    std::uint32_t dynamicThrottleMinKBPS = 0;
    double dynamicThrottlePercentage = 0;  // the configured percentage / 100

    // Limits of a request beyond the request line.
    std::size_t maxHeaderBlockLength = 65536;
    std::uint64_t maxContentLength = 2147483647;
    // Log "HTTPConnection: Closing Connection From " when a connection is closed.
    bool logConnections = false;
};
