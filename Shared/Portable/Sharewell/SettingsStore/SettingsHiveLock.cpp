#include "Sharewell/SettingsStore/SettingsHiveLock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Sharewell/SettingsStore/SettingsHiveFile.h"

namespace {

// Creates a folder and its missing parents; false when one cannot be made.
bool MakeLockFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string partial = folder.substr(0, slash);
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

}  // namespace

SettingsHiveLock::SettingsHiveLock(SettingsHive hive) {
    const std::string path = SettingsHiveFile::PathOf(hive) + ".lock";
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeLockFolders(path.substr(0, slash))) return;
    descriptor_.Reset(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!descriptor_.IsOpen()) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        if (flock(descriptor_.Get(), LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
}

SettingsHiveLock::~SettingsHiveLock() {
    // Closing the descriptor drops the lock as well; unlocking first frees it
    // even while a forked child still holds a copy of the descriptor.
    if (held_) flock(descriptor_.Get(), LOCK_UN);
}
