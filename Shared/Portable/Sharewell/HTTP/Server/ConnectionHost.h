#pragma once
// What a connection needs of the protocol that accepted it.

#include <chrono>

class ConnectionHooks;
class HTTPConnection;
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
};
