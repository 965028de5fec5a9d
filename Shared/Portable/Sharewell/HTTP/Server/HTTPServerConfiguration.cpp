/*
 * Binds each setting of an HTTP server to its name and default as the object is built. The members
 * take the section passed in and one common subsection, so two servers' settings are told apart by
 * their section alone. HTTPServer::ApplyConfiguration later copies most of them into a protocol,
 * turning seconds into microseconds on the way.
 */
#include "Sharewell/HTTP/Server/HTTPServerConfiguration.h"

#include "Sharewell/Paths/InstallationRoot.h"

namespace {

constexpr int kScope = 2;
constexpr const char* kSubsection = "HTTPServer";

}  // namespace

// The initialisers use the parameter section rather than section_, which is declared last and so
// is not yet built when the settings are. The defaults hang together: 25 percent of 2048
// connections caps an address's share at 512, 32 of the 256 plug-in slots go to one address at
// most, and the 1 GiB spool has room for sixteen bodies of the longest size, 64 MiB. The header
// repeats the defaults in its comments, so change both together.
HTTPServerConfiguration::HTTPServerConfiguration(const Stringy& section)
    : LogFilePath(kScope, section, kSubsection, "LogFilePath", "logfile.txt"),
      LogFileSizeLimit(kScope, section, kSubsection, "LogFileSizeLimit", 0),
      HostName(kScope, section, kSubsection, "HostName", nullptr),
      PortNumber(kScope, section, kSubsection, "PortNumber", 52311),
      MaxConnections(kScope, section, kSubsection, "MaxConnections", 2048),
      MaxRequestLineLength(kScope, section, kSubsection, "MaxRequestLineLength", 32768),
      ReadTimeOut(kScope, section, kSubsection, "ReadTimeOut", 60),
      WriteTimeOut(kScope, section, kSubsection, "WriteTimeOut", 300),
      ServerRootPath(kScope, section, kSubsection, "ServerRootPath", InstallationPath("wwwroot").c_str()),
      ThrottleKBPS(kScope, section, kSubsection, "ThrottleKBPS", 0),
      HttpLogDirectoryPath(kScope, section, kSubsection, "HttpLogDirectoryPath", ""),
      HttpLogExpirationDays(kScope, section, kSubsection, "HttpLogExpirationDays", 3),
      UseSSLFlag(kScope, section, kSubsection, "UseSSLFlag", 0),
      SSLCertificateFilePath(kScope, section, kSubsection, "SSLCertificateFilePath",
                             InstallationPath("certfile.pem").c_str()),
      SSLSecurityLevel(kScope, section, kSubsection, "SSLSecurityLevel", kLibraryDefaultSecurityLevel),
      DynamicThrottleEnabled(kScope, section, kSubsection, "DynamicThrottleEnabled", 0),
      DynamicThrottleMaxKBPS(kScope, section, kSubsection, "DynamicThrottleMaxKBPS", 0),
      DynamicThrottleMinKBPS(kScope, section, kSubsection, "DynamicThrottleMinKBPS", 0),
      DynamicThrottlePercentage(kScope, section, kSubsection, "DynamicThrottlePercentage", 0),
      MaxHeaderCount(kScope, section, kSubsection, "MaxHeaderCount", 100),
      RequestTimeOut(kScope, section, kSubsection, "RequestTimeOut", 1800),
      MinReceiveRate(kScope, section, kSubsection, "MinReceiveRate", 512),
      MinSendRate(kScope, section, kSubsection, "MinSendRate", 512),
      ReceiveRateWindow(kScope, section, kSubsection, "ReceiveRateWindow", 60),
      ReceiveRateGrace(kScope, section, kSubsection, "ReceiveRateGrace", 10),
      MaxPlugInThreads(kScope, section, kSubsection, "MaxPlugInThreads", 256),
      MaxPlugInThreadsPerAddress(kScope, section, kSubsection, "MaxPlugInThreadsPerAddress", 32),
      BodySpoolPath(kScope, section, kSubsection, "BodySpoolPath", ""),
      MaxSpooledBodySize(kScope, section, kSubsection, "MaxSpooledBodySize", 64u << 20),
      BodySpoolLimit(kScope, section, kSubsection, "BodySpoolLimit", 1u << 30),
      RefusalLogInterval(kScope, section, kSubsection, "RefusalLogInterval", 60),
      RequestHeadTimeOut(kScope, section, kSubsection, "RequestHeadTimeOut", 20),
      ConnectionSharePerAddress(kScope, section, kSubsection, "ConnectionSharePerAddress", 25),
      EventLoops(kScope, section, kSubsection, "EventLoops", 0),
      MaxFreeMemoryKept(kScope, section, kSubsection, "MaxFreeMemoryKept", 64u << 20),
      section_(section) {}

HTTPServerConfiguration::~HTTPServerConfiguration() = default;
