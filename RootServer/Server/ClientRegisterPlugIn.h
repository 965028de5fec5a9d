#pragma once
// The client register's plug-in: registration requests from agents and
// relays, a background worker that runs the notification passes, a second
// one that registers a relay with its parent when due, and the periodic
// writing of the registration list. The work itself belongs to the
// client-registration slot of the process-wide RootServerSubsystems.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "RootServer/PlugIn/PlugInRequestFrame.h"
#include "RootServer/PlugIn/RootServerSubsystems.h"

// Lets one request thread at a time write the registration list, at most once
// per period; the others go on without waiting.
class RegistrationListWriteGate {
public:
    // Writes when no write is under way and more than periodSeconds have
    // passed since the last write (times in whole seconds since 1970; the
    // last write time kept as its low 32 bits). A failed write counts as a
    // write; its exception passes on. True when this call wrote.
    bool WriteIfDue(std::uint64_t nowSeconds, std::uint32_t periodSeconds, const std::function<void()>& write);

private:
    std::mutex mutex_;
    std::uint32_t lastWrite_ = 0;
    bool writing_ = false;
};

class ClientRegisterPlugIn : public RootServerPlugIn {
public:
    explicit ClientRegisterPlugIn(const RootServerSubsystems& subsystems);
    // Stops the started workers and waits for them, up to 10 seconds.
    ~ClientRegisterPlugIn() override;

    // Starts the two workers (when this server has client registration); a
    // failure to start one marks it ended and passes on.
    void Start() override;
    void Stop() override;
    bool IsStopped() override;

protected:
    void Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log) override;

private:
    void RunWorker();
    void RunParentRegistrationWorker();
    bool StopRequested() const;

    const RootServerSubsystems& subsystems_;
    std::atomic<bool> workerStarted_{false};
    std::atomic<bool> workerEnded_{false};
    std::atomic<bool> parentWorkerStarted_{false};
    std::atomic<bool> parentWorkerEnded_{false};
    std::atomic<bool> stop_{false};
    RegistrationListWriteGate listWriteGate_;
};
