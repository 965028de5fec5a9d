/*
 * Turns the errno of a failed system call into a Win32 code. A fixed switch covers the plain case;
 * when a path is known, ENOENT and EEXIST are refined by looking at the file system, and the other
 * values fall through to the switch. SetLastErrorFromErrno runs this mapping and stores the result
 * in the calling thread's slot.
 */
#include "Sharewell/SystemError/ErrnoMapping.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "Sharewell/SystemError/ErrnoMappingInternal.h"
#include "Sharewell/SystemError/LastError.h"
#include "Sharewell/SystemError/Win32Codes.h"

namespace WindowsPlatform {

// The mapping cannot be reversed: EPERM, EACCES and EISDIR all give AccessDenied, for example.
std::uint32_t Win32CodeFromErrno(int errnoValue) noexcept {
    using namespace Win32Code;
    switch (errnoValue) {
        case 0: return Success;
        case EPERM: return AccessDenied;
        case ENOENT: return FileNotFound;
        case EIO: return IoDevice;
        case EBADF: return InvalidHandle;
        case ENOMEM: return NotEnoughMemory;
        case EACCES: return AccessDenied;
        case EFAULT: return InvalidMemoryAccess;
        case EBUSY: return SharingViolation;
        case EEXIST: return FileExists;
        case EXDEV: return NotSameDevice;
        case ENOTDIR: return PathNotFound;
        case EISDIR: return AccessDenied;
        case EINVAL: return InvalidParameter;
        case ENFILE: return TooManyOpenFiles;
        case EMFILE: return TooManyOpenFiles;
        case ETXTBSY: return SharingViolation;
        case EFBIG: return FileTooLarge;
        case ENOSPC: return DiskFull;
        case ESPIPE: return Seek;
        case EROFS: return WriteProtect;
        case EMLINK: return TooManyLinks;
        case EPIPE: return BrokenPipe;
        case ENAMETOOLONG: return FileNameTooLong;
        case ENOSYS: return CallNotImplemented;
        case ENOTEMPTY: return DirectoryNotEmpty;
        case ELOOP: return CannotResolveFileName;
        // On Linux ENOTSUP has the same value, so a second case label for it would not compile.
        case EOPNOTSUPP: return NotSupported;
        case ETIMEDOUT: return Timeout;
        case EDQUOT: return DiskQuotaExceeded;
        case ECANCELED: return OperationAborted;
        case EILSEQ: return NoUnicodeTranslation;
        // The errno stays readable in the low bits, so SystemMessageText can recover it and ask
        // the C library for a text.
        default: return ErrnoCodeBit | static_cast<std::uint32_t>(errnoValue);
    }
}

namespace {

// The folder that holds a path: the text before the last "/", "/" for a path
// directly under the root, "." for a bare name.
std::string HoldingFolder(const std::string& path) {
    std::string trimmed = path;
    // Without this, "/a/b/" would give "/a/b" instead of "/a"; the size test keeps "/" itself from
    // becoming empty.
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const auto slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return trimmed.substr(0, slash);
}

// stat follows symbolic links, so a link to a directory counts as one; a stat that fails for
// whatever reason counts as no directory.
bool IsDirectoryAt(const char* path) {
    struct stat status {};
    return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::uint32_t Win32CodeFromErrnoAtPath(int errnoValue, const char* systemPath) noexcept {
    if (systemPath == nullptr || *systemPath == '\0') {
        return Win32CodeFromErrno(errnoValue);
    }
    // Building the folder text can throw, and an exception leaving this noexcept function would
    // end the process.
    try {
        if (errnoValue == ENOENT) {
            return IsDirectoryAt(HoldingFolder(systemPath).c_str()) ? Win32Code::FileNotFound : Win32Code::PathNotFound;
        }
        if (errnoValue == EEXIST) {
            return IsDirectoryAt(systemPath) ? Win32Code::AlreadyExists : Win32Code::FileExists;
        }
    } catch (...) {
        // No memory for the folder text: fall back to the plain mapping.
    }
    return Win32CodeFromErrno(errnoValue);
}

std::uint32_t SetLastErrorFromErrno(int errnoValue, const char* systemPath) noexcept {
    const std::uint32_t code = Win32CodeFromErrnoAtPath(errnoValue, systemPath);
    SetLastError(code);
    return code;
}

}  // namespace WindowsPlatform
