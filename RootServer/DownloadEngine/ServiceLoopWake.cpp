#include "RootServer/DownloadEngine/ServiceLoopWake.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct Signal {
    std::mutex mutex;
    std::condition_variable wake;
    bool marked = false;
};

Signal& TheSignal() {
    static Signal signal;
    return signal;
}

}  // namespace

void WakeServiceLoop() {
    Signal& signal = TheSignal();
    {
        std::lock_guard<std::mutex> lock(signal.mutex);
        signal.marked = true;
    }
    signal.wake.notify_all();
}

bool WaitForServiceLoopWake(std::uint32_t milliseconds) {
    Signal& signal = TheSignal();
    std::unique_lock<std::mutex> lock(signal.mutex);
    const bool marked =
        signal.wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [&signal] { return signal.marked; });
    signal.marked = false;
    return marked;
}
