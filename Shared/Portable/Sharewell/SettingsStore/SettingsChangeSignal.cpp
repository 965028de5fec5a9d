/*
 * Lets threads sleep until the process's settings change, using one mutex, one condition variable
 * and two counters. Both signalling functions raise their counter under the mutex before
 * notifying, so a waiter cannot miss a change between its check and its sleep.
 */
#include "Sharewell/SettingsStore/SettingsChangeSignal.h"

#include <condition_variable>
#include <mutex>

namespace {

struct ChangeSignal {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t generation = 0;
    std::uint64_t wakeups = 0;
};

// Never destroyed: watches may still wait while the process exits.
ChangeSignal& Signal() {
    static ChangeSignal* signal = new ChangeSignal;
    return *signal;
}

}  // namespace

std::uint64_t SettingsChangeGeneration() {
    ChangeSignal& signal = Signal();
    std::lock_guard lock(signal.mutex);
    return signal.generation;
}

void SignalSettingsChange() {
    ChangeSignal& signal = Signal();
    {
        std::lock_guard lock(signal.mutex);
        ++signal.generation;
    }
    signal.changed.notify_all();
}

void WakeSettingsWatchers() {
    ChangeSignal& signal = Signal();
    {
        std::lock_guard lock(signal.mutex);
        ++signal.wakeups;
    }
    signal.changed.notify_all();
}

std::uint64_t WaitForSettingsChange(std::uint64_t seen, std::chrono::milliseconds timeout) {
    ChangeSignal& signal = Signal();
    std::unique_lock lock(signal.mutex);
    // Cancelling has a counter of its own, so a cancelled wait ends with the generation unchanged.
    // Wakeups that came before this snapshot do not end the wait.
    const std::uint64_t wakeups = signal.wakeups;
    signal.changed.wait_for(lock, timeout, [&] { return signal.generation != seen || signal.wakeups != wakeups; });
    return signal.generation;
}
