#pragma once
// The file errors. Each carries the Win32 code of the failure (0 when the
// program itself refused the request); each describes itself by its class name.

#include <cstdint>

#include "Sharewell/Base/Exceptions.h"

class FileLocation;

class FileIOError : public DebuggableException {
public:
    explicit FileIOError(std::uint32_t code = 0) noexcept : code_(code) {}
    std::uint32_t GetCode() const noexcept { return code_; }

private:
    std::uint32_t code_;
};

#define VNT_DECLARE_FILE_ERROR(Name)    \
    class Name : public FileIOError {   \
    public:                             \
        using FileIOError::FileIOError; \
    }

VNT_DECLARE_FILE_ERROR(BadFileNameError);
VNT_DECLARE_FILE_ERROR(DirectoryFoundError);
VNT_DECLARE_FILE_ERROR(DirectoryNotFoundError);
VNT_DECLARE_FILE_ERROR(DiskFullError);
VNT_DECLARE_FILE_ERROR(EndOfFileError);
VNT_DECLARE_FILE_ERROR(FileBusyError);
VNT_DECLARE_FILE_ERROR(FileCopyError);
VNT_DECLARE_FILE_ERROR(FileFoundError);
VNT_DECLARE_FILE_ERROR(FileLockError);
VNT_DECLARE_FILE_ERROR(FileMoveError);
VNT_DECLARE_FILE_ERROR(FileNotFoundError);
VNT_DECLARE_FILE_ERROR(FilePermissionError);
VNT_DECLARE_FILE_ERROR(FileSeekError);
VNT_DECLARE_FILE_ERROR(FileItemError);
VNT_DECLARE_FILE_ERROR(FormatError);

#undef VNT_DECLARE_FILE_ERROR

// Throws the file error class of a Win32 code: 2 FileNotFoundError;
// 3 and 267 DirectoryNotFoundError; 5 and 19 FilePermissionError;
// 32 FileBusyError; 33 FileLockError; 38 EndOfFileError; 39, 112 and 1295
// DiskFullError; 80 and 183 FileFoundError; 123, 161 and 206 BadFileNameError;
// 25 and 131 FileSeekError; any other code FileIOError. The path names the
// file for whoever debugs; the exception carries only the code.
[[noreturn]] void ThrowFileErrorForPath(std::uint32_t code, const FileLocation& path);

// The same for a failure on an open file (a descriptor).
[[noreturn]] void ThrowFileErrorForHandle(std::uint32_t code, int handle);

// Maps errno to its Win32 code (with the path, see ErrnoMapping.h), stores it
// as the thread's last error and throws the file error class of that code.
[[noreturn]] void ThrowFileErrorFromErrno(int errnoValue, const FileLocation& path);
[[noreturn]] void ThrowFileErrorFromErrnoForHandle(int errnoValue, int handle);

// Called inside a catch block: the name of the first of these classes that the
// exception in flight belongs to, in this order: "BadFileNameError",
// "DirectoryFoundError", "DirectoryNotFoundError", "DiskFullError",
// "EndOfFileError", "FileBusyError", "FileCopyError", "FileFoundError",
// "FileLockError", "FileMoveError", "FileNotFoundError", "FilePermissionError",
// "FileSeekError", "FormatError", "FileIOError". Any other exception passes on.
const char* DescribeFileError();
