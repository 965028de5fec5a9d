/*
 * Turns a failure, given as a Win32 code or an errno value, into a thrown exception whose class
 * tells the kind of error. The errno entry points first have the value translated by
 * SetLastErrorFromErrno, then join the Win32 ones, and these all end in a single switch. The
 * registrations at namespace scope are made during static initialization, before any error is
 * captured in main. DescribeFileError goes the other way, from the exception in flight to the name
 * of its class.
 */
#include "Sharewell/Files/FileErrors.h"

#include "Sharewell/Base/CaughtException.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/SystemError/ErrnoMapping.h"

namespace {

// Captured file errors come back as their own class with their code. The base
// is registered first, so the subclasses, tried before it, win.
const ExceptionCatcherRegistration<FileIOError> registerFileIOError;
const ExceptionCatcherRegistration<BadFileNameError> registerBadFileNameError;
const ExceptionCatcherRegistration<DirectoryFoundError> registerDirectoryFoundError;
const ExceptionCatcherRegistration<DirectoryNotFoundError> registerDirectoryNotFoundError;
const ExceptionCatcherRegistration<DiskFullError> registerDiskFullError;
const ExceptionCatcherRegistration<EndOfFileError> registerEndOfFileError;
const ExceptionCatcherRegistration<FileBusyError> registerFileBusyError;
const ExceptionCatcherRegistration<FileCopyError> registerFileCopyError;
const ExceptionCatcherRegistration<FileFoundError> registerFileFoundError;
const ExceptionCatcherRegistration<FileLockError> registerFileLockError;
const ExceptionCatcherRegistration<FileMoveError> registerFileMoveError;
const ExceptionCatcherRegistration<FileNotFoundError> registerFileNotFoundError;
const ExceptionCatcherRegistration<FilePermissionError> registerFilePermissionError;
const ExceptionCatcherRegistration<FileSeekError> registerFileSeekError;
const ExceptionCatcherRegistration<FileItemError> registerFileItemError;
const ExceptionCatcherRegistration<FormatError> registerFormatError;

// Codes that share a class stay distinguishable, since the code itself goes into the exception: 39
// and 112 both throw DiskFullError, but GetCode returns 39 or 112. The default takes the codes
// without a case, 0 and 87 among them, so every path throws. [[noreturn]] depends on that: a case
// that fell out of the switch would be undefined behaviour.
[[noreturn]] void ThrowFileErrorForCode(std::uint32_t code) {
    switch (code) {
        case 2: throw FileNotFoundError(code);
        case 3:
        case 267: throw DirectoryNotFoundError(code);
        case 5:
        case 19: throw FilePermissionError(code);
        case 32: throw FileBusyError(code);
        case 33: throw FileLockError(code);
        case 38: throw EndOfFileError(code);
        case 39:
        case 112:
        case 1295: throw DiskFullError(code);
        case 80:
        case 183: throw FileFoundError(code);
        case 123:
        case 161:
        case 206: throw BadFileNameError(code);
        case 25:
        case 131: throw FileSeekError(code);
        default: throw FileIOError(code);
    }
}

}  // namespace

void ThrowFileErrorForPath(std::uint32_t code, const FileLocation& /*path*/) { ThrowFileErrorForCode(code); }

void ThrowFileErrorForHandle(std::uint32_t code, int /*handle*/) { ThrowFileErrorForCode(code); }

// The errno value arrives as a copy, so a call made here, such as GetSystemPath, may change errno
// without altering the error that is reported.
void ThrowFileErrorFromErrno(int errnoValue, const FileLocation& path) {
    const std::string systemPath = path.GetSystemPath();
    ThrowFileErrorForPath(WindowsPlatform::SetLastErrorFromErrno(errnoValue, systemPath.c_str()), path);
}

// With only a descriptor at hand, the mapping gets the errno value alone and no path to go with
// it.
void ThrowFileErrorFromErrnoForHandle(int errnoValue, int handle) {
    ThrowFileErrorForHandle(WindowsPlatform::SetLastErrorFromErrno(errnoValue), handle);
}

// The bare throw raises the exception being handled once more, and the catch clauses, tried from
// top to bottom, pick the name. Outside a handler there is nothing to rethrow and the program ends
// in std::terminate. The names are string literals, so the pointer stays valid after the exception
// is gone.
const char* DescribeFileError() {
    try {
        throw;
    } catch (const BadFileNameError&) {
        return "BadFileNameError";
    } catch (const DirectoryFoundError&) {
        return "DirectoryFoundError";
    } catch (const DirectoryNotFoundError&) {
        return "DirectoryNotFoundError";
    } catch (const DiskFullError&) {
        return "DiskFullError";
    } catch (const EndOfFileError&) {
        return "EndOfFileError";
    } catch (const FileBusyError&) {
        return "FileBusyError";
    } catch (const FileCopyError&) {
        return "FileCopyError";
    } catch (const FileFoundError&) {
        return "FileFoundError";
    } catch (const FileLockError&) {
        return "FileLockError";
    } catch (const FileMoveError&) {
        return "FileMoveError";
    } catch (const FileNotFoundError&) {
        return "FileNotFoundError";
    } catch (const FilePermissionError&) {
        return "FilePermissionError";
    } catch (const FileSeekError&) {
        return "FileSeekError";
    } catch (const FormatError&) {
        return "FormatError";
    } catch (const FileIOError&) {
        // This clause has to stay last: as the base class it would otherwise take every error
        // listed after it.
        return "FileIOError";
    }
}
