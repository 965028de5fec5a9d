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
    std::size_t maxHeaderCount = 100;
    std::uint64_t maxContentLength = 2147483647;
    // A request body must arrive whole within this time after its head
    // (microseconds; 0 or below: no limit) ...
    std::int64_t requestTimeOut = 1800 * 1000000LL;
    // ... and at no less than this many bytes per second, measured over each
    // stretch of readTimeOut (60 s when that is none) in which the server was
    // ready to take more; 0: no minimum.
    std::uint32_t minReceiveRate = 256;
    // Plug-in requests (each a thread of its own) under way at once; the
    // next ones wait, their bodies arriving, until one ends. 0: no limit.
    std::uint32_t maxPlugInRequests = 256;
    // Log "HTTPConnection: Closing Connection From " when a connection is closed.
    bool logConnections = false;
};
