#pragma once
// The settings of one HTTP server, read once when the object is built. Each
// is an agent-style setting (scope 2) of the section given and the subsection
// "HTTPServer"; a missing or unusable value keeps its default.
//
// The Windows defaults "\wwwroot" and "\certfile.pem" named the root of the
// system drive; here they lie below the installation root.

#include <cstdint>

#include "Sharewell/Base/Stringy.h"
#include "Sharewell/Settings/Configuration.h"

class HTTPServerConfiguration {
public:
    // The value of SSLSecurityLevel that leaves the TLS library's own level.
    static constexpr std::uint32_t kLibraryDefaultSecurityLevel = 0xFFFFFFFF;

    explicit HTTPServerConfiguration(const Stringy& section);
    virtual ~HTTPServerConfiguration();

    const Stringy& GetSection() const { return section_; }

    ConfigurationString LogFilePath;             // "logfile.txt"
    ConfigurationNumber LogFileSizeLimit;        // 0: no limit
    ConfigurationString HostName;                // none: every local address
    ConfigurationNumber PortNumber;              // 52311
    ConfigurationNumber MaxConnections;          // 2048 (the protocol caps it)
    ConfigurationNumber MaxRequestLineLength;    // 32768
    ConfigurationNumber ReadTimeOut;             // 60 seconds
    ConfigurationNumber WriteTimeOut;            // 300 seconds
    ConfigurationString ServerRootPath;          // <installation root>/wwwroot
    ConfigurationNumber ThrottleKBPS;            // 0
    ConfigurationString HttpLogDirectoryPath;    // ""
    ConfigurationNumber HttpLogExpirationDays;   // 3
    ConfigurationNumber UseSSLFlag;              // 0
    ConfigurationString SSLCertificateFilePath;  // <installation root>/certfile.pem
    // 0 to 5: the TLS security level; 0 admits 1024-bit keys and SHA-1
    // signatures. kLibraryDefaultSecurityLevel (the default) keeps the library's.
    ConfigurationNumber SSLSecurityLevel;
    ConfigurationNumber DynamicThrottleEnabled;     // 0
    ConfigurationNumber DynamicThrottleMaxKBPS;     // 0
    ConfigurationNumber DynamicThrottleMinKBPS;     // 0
    ConfigurationNumber DynamicThrottlePercentage;  // 0
    // Limits against clients that hold the server's resources: header lines
    // per request; seconds a request body may take after its head (0: no
    // limit); the least bytes per second a body must arrive at on average
    // over a sliding window of seconds, judged after a grace of seconds (0:
    // no minimum); plug-in requests under way at once, in all and from one
    // client address (0: no limit); the body spool's folder ("": the system
    // temporary directory), the longest body it takes and the bytes its
    // files hold at most (0: no spool); the seconds between two log lines of
    // one reason of refusal.
    ConfigurationNumber MaxHeaderCount;              // 100
    ConfigurationNumber RequestTimeOut;              // 1800
    ConfigurationNumber MinReceiveRate;              // 512
    ConfigurationNumber MinSendRate;                 // 512
    ConfigurationNumber ReceiveRateWindow;           // 60
    ConfigurationNumber ReceiveRateGrace;            // 10
    ConfigurationNumber MaxPlugInThreads;            // 256
    ConfigurationNumber MaxPlugInThreadsPerAddress;  // 32
    ConfigurationString BodySpoolPath;               // ""
    ConfigurationNumber MaxSpooledBodySize;          // 67108864 (64 MiB)
    ConfigurationNumber BodySpoolLimit;              // 1073741824 (1 GiB)
    ConfigurationNumber RefusalLogInterval;          // 60
    // The least bytes per second a response must be taken at, on average
    // over the same window after the same grace, not to count as slow at
    // the connection limit (0: only by the address's share).
    // Seconds a request head may take from its first byte (0: only
    // ReadTimeOut bounds it); the most percent of MaxConnections an
    // address's fair share of the places is at the limit (0: no shares).
    ConfigurationNumber RequestHeadTimeOut;         // 20
    ConfigurationNumber ConnectionSharePerAddress;  // 25
    // Event loops (threads) serving the connections side by side, in
    // servers that run more than one; 0: one per processor the process may
    // run on.
    ConfigurationNumber EventLoops;  // 0
    // Bytes of memory the allocator may keep free after a load before the
    // server gives them back (0: never).
    ConfigurationNumber MaxFreeMemoryKept;  // 67108864 (64 MiB)

private:
    Stringy section_;
};
