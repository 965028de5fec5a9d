#include "Sharewell/Files/FileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperationsInternal.h"
#include "Sharewell/Files/UniqueNames.h"
#include "Sharewell/SystemError/ErrnoMapping.h"
#include "Sharewell/SystemError/LastError.h"
#include "Sharewell/SystemError/Win32Codes.h"

namespace {

using namespace WindowsPlatform;

// Stores the Win32 code of an errno at a location as the last error; returns it.
std::uint32_t FailureAt(int errnoValue, const FileLocation& location) {
    return SetLastErrorFromErrno(errnoValue, location.GetSystemPath().c_str());
}

std::uint32_t RefusedWith(std::uint32_t code) {
    SetLastError(code);
    return code;
}

// Copies the bytes of one open file into another; 0 or the errno of the failure.
int CopyBytes(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count == 0) {
            return 0;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        for (ssize_t written = 0; written < count;) {
            const ssize_t step = ::write(to, buffer + written, static_cast<std::size_t>(count - written));
            if (step < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            if (step == 0) {
                return ENOSPC;
            }
            written += step;
        }
    }
}

// Content, mode and times of the source into the open target; 0 or an errno.
int CopyInto(int from, const struct stat& sourceStatus, int to) {
    if (const int error = CopyBytes(from, to)) {
        return error;
    }
    if (::fchmod(to, sourceStatus.st_mode & 0777) != 0) {
        return errno;
    }
    const timespec times[2] = {sourceStatus.st_atim, sourceStatus.st_mtim};
    if (::futimens(to, times) != 0) {
        return errno;
    }
    return 0;
}

// Copies a file; returns 0, or the Win32 code of the failure (also stored as
// the last error). Replacing copies are written beside the target and renamed
// over it.
std::uint32_t CopyFileReporting(const FileLocation& source, const FileLocation& target, bool replace) {
    if (source.IsEmpty() || target.IsEmpty()) {
        return RefusedWith(Win32Code::InvalidName);
    }
    DescriptorHandle from(::open(source.GetSystemPath().c_str(), O_RDONLY | O_CLOEXEC));
    if (!from.IsOpen()) {
        return FailureAt(errno, source);
    }
    struct stat sourceStatus {};
    if (::fstat(from.Get(), &sourceStatus) != 0) {
        return FailureAt(errno, source);
    }
    if (S_ISDIR(sourceStatus.st_mode)) {
        return RefusedWith(Win32Code::AccessDenied);
    }
    const std::string targetPath = target.GetSystemPath();

    if (!replace) {
        DescriptorHandle to(::open(targetPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!to.IsOpen()) {
            return FailureAt(errno, target);
        }
        int error = CopyInto(from.Get(), sourceStatus, to.Get());
        if (to.Close() != 0 && error == 0) {
            error = errno;
        }
        if (error != 0) {
            const std::uint32_t code = FailureAt(error, target);
            ::unlink(targetPath.c_str());
            return code;
        }
        return 0;
    }

    struct stat targetStatus {};
    if (::lstat(targetPath.c_str(), &targetStatus) == 0) {
        if (S_ISDIR(targetStatus.st_mode)) {
            return RefusedWith(Win32Code::AccessDenied);
        }
        if (S_ISREG(targetStatus.st_mode) && (targetStatus.st_mode & S_IWUSR) == 0) {
            ::chmod(targetPath.c_str(), targetStatus.st_mode | S_IWUSR);
        }
    }
    FileLocation temporary;
    DescriptorHandle to;
    try {
        to = CreateUniqueFile(target.GetDirectory(), "vantrel", temporary);
    } catch (const FileIOError& error) {
        return RefusedWith(error.GetCode());
    }
    const std::string temporaryPath = temporary.GetSystemPath();
    int error = CopyInto(from.Get(), sourceStatus, to.Get());
    if (to.Close() != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        const std::uint32_t code = FailureAt(error, target);
        ::unlink(temporaryPath.c_str());
        return code;
    }
    return 0;
}

// The status of a location without following a link; false when nothing is
// there (the errno stays).
bool StatusOf(const FileLocation& location, struct stat& status) {
    const std::string path = location.GetSystemPath();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    return ::lstat(path.c_str(), &status) == 0;
}

void RequireSource(const FileLocation& source) {
    struct stat status {};
    if (!StatusOf(source, status)) {
        throw FileNotFoundError(FailureAt(errno, source));
    }
}

// Completes a move across file systems: copy, then delete the source. When
// the source cannot be deleted the copy is removed again, so that the file
// exists once.
void MoveByCopying(const FileLocation& source, const FileLocation& target, bool replace) {
    if (const std::uint32_t code = CopyFileReporting(source, target, replace)) {
        throw FileMoveError(code);
    }
    if (::unlink(source.GetSystemPath().c_str()) != 0) {
        const std::uint32_t code = FailureAt(errno, source);
        if (!replace) {
            ::unlink(target.GetSystemPath().c_str());
        }
        throw FileMoveError(code);
    }
}

}  // namespace

void DeleteExistingFile(const FileLocation& location) {
    struct stat status {};
    if (!StatusOf(location, status)) {
        throw FileNotFoundError(FailureAt(errno, location));
    }
    if (S_ISDIR(status.st_mode)) {
        throw FileNotFoundError(RefusedWith(Win32Code::FileNotFound));
    }
    if (::unlink(location.GetSystemPath().c_str()) != 0) {
        ThrowFileErrorFromErrno(errno, location);
    }
}

void DeleteFileOrDirectoryIfPresent(const FileLocation& location) {
    struct stat status {};
    if (!StatusOf(location, status)) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return;
        }
        ThrowFileErrorFromErrno(errno, location);
    }
    const std::string path = location.GetSystemPath();
    const int result = S_ISDIR(status.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
    if (result != 0 && errno != ENOENT) {
        ThrowFileErrorFromErrno(errno, location);
    }
}

