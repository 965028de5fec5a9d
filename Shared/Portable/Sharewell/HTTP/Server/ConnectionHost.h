#pragma once
// What a connection needs of the protocol that accepted it.

#include <chrono>
#include <cstddef>
#include <memory>

class BodySpool;
class ConnectionHooks;
class HTTPConnection;
class PlugInSlots;
class RefusalLog;
class RequestLogSink;
class SocketPoller;
class TLSContext;

class ConnectionHost {
public:
    virtual ~ConnectionHost();

    virtual SocketPoller& GetPoller() = 0;
    // The TLS context of an HTTPS server; null for plain HTTP.
    virtual const TLSContext* GetTLSContext() = 0;
    // Null when no request log is set.
    virtual RequestLogSink* GetRequestLog() = 0;
    // Null when no hooks are set.
    virtual ConnectionHooks* GetConnectionHooks() = 0;
    // The connection has closed and may serve the next accepted socket.
    virtual void ConnectionClosed(HTTPConnection& connection) = 0;
    // Asks the manager's thread to serve the connection again soon. Safe
    // from any thread.
    virtual void WakeConnection(HTTPConnection& connection) = 0;
    // Asks the manager's thread to serve the connection at a time.
    virtual void WakeConnectionAt(HTTPConnection& connection, std::chrono::steady_clock::time_point when) = 0;
    // The plug-in slots of the protocol.
    virtual const std::shared_ptr<PlugInSlots>& GetPlugInSlots() = 0;
    // Where long bodies wait until they are whole; null: nowhere (they
    // stream to their plug-ins).
    virtual const std::shared_ptr<BodySpool>& GetBodySpool() = 0;
    // Where refusals are logged.
    virtual RefusalLog& GetRefusalLog() = 0;
    // This loop's place among the plug-in slots' waiters: a connection that
    // finds no slot free to its client waits there behind those that asked
    // before on every loop, and the loop serves it again (OnWake) holding
    // the slot it was given.
    virtual std::size_t GetPlugInSlotLoop() = 0;
    // The connection waits for a request and holds none of one yet (idle), or
    // no longer does. The oldest idle connection makes room when the
    // connection limit is reached.
    virtual void ConnectionIdle(HTTPConnection& connection, bool idle) = 0;
    // Connections serving a socket now, the caller's own included.
    virtual std::size_t CountOpenConnections() = 0;
    // The event loops that serve the server's connections side by side.
    virtual std::size_t CountEventLoops() = 0;
};
