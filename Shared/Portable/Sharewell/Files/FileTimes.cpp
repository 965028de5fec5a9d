/*
 * Converts between Instants, FILETIME counts and timespecs, and tells whether a path lies on a FAT
 * volume. Every conversion goes through whole microseconds, so anything finer is dropped on the
 * way. The conversions keep no state and never look at the volume.
 */
#include "Sharewell/Files/FileTimes.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <limits>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/FileTimesInternal.h"

namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
constexpr std::int64_t kEpochOffsetMicroseconds = kFileTimeEpochOffsetSeconds * kMicrosecondsPerSecond;

}  // namespace

std::uint64_t InstantToFileTime(Instant time) {
    const std::int64_t microseconds = time.GetMicroseconds();
    // Checked before the addition, since a negative sum cast to unsigned would become a huge time.
    if (microseconds < -kEpochOffsetMicroseconds) {
        return 0;
    }
    const auto since1601 = static_cast<std::uint64_t>(microseconds + kEpochOffsetMicroseconds);
    // Times too large for 64 bits are held at the largest value instead of wrapping. In range,
    // instant 0 gives 116,444,736,000,000,000.
    if (since1601 > std::numeric_limits<std::uint64_t>::max() / 10) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return since1601 * 10;
}

Instant FileTimeToInstant(std::uint64_t fileTime) {
    // Dividing first brings even the largest count within the signed range; 15 units become 1
    // microsecond.
    return Instant(static_cast<std::int64_t>(fileTime / 10) - kEpochOffsetMicroseconds);
}

Instant InstantFromTimespec(const timespec& time) {
    return Instant(static_cast<std::int64_t>(time.tv_sec) * kMicrosecondsPerSecond + time.tv_nsec / 1000);
}

timespec TimespecFromInstant(Instant time) {
    timespec result{};
    result.tv_sec = static_cast<time_t>(time.GetSeconds());
    result.tv_nsec = static_cast<long>(
        (time.GetMicroseconds() - static_cast<std::int64_t>(result.tv_sec) * kMicrosecondsPerSecond) * 1000);
    return result;
}

bool IsPathOnFATVolume(const FileLocation& path) {
    struct statfs volume {};
    // A file not made yet has no volume of its own, so its folder answers; a bare name has an
    // empty folder, which stands for the current one.
    if (::statfs(path.GetSystemPath().c_str(), &volume) != 0) {
        const FileLocation folder = path.GetDirectory();
        const std::string folderPath = folder.IsEmpty() ? std::string(".") : folder.GetSystemPath();
        if (::statfs(folderPath.c_str(), &volume) != 0) {
            return false;
        }
    }
    return volume.f_type == MSDOS_SUPER_MAGIC;
}
