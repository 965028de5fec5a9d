#include "ReportIngest/Buffer/BufferDirectoryLock.h"

#include <fcntl.h>

#include <cerrno>

#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/SystemError/ErrnoMapping.h"
#include "Sharewell/SystemError/Error.h"

namespace {

// The directory, made when it is missing, opened for its lock.
DescriptorHandle OpenDirectory(const FileLocation& directory) {
    EnsureDirectoryExists(directory);
    DescriptorHandle descriptor(::open(directory.GetSystemPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor.IsOpen()) {
        WindowsPlatform::SetLastErrorFromErrno(errno);
        ThrowLastWindowsError();
    }
    return descriptor;
}

}  // namespace

BufferDirectoryInUse::BufferDirectoryInUse(const std::string& directory)
    : ExceptionPL("Another filling service is already working on the buffer directory " + directory +
                  "; only one may run on a buffer directory, so this one stops.") {}

BufferDirectoryLock::BufferDirectoryLock(const FileLocation& directory) : lock_(OpenDirectory(directory)) {
    const int error = lock_.TryLock();
    if (error == 0) return;
    if (error == EWOULDBLOCK) throw BufferDirectoryInUse(directory.GetSystemPath());
    WindowsPlatform::SetLastErrorFromErrno(error);
    ThrowLastWindowsError();
}
