#include "Sharewell/SettingsStore/SettingsHiveLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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
    DescriptorHandle descriptor(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!descriptor.IsOpen()) return;
    lock_.emplace(std::move(descriptor));
    lock_->LockWithin(std::chrono::milliseconds(kWaitMilliseconds));
}

SettingsHiveLock::~SettingsHiveLock() = default;
