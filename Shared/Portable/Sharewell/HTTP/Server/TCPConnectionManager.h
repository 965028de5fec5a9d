#pragma once
// The loop that serves every connection of the server on one thread: it
// accepts, reads and writes for all of them, waiting on their sockets
// together (epoll, so the number of sockets has no fixed ceiling). The loop
// runs until the status updater reports an abort request.
//
// When accepting or waiting fails for want of resources (descriptors,
// buffers, memory) without a break for 30 seconds, the loop logs
// "TCPConnectionManager: SocketBusyError persisted for 30 seconds, exiting."
// and raises SocketBusyError.

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "Sharewell/HTTP/Server/SocketPoller.h"

class StatusUpdater;
class TCPProtocolBase;

class TCPConnectionManager {
public:
    using Clock = std::chrono::steady_clock;

    explicit TCPConnectionManager(StatusUpdater& status);
    TCPConnectionManager(const TCPConnectionManager&) = delete;
    TCPConnectionManager& operator=(const TCPConnectionManager&) = delete;
    ~TCPConnectionManager();

    // Registers a protocol (not owned); it must outlive the manager's Close.
    void AddProtocol(TCPProtocolBase& protocol);
    // Prepares the process (SIGPIPE ignored, descriptor limit raised) and
    // initialises every protocol (their listening sockets), logging
    // "TCPConnectionManager: Initialize" before and
    // "TCPConnectionManager: Initialize Complete" after.
    void Initialize();
    // Serves until the status updater reports an abort request.
    void Run();
    // Closes every protocol.
    void Close();

    SocketPoller& GetPoller();
    StatusUpdater& GetStatusUpdater() { return status_; }

    // Accepting or waiting failed for want of resources / succeeded again.
    void ReportSocketBusy();
    void ReportSocketProgress();
    // How long resource failures may last before the loop gives up (30 s).
    void SetBusyLimit(std::chrono::milliseconds limit) { busyLimit_ = limit; }

private:
    StatusUpdater& status_;
    std::unique_ptr<SocketPoller> poller_;
    std::vector<TCPProtocolBase*> protocols_;
    std::chrono::milliseconds busyLimit_{30000};
    std::optional<Clock::time_point> busySince_;
};
