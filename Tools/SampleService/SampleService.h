#pragma once
// The sample service's work: a heartbeat line through the status updater at
// each interval until a stop request.

#include "Sharewell/Log/LogFileStatusUpdater.h"
#include "Sharewell/Threads/Event.h"
#include "Tools/SampleService/SampleSettings.h"

#include <atomic>
#include <cstdint>

class SampleService {
public:
    explicit SampleService(SampleSettings settings);

    // The run callback: returns after a stop request.
    void Run();
    // The stop callback: sets the stop flag, wakes Run and asks the status
    // updater to abort.
    void Stop();

    std::uint64_t HeartbeatCount() const { return heartbeats_.load(); }

private:
    const SampleSettings settings_;
    LogFileStatusUpdater status_;
    ManualResetEvent stopEvent_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<std::uint64_t> heartbeats_{0};
};
