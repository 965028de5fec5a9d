#pragma once
// The control channel of the service host. While a StopSignalWatcher lives,
// SIGINT and SIGTERM no longer end the process: each arrival is queued on a
// pipe, whatever thread the signal lands on, and the control thread takes
// them from there in order. Other threads wake the control thread the same
// way. One watcher at a time per process.

class StopSignalWatcher {
public:
    // Installs the handlers; throws ServiceControlError when another watcher
    // is active or the pipe cannot be made.
    StopSignalWatcher();
    StopSignalWatcher(const StopSignalWatcher&) = delete;
    StopSignalWatcher& operator=(const StopSignalWatcher&) = delete;
    // Restores the handlers that were in place before.
    ~StopSignalWatcher();

    // Waits for the next event: a signal number, or 0 for a WakeUp.
    int Wait();
    // Queues a 0 event; safe from any thread and from a signal handler.
    void WakeUp() noexcept;
};
