#include "Sharewell/HTTP/Server/HTTPServer.h"

#include "Sharewell/HTTP/Server/HTTPServerConfiguration.h"
#include "Sharewell/Log/StatusUpdater.h"

HTTPServer::HTTPServer(StatusUpdater& status, void* context, std::uint32_t connectionLimit)
    : status_(status), connectionManager_(status), protocol_(status, context, connectionLimit) {}

HTTPServer::~HTTPServer() = default;

void HTTPServer::ApplyConfiguration(const HTTPServerConfiguration& configuration, HTTPProtocol& protocol) {
    constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
    protocol.SetPort(configuration.PortNumber);
    protocol.SetHostName(configuration.HostName.GetText());
    protocol.SetMaxConnections(configuration.MaxConnections);
    HTTPConnectionSettings& settings = protocol.GetSettings();
    settings.maxRequestLineLength = configuration.MaxRequestLineLength;
    settings.readTimeOut = static_cast<std::int64_t>(configuration.ReadTimeOut.GetValue()) * kMicrosecondsPerSecond;
    settings.writeTimeOut = static_cast<std::int64_t>(configuration.WriteTimeOut.GetValue()) * kMicrosecondsPerSecond;
    settings.serverRootPath = configuration.ServerRootPath.GetText();
    settings.throttleKBPS = configuration.ThrottleKBPS;
    settings.useSSL = configuration.UseSSLFlag != 0;
    settings.sslCertificateFilePath = configuration.SSLCertificateFilePath.GetText();
    settings.sslSecurityLevel = configuration.SSLSecurityLevel == HTTPServerConfiguration::kLibraryDefaultSecurityLevel
                                    ? TLSContext::kLibraryDefaultSecurityLevel
                                    : static_cast<int>(configuration.SSLSecurityLevel.GetValue());
    settings.dynamicThrottleEnabled = configuration.DynamicThrottleEnabled != 0;
    settings.dynamicThrottleMaxKBPS = configuration.DynamicThrottleMaxKBPS;
    settings.dynamicThrottleMinKBPS = configuration.DynamicThrottleMinKBPS;
    settings.dynamicThrottlePercentage = configuration.DynamicThrottlePercentage / 100.0;
    settings.maxHeaderCount = configuration.MaxHeaderCount;
    settings.requestTimeOut =
        static_cast<std::int64_t>(configuration.RequestTimeOut.GetValue()) * kMicrosecondsPerSecond;
    settings.minReceiveRate = configuration.MinReceiveRate;
    settings.receiveRateWindow =
        static_cast<std::int64_t>(configuration.ReceiveRateWindow.GetValue()) * kMicrosecondsPerSecond;
    settings.receiveRateGrace =
        static_cast<std::int64_t>(configuration.ReceiveRateGrace.GetValue()) * kMicrosecondsPerSecond;
    settings.maxPlugInRequests = configuration.MaxPlugInThreads;
    settings.maxPlugInRequestsPerAddress = configuration.MaxPlugInThreadsPerAddress;
    settings.bodySpoolPath = configuration.BodySpoolPath.GetText();
    settings.maxSpooledBodySize = configuration.MaxSpooledBodySize;
    settings.bodySpoolLimit = configuration.BodySpoolLimit;
    settings.refusalLogInterval =
        static_cast<std::int64_t>(configuration.RefusalLogInterval.GetValue()) * kMicrosecondsPerSecond;
}

void HTTPServer::Configure(const HTTPServerConfiguration& configuration) {
    ApplyConfiguration(configuration, protocol_);
}

void HTTPServer::Initialize() {
    status_.LogMessage("HTTPServer: Initialize");
    connectionManager_.AddProtocol(protocol_);
    connectionManager_.Initialize();
    status_.LogMessage("HTTPServer: Initialize Complete");
}

void HTTPServer::Run() {
    status_.LogMessage("HTTPServer: Run");
    connectionManager_.Run();
    status_.LogMessage("HTTPServer: Run Complete");
}

void HTTPServer::Close() {
    status_.LogMessage("HTTPServer: Close");
    connectionManager_.Close();
    status_.LogMessage("HTTPServer: Close Complete");
}
