/*
 * Makes and opens the buffer directory, then tries once for an exclusive lock on the open
 * descriptor, which the lock object keeps as its member. Each failure on the way becomes one of
 * two exceptions, so a constructed object means the lock is held.
 */
#include "ReportIngest/Buffer/BufferDirectoryLock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The directory, made with its parents when it is missing (an installation
// may hold none of the folders above it yet), opened for its lock.
DescriptorHandle OpenDirectory(const FileLocation& directory) {
    const std::string path = directory.GetSystemPath();
    std::error_code made;
    std::filesystem::create_directories(path, made);
    // A directory that exists already is no error here.
    if (made) throw BufferDirectoryUnusable(path, made.message());
    // Close-on-exec keeps a program started by this process from inheriting the descriptor and,
    // with it, the lock.
    DescriptorHandle descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor.IsOpen()) throw BufferDirectoryUnusable(path, std::strerror(errno));
    return descriptor;
}

}  // namespace

BufferDirectoryUnusable::BufferDirectoryUnusable(const std::string& directory, const std::string& cause)
    : ExceptionPL("The buffer directory " + directory + " cannot be made, opened or locked: " + cause +
                  ". The filling service reads the reports there, so it stops.") {}

BufferDirectoryInUse::BufferDirectoryInUse(const std::string& directory)
    : ExceptionPL("Another filling service is already working on the buffer directory " + directory +
                  "; only one may run on a buffer directory, so this one stops.") {}

BufferDirectoryLock::BufferDirectoryLock(const FileLocation& directory) : lock_(OpenDirectory(directory)) {
    const int error = lock_.TryLock();
    if (error == 0) return;
    // Only this error means that another holder has the lock; any other is reported as an unusable
    // directory with the system's text.
    if (error == EWOULDBLOCK) throw BufferDirectoryInUse(directory.GetSystemPath());
    throw BufferDirectoryUnusable(directory.GetSystemPath(), std::strerror(error));
}
