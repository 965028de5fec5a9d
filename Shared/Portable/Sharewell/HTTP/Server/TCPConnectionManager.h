#pragma once
// The loop that serves the connections of its protocols on one thread: it
// accepts, reads and writes for all of them, waiting on their sockets
// together (epoll, so the number of sockets has no fixed ceiling). The loop
// runs until the status updater reports an abort request or RequestStop is
// called. A server may run several (HTTPServer's event loops), each on a
// thread of its own with a protocol of its own.
//
// When accepting or waiting fails for want of resources (descriptors,
// buffers, memory) without a break for 30 seconds, the loop logs
// "TCPConnectionManager: SocketBusyError persisted for 30 seconds, exiting."
// and raises SocketBusyError.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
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
    // Serves until the status updater reports an abort request or
    // RequestStop is called.
    void Run();
    // Ends the current Run, or the next one if none runs, within one pass;
    // it holds until ClearStopRequest. Safe from any thread.
    void RequestStop();
    void ClearStopRequest() { stopRequested_ = false; }
    // Whether the caller is the thread running this manager's loop now: a
    // wake-up asked for on it needs no event (the pass looks at its work
    // before it waits).
    bool IsLoopThread() const { return loopThread_.load() == std::this_thread::get_id(); }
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
    std::atomic<bool> stopRequested_{false};
    std::atomic<std::thread::id> loopThread_{};
};
