/*
 * Turns positioned file access into POSIX calls and their failures into thrown file errors. The
 * opening methods differ only in the flags they hand to OpenWithFlags, which swaps the held
 * descriptor for a new one. Reads and writes take an explicit position and never use the
 * descriptor's own offset, so callers sharing one open file don't move each other's place.
 * RequireOpen comes first in the methods that need the descriptor, and positions and sizes pass
 * through CheckedOffset before they reach the system.
 */
#include "Sharewell/Files/FilePaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/SystemError/LastError.h"
#include "Sharewell/SystemError/Win32Codes.h"

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

// With a 64-bit off_t, 2^63 - 1 passes and 2^63 throws; a plain cast would turn the latter into a
// negative offset.
off_t CheckedOffset(std::uint64_t position, int handle) {
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        WindowsPlatform::SetLastError(WindowsPlatform::Win32Code::NegativeSeek);
        ThrowFileErrorForHandle(WindowsPlatform::Win32Code::NegativeSeek, handle);
    }
    return static_cast<off_t>(position);
}

}  // namespace

// Virtual dispatch in a constructor stops at the class being built, so an override of Open is not
// reached from here; the qualified name makes that visible.
FileReadingPath::FileReadingPath(const FileLocation& location) { FileReadingPath::Open(location); }

FileReadingPath::~FileReadingPath() = default;

void FileReadingPath::Open(const FileLocation& location) { OpenWithFlags(location, O_RDONLY); }

// The old file is closed and the location replaced before the attempt, so after a failure the path
// is closed and GetLocation names the file that could not be opened.
void FileReadingPath::OpenWithFlags(const FileLocation& location, int flags) {
    handle_.Reset();
    location_ = location;
    const std::string systemPath = location.GetSystemPath();
    // Held in a local until the checks below pass: a throw closes the new descriptor and handle_
    // stays closed. The mode matters only when the flags create a file.
    DescriptorHandle handle(::open(systemPath.c_str(), flags | O_CLOEXEC, kNewFileMode));
    if (!handle.IsOpen()) {
        ThrowFileErrorFromErrno(errno, location);
    }
    // A directory opens for reading here, but is no file to read or write.
    // (A file just created new is none: no need to look.)
    struct stat status {};
    // O_TMPFILE shares a bit with O_DIRECTORY, so all its bits are compared; a plain non-zero test
    // would also match other flags.
    const bool createdNew = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) || (flags & O_TMPFILE) == O_TMPFILE;
    if (!createdNew && (::fstat(handle.Get(), &status) != 0 || S_ISDIR(status.st_mode))) {
        // The status starts zeroed, so after a failed fstat it is not a directory and errno is
        // reported.
        const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
        ThrowFileErrorFromErrno(error, location);
    }
    handle_ = std::move(handle);
}

void FileReadingPath::Close() {
    if (!handle_.IsOpen()) {
        return;
    }
    // Taken before closing, because the error still has to name the descriptor. EINTR from the
    // close is not treated as a failure.
    const int handle = handle_.Get();
    if (handle_.Close() != 0 && errno != EINTR) {
        ThrowFileErrorFromErrnoForHandle(errno, handle);
    }
}

void FileReadingPath::RequireOpen() const {
    if (!handle_.IsOpen()) {
        WindowsPlatform::SetLastError(WindowsPlatform::Win32Code::InvalidHandle);
        ThrowFileErrorForHandle(WindowsPlatform::Win32Code::InvalidHandle, handle_.Get());
    }
}

std::uint64_t FileReadingPath::GetSize() const {
    RequireOpen();
    struct stat status {};
    if (::fstat(handle_.Get(), &status) != 0) {
        ThrowFileErrorFromErrnoForHandle(errno, handle_.Get());
    }
    return static_cast<std::uint64_t>(status.st_size);
}

// Loops because pread may return less than asked before the end. With 100 bytes in the file,
// position 90 and a target of 20, the first call gives 10, the next gives 0 at position 100, and
// the result is 10.
std::size_t FileReadingPath::ReadAt(std::uint64_t position, MutableData target) const {
    RequireOpen();
    std::size_t total = 0;
    while (total < target.size()) {
        const ssize_t count = ::pread(handle_.Get(), target.begin + total, target.size() - total,
                                      CheckedOffset(position + total, handle_.Get()));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowFileErrorFromErrnoForHandle(errno, handle_.Get());
        }
        if (count == 0) {
            break;
        }
        total += static_cast<std::size_t>(count);
    }
    return total;
}

FileWritingPath::FileWritingPath(const FileLocation& location) { Create(location); }

void FileWritingPath::Create(const FileLocation& location) { OpenWithFlags(location, O_RDWR | O_CREAT | O_TRUNC); }

void FileWritingPath::CreateNew(const FileLocation& location) { OpenWithFlags(location, O_RDWR | O_CREAT | O_EXCL); }

// Without O_EXCL, which would forbid linking the file into the folder later.
void FileWritingPath::CreateUnnamedIn(const FileLocation& folder) { OpenWithFlags(folder, O_RDWR | O_TMPFILE); }

void FileWritingPath::OpenAlways(const FileLocation& location) { OpenWithFlags(location, O_RDWR | O_CREAT); }

void FileWritingPath::Open(const FileLocation& location) { OpenWithFlags(location, O_RDWR); }

void FileWritingPath::OpenEmptied(const FileLocation& location) { OpenWithFlags(location, O_RDWR | O_TRUNC); }

// Continues after partial writes until the range is done. When a later step throws, the bytes
// already written stay in the file.
void FileWritingPath::WriteAt(std::uint64_t position, ConstData data) {
    RequireOpen();
    std::size_t total = 0;
    while (total < data.size()) {
        const ssize_t count = ::pwrite(GetHandle(), data.begin + total, data.size() - total,
                                       CheckedOffset(position + total, GetHandle()));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowFileErrorFromErrnoForHandle(errno, GetHandle());
        }
        if (count == 0) {
            // A count of 0 sets no errno, so a code is supplied; retrying instead could loop
            // forever.
            ThrowFileErrorFromErrnoForHandle(ENOSPC, GetHandle());  // nothing more fits
        }
        total += static_cast<std::size_t>(count);
    }
}

void FileWritingPath::SetSize(std::uint64_t size) {
    RequireOpen();
    if (::ftruncate(GetHandle(), CheckedOffset(size, GetHandle())) != 0) {
        ThrowFileErrorFromErrnoForHandle(errno, GetHandle());
    }
}

void FileWritingPath::Flush() {
    RequireOpen();
    // EINVAL and EROFS mean the descriptor's target does not support syncing, which is passed over
    // silently.
    if (::fsync(GetHandle()) != 0 && errno != EINVAL && errno != EROFS) {
        ThrowFileErrorFromErrnoForHandle(errno, GetHandle());
    }
}
