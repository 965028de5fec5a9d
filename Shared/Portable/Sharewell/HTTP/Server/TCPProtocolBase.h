#pragma once
// A protocol served by the connection manager: it owns a listening socket and
// its connections, and takes part in each pass of the manager's loop.
//
// Each pass: PrepareSelect on every protocol (it may shorten the wait), one
// wait for ready sockets, then ProcessSelect on every protocol, which serves
// the ready sockets it owns. A subclass may do its own work around the base
// class's ProcessSelect.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/HTTP/Server/SocketPoller.h"

class StatusUpdater;
class TCPConnectionManager;

struct SelectPass {
    using Clock = std::chrono::steady_clock;

    explicit SelectPass(SocketPoller& socketPoller) : poller(socketPoller) {}

    SocketPoller& poller;
    Clock::time_point now;
    std::chrono::milliseconds wait{100};  // the longest wait of this pass
    std::vector<ReadySocket> ready;       // filled by the wait
};

class TCPProtocolBase {
public:
    explicit TCPProtocolBase(StatusUpdater& status);
    TCPProtocolBase(const TCPProtocolBase&) = delete;
    TCPProtocolBase& operator=(const TCPProtocolBase&) = delete;
    virtual ~TCPProtocolBase();

    // Opens the listening socket.
    virtual void Initialize() = 0;
    // Closes the listening socket and every connection.
    virtual void Close() = 0;
    virtual void PrepareSelect(SelectPass& pass) = 0;
    virtual void ProcessSelect(SelectPass& pass) = 0;
    virtual void SetPort(std::uint32_t port);
    // Empty or null: every local IPv4 address.
    virtual void SetHostName(const char* hostName);
    virtual void SetMaxConnections(std::uint32_t maxConnections);
    // After Initialize: the port actually bound (so port 0 gives the one chosen).
    virtual std::uint32_t GetPort();
    virtual const char* GetHostName();
    virtual std::uint32_t GetMaxConnections();
    virtual void AcceptConnections() = 0;

    // Called by TCPConnectionManager::AddProtocol.
    void AttachToManager(TCPConnectionManager& manager) { manager_ = &manager; }

protected:
    StatusUpdater& GetStatusUpdater() const { return status_; }
    // Null until the protocol was added to a manager.
    TCPConnectionManager* GetManager() const { return manager_; }
    // A non-blocking IPv4 socket with SO_REUSEADDR, bound to the host name and
    // port and listening; records the bound port. SocketSetupError on failure.
    DescriptorHandle OpenListeningSocket();

private:
    StatusUpdater& status_;
    TCPConnectionManager* manager_ = nullptr;
    std::uint32_t port_ = 52311;
    std::string hostName_;
    std::uint32_t maxConnections_ = 2048;
};
