/*
 * Builds random leaf names and claims them on disk. Both creators join a candidate to the folder,
 * try to create it exclusively, and draw another name only when that one is taken. The file system
 * thus decides who owns a name, with no separate existence check that another process could slip
 * past.
 */
#include "Sharewell/Files/UniqueNames.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include <unistd.h>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/SystemError/LastError.h"
#include "Sharewell/SystemError/Win32Codes.h"

namespace {

std::uint32_t RandomNumber() {
    std::uint32_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value)) {
        return value;
    }
    // No entropy yet (early boot): a counter mixed with the clock and the process.
    static std::atomic<std::uint32_t> counter{0};
    // The clock's high half is folded into its low half and the process id goes into the upper 16
    // bits. The counter's step is odd, so it runs through all 32-bit values before repeating,
    // which keeps calls within the same tick apart.
    const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return static_cast<std::uint32_t>(ticks ^ (ticks >> 32)) ^ (static_cast<std::uint32_t>(::getpid()) << 16) ^
           counter.fetch_add(0x9E3779B9u);
}

}  // namespace

std::string MakeUniqueLeafName(const char* prefix) {
    std::string name = std::string(prefix ? prefix : "").substr(0, 3);
    // Eight digits and the closing NUL; "%08x" pads, so 0x2f gives "0000002f".
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(RandomNumber()));
    name += digits;
    name += ".tmp";
    return name;
}

namespace {

// Bounds the search, so a run of taken names ends in an error and not in an endless loop.
constexpr int kNameAttempts = 100;

}  // namespace

DescriptorHandle CreateUniqueFile(const FileLocation& folder, const char* prefix, FileLocation& created, mode_t mode) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const FileLocation candidate = FileLocation::FileLocationJoin(folder, MakeUniqueLeafName(prefix).c_str());
        // O_EXCL makes open fail with EEXIST on an existing name, even a dangling link, where it
        // would otherwise open what is there.
        const int handle = ::open(candidate.GetSystemPath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (handle >= 0) {
            created = candidate;
            return DescriptorHandle(handle);
        }
        // Another name cannot cure a missing folder or a refused permission, so other errors are
        // thrown at once.
        if (errno != EEXIST) {
            ThrowFileErrorFromErrno(errno, candidate);
        }
    }
    WindowsPlatform::SetLastError(WindowsPlatform::Win32Code::FileExists);
    throw FileFoundError(WindowsPlatform::Win32Code::FileExists);
}

FileLocation CreateUniqueDirectory(const FileLocation& folder, const char* prefix, mode_t mode) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const FileLocation candidate = FileLocation::FileLocationJoin(folder, MakeUniqueLeafName(prefix).c_str());
        // mkdir never accepts an existing name, so it needs no counterpart to O_EXCL.
        if (::mkdir(candidate.GetSystemPath().c_str(), mode) == 0) {
            return candidate;
        }
        if (errno != EEXIST) {
            ThrowFileErrorFromErrno(errno, candidate);
        }
    }
    // Exhausted directory names report AlreadyExists, where files report FileExists.
    WindowsPlatform::SetLastError(WindowsPlatform::Win32Code::AlreadyExists);
    throw FileFoundError(WindowsPlatform::Win32Code::AlreadyExists);
}
