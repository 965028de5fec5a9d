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
//
// Event loops: a server whose CreateLoopProtocol makes protocols of its class
// and whose Initialize calls InitializeEventLoops serves on as many loops as
// the protocol's settings ask (eventLoops, 0: one per processor the process
// may run on): the first on the caller's thread in Run, each other on a
// thread of its own with a protocol and a connection manager of its own
// (HTTPProtocol, "Event loops").

#include <cstddef>
#include <memory>
#include <vector>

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
    // Logs "HTTPServer: Run", runs the managers' loops until the abort
    // request, logs "HTTPServer: Run Complete". SocketBusyError of any loop
    // ends them all and passes through.
    virtual void Run();
    // Logs "HTTPServer: Close", closes the managers (and so the
    // connections), logs "HTTPServer: Close Complete".
    virtual void Close();

    // Copies a configuration into a protocol: port, host name (empty when
    // none), connection limit, request-line limit, read and write time-outs
    // (seconds into microseconds), server root, throttle, SSL flag,
    // certificate and security level, the dynamic throttle (the percentage
    // divided by 100), and the limits against clients that hold resources
    // (header count, body time-out and rate with its window and grace, plug-in
    // slots in all and per address, the body spool, the refusal log's
    // interval, the head's deadline and the share of the connections an
    // address may hold at the limit; seconds into microseconds).
    static void ApplyConfiguration(const HTTPServerConfiguration& configuration, HTTPProtocol& protocol);

    HTTPProtocol& GetProtocol() { return protocol_; }
    TCPConnectionManager& GetConnectionManager() { return connectionManager_; }
    StatusUpdater& GetStatusUpdater() { return status_; }
    std::size_t GetEventLoopCount() const { return loops_.size() + 1; }

protected:
    // A protocol of the class the server serves, for another event loop;
    // null (the default) keeps the server on one loop.
    virtual std::unique_ptr<HTTPProtocol> CreateLoopProtocol();
    // After first is initialised on connectionManager_: starts the other
    // loops its settings ask for, each protocol joined to first's group and
    // initialised. A loop that cannot be set up is left out (logged as
    // "HTTPServer: event loop N could not be set up: <reason>"). Logs
    // "HTTPServer: N event loops" when there are more than one.
    void InitializeEventLoops(HTTPProtocol& first);
    // Destroys the other loops' protocols and managers; a subclass whose
    // first protocol is its own member calls it in its destructor.
    void DestroyEventLoops() { loops_.clear(); }

    StatusUpdater& status_;
    TCPConnectionManager connectionManager_;
    HTTPProtocol protocol_;

private:
    struct EventLoop {
        std::unique_ptr<TCPConnectionManager> manager;
        std::unique_ptr<HTTPProtocol> protocol;  // destroyed before its manager
    };
    std::vector<EventLoop> loops_;  // beyond the first
};
