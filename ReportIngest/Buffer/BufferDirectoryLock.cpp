#include "ReportIngest/Buffer/BufferDirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/SystemError/ErrnoMapping.h"
#include "Sharewell/SystemError/Error.h"

BufferDirectoryInUse::BufferDirectoryInUse(const std::string& directory)
    : ExceptionPL("Another filling service is already working on the buffer directory " + directory +
                  "; only one may run on a buffer directory, so this one stops.") {}

BufferDirectoryLock::BufferDirectoryLock(const FileLocation& directory) {
    EnsureDirectoryExists(directory);
    const std::string path = directory.GetSystemPath();
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor_ < 0) {
        WindowsPlatform::SetLastErrorFromErrno(errno);
        ThrowLastWindowsError();
    }
    int result;
    do {
        result = ::flock(descriptor_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return;
    const int error = errno;
    ::close(descriptor_);
    descriptor_ = -1;
    if (error == EWOULDBLOCK) throw BufferDirectoryInUse(path);
    WindowsPlatform::SetLastErrorFromErrno(error);
    ThrowLastWindowsError();
}

BufferDirectoryLock::~BufferDirectoryLock() {
    if (descriptor_ >= 0) ::close(descriptor_);  // the lock goes with the descriptor
}