int DeleteFileByName(const char* path) {
    const FileLocation location(path);
    if (location.IsEmpty() || ::unlink(location.GetSystemPath().c_str()) != 0) {
        FailureAt(location.IsEmpty() ? ENOENT : errno, location);
        return -1;
    }
    return 0;
}

void MoveFileNew(const FileLocation& source, const FileLocation& target) {
    if (source.IsEmpty() || target.IsEmpty()) {
        throw FileMoveError(RefusedWith(Win32Code::InvalidName));
    }
    const std::string sourcePath = source.GetSystemPath();
    const std::string targetPath = target.GetSystemPath();
    // The rename itself refuses a missing source and an existing target; the
    // looks below only tell which error it was, so a move that succeeds
    // costs one call.
    if (::renameat2(AT_FDCWD, sourcePath.c_str(), AT_FDCWD, targetPath.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    const int renameError = errno;
    RequireSource(source);
    struct stat targetStatus {};
    if (StatusOf(target, targetStatus)) {
        throw FileFoundError(FailureAt(EEXIST, target));
    }
    errno = renameError;
    if (errno == EINVAL) {
        // The file system cannot rename without replacing: link and unlink
        // give the same guarantee for a file.
        if (::link(sourcePath.c_str(), targetPath.c_str()) == 0) {
            ::unlink(sourcePath.c_str());
            return;
        }
    }
    if (errno == EEXIST) {
        throw FileFoundError(FailureAt(EEXIST, target));
    }
    if (errno == EXDEV) {
        MoveByCopying(source, target, false);
        return;
    }
    throw FileMoveError(FailureAt(errno, target));
}

void MoveFileReplacing(const FileLocation& source, const FileLocation& target) {
    if (source.IsEmpty() || target.IsEmpty()) {
        throw FileMoveError(RefusedWith(Win32Code::InvalidName));
    }
    RequireSource(source);
    struct stat targetStatus {};
    if (StatusOf(target, targetStatus) && S_ISDIR(targetStatus.st_mode)) {
        throw DirectoryFoundError(RefusedWith(Win32Code::AccessDenied));
    }
    // rename replaces the target in one step, so no moment without either file.
    if (::rename(source.GetSystemPath().c_str(), target.GetSystemPath().c_str()) == 0) {
        return;
    }
    if (errno == EXDEV) {
        MoveByCopying(source, target, true);
        return;
    }
    throw FileMoveError(FailureAt(errno, target));
}

void CopyFileNew(const FileLocation& source, const FileLocation& target) {
    if (const std::uint32_t code = CopyFileReporting(source, target, false)) {
        throw FileCopyError(code);
    }
}

void CopyFileReplacing(const FileLocation& source, const FileLocation& target) {
    if (const std::uint32_t code = CopyFileReporting(source, target, true)) {
        throw FileCopyError(code);
    }
}

void SetFileReadOnly(const FileLocation& location, bool readOnly) {
    const std::string path = location.GetSystemPath();
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        ThrowFileErrorFromErrno(errno, location);
    }
    const mode_t mode = readOnly ? (status.st_mode & ~static_cast<mode_t>(S_IWUSR)) : (status.st_mode | S_IWUSR);
    if (::chmod(path.c_str(), mode & 07777) != 0) {
        ThrowFileErrorFromErrno(errno, location);
    }
}
