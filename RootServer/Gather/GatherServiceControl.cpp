/*
 * Holds two process-wide atomic flags, so one thread can ask for a stop and others see it without
 * a lock, and a wait that polls the first flag.
 */
#include "RootServer/Gather/GatherServiceControl.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<bool> stopRequested{false};
std::atomic<bool> stopped{false};

void Sleep(std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

void GatherServiceControl::RequestStop() { stopRequested.store(true); }
void GatherServiceControl::MarkStopped() { stopped.store(true); }
bool GatherServiceControl::IsStopRequested() { return stopRequested.load(); }
bool GatherServiceControl::IsStopped() { return stopped.load(); }

void GatherServiceControl::Reset() {
    stopRequested.store(false);
    stopped.store(false);
}

void GatherServiceControl::Wait(std::uint32_t milliseconds) {
    constexpr std::uint32_t kStep = 200;
    // Wait(1100) sleeps five steps of 200 ms and then the last 100 ms, so a stop is noticed about
    // one step late at most.
    for (std::uint32_t i = 0; i < milliseconds / kStep; ++i) {
        if (IsStopRequested()) return;
        Sleep(kStep);
    }
    if (!IsStopRequested()) Sleep(milliseconds % kStep);
}

bool IsGatherStopRequested() { return GatherServiceControl::IsStopRequested(); }
