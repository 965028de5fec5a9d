#include "RootServer/DownloadEngine/ServiceLoopWake.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Each wake advances the generation; each waiting thread remembers the last
// one it saw. The gather service's loop and the download mirror's loop both
// wait here: with one shared mark, whichever woke first took the other's
// wake, and a filed download request or a finished job then waited up to
// three seconds for the other loop's next look.
struct Signal {
    std::mutex mutex;
    std::condition_variable wake;
    std::uint64_t generation = 0;
};

Signal& TheSignal() {
    static Signal signal;
    return signal;
}

// A thread's first wait sees every wake since the start of the process, so
// none made before it first waited is lost (at worst one turn more).
thread_local std::uint64_t seenGeneration = 0;

}  // namespace

void WakeServiceLoop() {
    Signal& signal = TheSignal();
    {
        std::lock_guard<std::mutex> lock(signal.mutex);
        ++signal.generation;
    }
    signal.wake.notify_all();
}

bool WaitForServiceLoopWake(std::uint32_t milliseconds) {
    Signal& signal = TheSignal();
    std::unique_lock<std::mutex> lock(signal.mutex);
    const bool marked = signal.wake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                             [&signal] { return signal.generation != seenGeneration; });
    seenGeneration = signal.generation;
    return marked;
}
