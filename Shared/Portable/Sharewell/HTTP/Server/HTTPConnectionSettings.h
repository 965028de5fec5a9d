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

    // A request head must be complete within this time of its first byte
    // (with TLS, the handshake within this time of the connect), besides the
    // read time-out of the wait it ends (microseconds; 0 or below: only the
    // read time-out).
    std::int64_t requestHeadTimeOut = 20 * 1000000LL;
    // At the connection limit the places are shared between the addresses
    // that hold them: an address's share is the limit divided among them
    // (and one more for a newcomer), at most this percent of the limit
    // (HTTPProtocol); 0, or a share of less than one place: no shares.
    std::uint32_t connectionSharePerAddress = 25;

    // Limits of a request beyond the request line.
    std::size_t maxHeaderBlockLength = 65536;
    std::size_t maxHeaderCount = 100;
    std::uint64_t maxContentLength = 2147483647;
    // A request body must arrive whole within this time after its head
    // (microseconds; 0 or below: no limit) ...
    std::int64_t requestTimeOut = 1800 * 1000000LL;
    // ... and at no less than minReceiveRate bytes per second on average over
    // the last receiveRateWindow (sliding), judged once receiveRateGrace has
    // passed since the head, and only while the server is ready to take more;
    // 0: no minimum. Times in microseconds.
    std::uint32_t minReceiveRate = 512;
    std::int64_t receiveRateWindow = 60 * 1000000LL;
    std::int64_t receiveRateGrace = 10 * 1000000LL;
    // A response the client takes at less than minSendRate bytes per second
    // on average over the same window, judged after the same grace and only
    // while the server has bytes for it, counts as slow at the connection
    // limit and may be closed to make room; 0: only by its address's share.
    std::uint32_t minSendRate = 512;
    // Plug-in requests (each a thread of its own) under way at once, in all
    // and from one client address; the next ones wait, their bodies arrived,
    // until one ends. 0: no limit.
    std::uint32_t maxPlugInRequests = 256;
    std::uint32_t maxPlugInRequestsPerAddress = 32;
    // Bodies longer than a connection holds in memory and up to
    // maxSpooledBodySize wait in files of the body spool (bodySpoolPath, ""
    // for the system temporary directory) until they are whole; the spool's
    // files hold at most bodySpoolLimit bytes between them. Longer bodies,
    // and bodies that find the spool full, stream to their plug-ins. A
    // limit of 0 turns the spool off.
    std::string bodySpoolPath;
    std::uint64_t maxSpooledBodySize = 64ull << 20;
    std::uint64_t bodySpoolLimit = 1ull << 30;
    // The least time between two log lines of one reason of refusal
    // (microseconds); the ones between are counted.
    std::int64_t refusalLogInterval = 60 * 1000000LL;
    // Event loops that serve the connections side by side, each on a thread
    // of its own; 0: one per processor the process may run on. Only a server
    // that can make a protocol for each (HTTPServer::CreateLoopProtocol)
    // runs more than one.
    std::uint32_t eventLoops = 1;
    // Bytes the allocator may keep free after a load before the server gives
    // them back to the system (FreedMemoryReturner, looked at every 10 s);
    // 0: never given back.
    std::uint64_t maxFreeMemoryKept = 64ull << 20;
    // Log "HTTPConnection: Closing Connection From " when a connection is closed.
    bool logConnections = false;
};
