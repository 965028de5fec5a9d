#pragma once
// The gather forwarding service: a small HTTP server with the two
// forwarding plug-ins and nothing else (every other path answers 501), run
// as a service with the host's switches. Its settings are agent-style
// values of section "GatherService" (subsection "HTTPServer" for the
// server); its port is PortNumber, 52310 unless set, the port the root
// server's forwarding adapters call.

#include <atomic>
#include <cstdint>

#include "Sharewell/HTTP/Server/HTTPConnection.h"
#include "Sharewell/HTTP/Server/HTTPProtocol.h"
#include "Sharewell/HTTP/Server/HTTPServer.h"
#include "Sharewell/HTTP/Server/HTTPServerConfiguration.h"
#include "Sharewell/HTTP/Server/ObjectPool.h"
#include "Sharewell/Log/LogFileStatusUpdater.h"

// The service's default port, and its address when no host name is set.
inline constexpr std::uint32_t kGatherServiceDefaultPort = 52310;
inline constexpr const char* kGatherServiceDefaultHostName = "127.0.0.1";

class GatherServiceConnection : public HTTPConnection {
public:
    using HTTPConnection::HTTPConnection;
    // No files: 501.
    void ServeFile(const StringPL& path) override;
};

class GatherServiceProtocol : public HTTPProtocol {
public:
    GatherServiceProtocol(StatusUpdater& status, std::uint32_t connectionLimit);
    ~GatherServiceProtocol() override;
    std::size_t GetConnectionCount() override;
    HTTPConnection* GetConnection(std::size_t index) override;
    HTTPConnection* CreateConnection() override;
    void DestroyConnections() override;

private:
    ObjectPool<GatherServiceConnection> pool_;
};

class GatherServiceServer : public HTTPServer {
public:
    explicit GatherServiceServer(StatusUpdater& status);
    ~GatherServiceServer() override;
    // The port, host name (127.0.0.1 when none is set), connection limit,
    // request-line limit, time-outs, server root and throttle of the
    // configuration; no SSL, no dynamic throttle.
    void Configure(const HTTPServerConfiguration& configuration) override;
    // Logs "GatherServiceServer: Initialize", opens the socket, logs
    // "GatherServiceServer: Initialize Complete".
    void Initialize() override;
    GatherServiceProtocol& GetServiceProtocol() { return protocol_; }

private:
    GatherServiceProtocol protocol_;
};

class GatherForwardingService {
public:
    GatherForwardingService();
    // The run callback: log file, plug-ins started, then a server per pass
    // until a stop; on stop the plug-ins are stopped and polled up to 60 times.
    void Run();
    // The stop callback: the stop flag, then the abort request.
    void Stop();

    LogFileStatusUpdater& GetStatus() { return status_; }

private:
    // The working folder and the secret the root server signs with, made
    // when missing; response files a stopped service left are removed.
    void PrepareWorkingFolder();

    LogFileStatusUpdater status_;
    HTTPServerConfiguration configuration_;
};

inline constexpr const char* kGatherServiceName = "GatherService";
inline constexpr const char* kGatherServiceDisplayName = "Vantrel Viravoziri GatherService";

int GatherServiceEntry(int argc, char** argv);
