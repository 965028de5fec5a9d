#include "Sharewell/SettingsStore/SettingsHiveLock.h"

#include <chrono>
#include <fcntl.h>
#include <string>

#include "Sharewell/SettingsStore/SettingsHiveFile.h"

SettingsHiveLock::SettingsHiveLock(SettingsHive hive) {
    const std::string path = SettingsHiveFile::PathOf(hive) + ".lock";
    if (SettingsHiveFile::MakeFolderFor(path) != SettingsResult::Success) return;
    // A link at the lock's place is not followed: root would create or
    // open whatever file it names.
    DescriptorHandle descriptor(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!descriptor.IsOpen()) return;
    lock_.emplace(std::move(descriptor));
    lock_->LockWithin(std::chrono::milliseconds(kWaitMilliseconds));
}

SettingsHiveLock::~SettingsHiveLock() = default;
