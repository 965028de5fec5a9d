#pragma once
// The HTTP protocol over TCP: the listening socket, the accepting of
// connections into a fixed-size pool, and the serving of their sockets in
// each pass of the connection manager's loop.
//
// A subclass that serves its own connection class overrides the four pool
// slots (GetConnectionCount, GetConnection, CreateConnection,
// DestroyConnections); closed connections are reused for new sockets before
// CreateConnection is asked for another.
//
// At the connection limit the oldest idle connection (one waiting for a
// request it has not begun to send) is closed to make room for a new one;
// with none idle, new clients wait in the backlog and the listener looks
// again every 100 ms.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <queue>
#include <vector>

#include "Sharewell/HTTP/Server/ConnectionHost.h"
#include "Sharewell/HTTP/Server/HTTPConnection.h"
#include "Sharewell/HTTP/Server/HTTPConnectionSettings.h"
#include "Sharewell/HTTP/Server/ObjectPool.h"
#include "Sharewell/HTTP/Server/RefusalLog.h"
#include "Sharewell/HTTP/Server/TCPProtocolBase.h"
#include "Sharewell/HTTP/Server/TLSTransport.h"

class BodySpool;
class RequestLogSink;

class HTTPProtocol : public TCPProtocolBase, private ConnectionHost {
public:
    using Clock = std::chrono::steady_clock;

    // The shared server's connection limit; the root server builds its
    // protocol with a larger one.
    static constexpr std::uint32_t kDefaultConnectionLimit = 1023;

    // context is handed to every connection; connectionLimit caps
    // SetMaxConnections and sizes the pool.
    HTTPProtocol(StatusUpdater& status, void* context = nullptr,
                 std::uint32_t connectionLimit = kDefaultConnectionLimit);
    ~HTTPProtocol() override;

    // Opens the listening socket and, with useSSL, loads the TLS context.
    void Initialize() override;
    // Closes the listening socket, closes every connection (waiting for
    // running plug-ins) and destroys the connections.
    void Close() override;
    void PrepareSelect(SelectPass& pass) override;
    void ProcessSelect(SelectPass& pass) override;
    // Caps the value at the protocol's connection limit.
    void SetMaxConnections(std::uint32_t maxConnections) override;
    void AcceptConnections() override;

    // The pool slots.
    virtual std::size_t GetConnectionCount();
    virtual HTTPConnection* GetConnection(std::size_t index);
    // A new connection over the settings, the status updater and the
    // context; null when the pool is full.
    virtual HTTPConnection* CreateConnection();
    virtual void DestroyConnections();

    // The settings block the connections are built over.
    HTTPConnectionSettings& GetSettings() { return settings_; }
    const HTTPConnectionSettings& GetSettings() const { return settings_; }
    // Where each finished request is reported (not owned; null: nowhere).
    void SetRequestLog(RequestLogSink* sink) { requestLog_ = sink; }
    // The hooks every connection consults (not owned; null: none). Set
    // before Initialize.
    void SetConnectionHooks(ConnectionHooks* hooks) { hooks_ = hooks; }
    // Connections serving a socket now (readable from any thread).
    std::size_t GetOpenConnectionCount() const { return openConnections_; }
    // Plug-in requests launched and not yet finished, in all and from one
    // client address.
    std::size_t GetRunningPlugInCount() const;
    std::size_t GetRunningPlugInCount(std::uint32_t clientAddress) const;
    // Bytes of request bodies held in the body spool's files now.
    std::uint64_t GetSpooledBodyBytes() const;
    // Where refusals are logged (rate-limited per reason); layers above log
    // their own refusals here too.
    RefusalLog& GetRefusalLog() override { return refusalLog_; }
    std::uint32_t GetConnectionLimit() const { return connectionLimit_; }

protected:
    using TCPProtocolBase::GetStatusUpdater;
    void* GetContext() const { return context_; }

private:
    class Listener : public PollClient {
    public:
        Listener(HTTPProtocol& protocol, const void* owner) : PollClient(owner), protocol_(protocol) {}
        void OnSocketEvent(unsigned events) override;

    private:
        HTTPProtocol& protocol_;
    };

    struct Timer {
        Clock::time_point when;
        HTTPConnection* connection;
        bool operator>(const Timer& other) const { return when > other.when; }
    };

    // ConnectionHost
    SocketPoller& GetPoller() override;
    const TLSContext* GetTLSContext() override { return tls_.get(); }
    RequestLogSink* GetRequestLog() override { return requestLog_; }
    ConnectionHooks* GetConnectionHooks() override { return hooks_; }
    void ConnectionClosed(HTTPConnection& connection) override;
    void WakeConnection(HTTPConnection& connection) override;
    void WakeConnectionAt(HTTPConnection& connection, Clock::time_point when) override;
    const std::shared_ptr<PlugInSlots>& GetPlugInSlots() override { return plugInSlots_; }
    const std::shared_ptr<BodySpool>& GetBodySpool() override { return bodySpool_; }
    void WaitForPlugInSlot(HTTPConnection& connection) override;
    void ConnectionIdle(HTTPConnection& connection, bool idle) override;
    std::size_t CountOpenConnections() override { return openConnections_; }

    void ServeSlotWaiters();
    // A client waits in the listening socket's backlog.
    bool ClientWaiting() const;
    // Closes the connection idle the longest; false when none is idle.
    bool CloseOldestIdle();
    HTTPConnection* TakeIdleConnection();
    void PauseListener(Clock::duration pause);
    void SetListenerInterest(bool listening);

    void* context_;
    const std::uint32_t connectionLimit_;
    HTTPConnectionSettings settings_;
    ObjectPool<HTTPConnection> pool_;
    std::unique_ptr<TLSContext> tls_;
    RequestLogSink* requestLog_ = nullptr;
    ConnectionHooks* hooks_ = nullptr;

    DescriptorHandle listenSocket_;
    Listener listener_;
    bool listening_ = false;
    bool listenerPaused_ = false;
    Clock::time_point listenerPausedUntil_;

    std::vector<HTTPConnection*> idle_;  // closed connections ready for reuse
    std::atomic<std::size_t> openConnections_{0};

    std::shared_ptr<PlugInSlots> plugInSlots_;
    std::shared_ptr<BodySpool> bodySpool_;
    RefusalLog refusalLog_;
    std::deque<HTTPConnection*> slotWaiters_;
    bool slotFreed_ = false;  // under wakeMutex_
    HTTPConnection* idleOldest_ = nullptr;
    HTTPConnection* idleNewest_ = nullptr;

    std::mutex wakeMutex_;
    std::vector<HTTPConnection*> woken_;
    std::vector<HTTPConnection*> wokenBeingServed_;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers_;
    Clock::time_point nextTimeoutScan_;
};
