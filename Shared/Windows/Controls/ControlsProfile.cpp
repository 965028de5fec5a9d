/*
 * Looks up a setting through a process-wide reader guarded by a mutex, or returns the caller's
 * default while none is set.
 */
#include "Windows/Controls/ControlsProfile.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& ReaderMutex() {
    static std::mutex mutex;
    return mutex;
}

ControlsProfileIntReader& Reader() {
    static ControlsProfileIntReader reader;
    return reader;
}

}  // namespace

int GetControlsProfileInt(const std::string& section, const std::string& entry, int defaultValue) {
    ControlsProfileIntReader reader;
    {
        // The lock covers just the copy; the reader runs unlocked, so it may ask for another
        // setting without blocking on this mutex.
        const std::lock_guard<std::mutex> lock(ReaderMutex());
        reader = Reader();
    }
    return reader ? reader(section, entry, defaultValue) : defaultValue;
}
