#pragma once
// The HTTP server: a connection manager serving one HTTP protocol, with the
// log lines its callers watch for.
//
//   Configure(configuration)  copies the settings into the protocol
//   Initialize()              opens the listening socket
//   Run()                     serves until the status updater reports an abort
//   Close()                   closes every connection
//
// A subclass that serves its own protocol class registers that protocol in
// its Initialize and configures it with ApplyConfiguration; the server's own
// protocol then stays unused.

#include "Sharewell/HTTP/Server/HTTPProtocol.h"
#include "Sharewell/HTTP/Server/TCPConnectionManager.h"

class HTTPServerConfiguration;
class StatusUpdater;

class HTTPServer {
public:
    // context is handed to the protocol and on to every connection.
    // connectionLimit: the most connections its protocol can ever hold
    // (SetMaxConnections stays below it).
    explicit HTTPServer(StatusUpdater& status, void* context = nullptr,
                        std::uint32_t connectionLimit = HTTPProtocol::kDefaultConnectionLimit);
    HTTPServer(const HTTPServer&) = delete;
    HTTPServer& operator=(const HTTPServer&) = delete;
    virtual ~HTTPServer();

    virtual void Configure(const HTTPServerConfiguration& configuration);
    // Logs "HTTPServer: Initialize", registers the protocol with the manager
    // and initialises the manager, then logs "HTTPServer: Initialize Complete".
    virtual void Initialize();
    // Logs "HTTPServer: Run", runs the manager's loop, logs "HTTPServer: Run
    // Complete". SocketBusyError passes through.
    virtual void Run();
    // Logs "HTTPServer: Close", closes the manager (and so the connections),
    // logs "HTTPServer: Close Complete".
    virtual void Close();

    // Copies a configuration into a protocol: port, host name (empty when
    // none), connection limit, request-line limit, read and write time-outs
    // (seconds into microseconds), server root, throttle, SSL flag,
    // certificate and security level, the dynamic throttle (the percentage
    // divided by 100), and the limits against clients that hold resources
    // (header count, body time-out and rate with its window and grace, plug-in
    // slots in all and per address, the body spool, the refusal log's
    // interval; seconds into microseconds).
    static void ApplyConfiguration(const HTTPServerConfiguration& configuration, HTTPProtocol& protocol);

    HTTPProtocol& GetProtocol() { return protocol_; }
    TCPConnectionManager& GetConnectionManager() { return connectionManager_; }
    StatusUpdater& GetStatusUpdater() { return status_; }

protected:
    StatusUpdater& status_;
    TCPConnectionManager connectionManager_;
    HTTPProtocol protocol_;
};
