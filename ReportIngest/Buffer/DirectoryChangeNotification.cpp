/*
 * Wraps an inotify descriptor: opening makes it non-blocking with one watch on the directory, and
 * re-arming reads its queue empty so that poll() sleeps until the next event. Failures go through
 * RaiseErrno, which records the mapped code as the last error and throws from it.
 */
#include "ReportIngest/Buffer/DirectoryChangeNotification.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/SystemError/ErrnoMapping.h"
#include "Sharewell/SystemError/Error.h"
#include "Sharewell/SystemError/LastError.h"

namespace {

[[noreturn]] void RaiseErrno(int error, const char* path = nullptr) {
    WindowsPlatform::SetLastErrorFromErrno(error, path);
    ThrowLastWindowsError();
    throw Windows::Error(WindowsPlatform::GetLastError());  // not reached: the code is not 0
}

std::uint32_t InotifyMask(std::uint32_t filter) {
    std::uint32_t mask = IN_ONLYDIR;
    if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME)) {
        // A rename inside the directory comes as a moved-from and a moved-to event; a move in or
        // out brings just one of them, so both are asked for.
        mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    }
    if (filter & FILE_NOTIFY_CHANGE_LAST_WRITE) mask |= IN_CLOSE_WRITE | IN_MODIFY;
    return mask;
}

}  // namespace

void DirectoryChangeNotification::Rearm() {
    if (!descriptor_.IsOpen()) RaiseErrno(EBADF);
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = read(descriptor_.Get(), buffer, sizeof buffer);
        if (got > 0) continue;
        if (got < 0 && errno == EINTR) continue;
        // EAGAIN is the normal end: the non-blocking queue is empty. A blocking descriptor would
        // hang here instead.
        if (got < 0 && errno != EAGAIN) RaiseErrno(errno);
        return;
    }
}

void DirectoryChangeNotification::Reset() {
    if (descriptor_.Close() != 0) RaiseErrno(errno);
}

void DirectoryChangeNotification::Close(int descriptor) {
    DescriptorHandle held(descriptor);
    if (held.Close() != 0) RaiseErrno(errno);
}

DirectoryChangeNotification OpenDirectoryChangeNotification(const char* path, bool watchSubtree, std::uint32_t filter) {
    if (watchSubtree) RaiseErrno(EINVAL);
    const std::string systemPath = FileLocation(path).GetSystemPath();
    const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) RaiseErrno(errno);
    // Owns the descriptor from here on, so it is closed when a failing watch below throws.
    DirectoryChangeNotification holder(descriptor);
    if (inotify_add_watch(descriptor, systemPath.c_str(), InotifyMask(filter)) < 0) {
        const int error = errno;
        // A path that names a file is "not a directory"; a missing one is 2 or 3.
        RaiseErrno(error, systemPath.c_str());
    }
    return holder;
}
