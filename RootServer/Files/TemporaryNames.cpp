/*
 * Makes temporary names by creating a unique file and, where only the name is wanted, unlinking it
 * again. Creation goes through MakeTempFileNameIn, which turns a FileIOError into false;
 * ClaimAndReleaseName turns that false back into an exception. OpenTemporaryFile starts from a
 * released name and owns the file it then creates until its destructor.
 */
#include "RootServer/Files/TemporaryNames.h"

#include <unistd.h>

#include "RootServer/Files/TemporaryNamesInternal.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/UniqueNames.h"
#include "Sharewell/Log/IgnoredFailure.h"

namespace {

constexpr const char* kDefaultPrefix = "vantrel";
constexpr int kOpenAttempts = 6;

bool MakeTempFileNameIn(const FileLocation& folder, FileLocation& out, const char* prefix) {
    try {
        FileLocation created;
        CreateUniqueFile(folder, prefix != nullptr ? prefix : kDefaultPrefix, created).Close();
        // Assigned only after the file was created and closed, so a FileIOError leaves the
        // caller's value as it was.
        out = created;
        return true;
    } catch (const FileIOError&) {
        return false;
    }
}

FileLocation ClaimAndReleaseName(const FileLocation& folder) {
    FileLocation path;
    if (!MakeTempFileNameIn(folder, path, kDefaultPrefix)) {
        throw FileIOError(0);
    }
    ::unlink(path.GetSystemPath().c_str());
    return path;
}

FileLocation TemporaryFolderOrCurrent() {
    const FileLocation folder = SystemTemporaryDirectory();
    // Creating a file in a directory takes both write and search permission.
    return ::access(folder.GetSystemPath().c_str(), W_OK | X_OK) == 0 ? folder : FileLocation(".");
}

}  // namespace

bool MakeTempFileName(FileLocation& out, const char* prefix) {
    return MakeTempFileNameIn(TemporaryFolderOrCurrent(), out, prefix);
}

FileLocation NewTemporaryPath() { return ClaimAndReleaseName(TemporaryFolderOrCurrent()); }

FileLocation NewTemporaryPathNear(const FileLocation& path) { return ClaimAndReleaseName(path.GetDirectory()); }

OpenTemporaryFile::OpenTemporaryFile() {
    // The name is free between the unlink and CreateNew, so another process can take it; a failure
    // therefore leads to a fresh name, and the sixth is rethrown.
    for (int attempt = 1;; ++attempt) {
        try {
            path_ = NewTemporaryPath();
            file_.CreateNew(path_);
            return;
        } catch (...) {
            if (attempt >= kOpenAttempts) {
                throw;
            }
        }
    }
}

OpenTemporaryFile::~OpenTemporaryFile() {
    if (done_) {
        return;
    }
    done_ = true;
    // Nothing may leave here: every failure is caught and logged.
    try {
        file_.Close();
    } catch (...) {
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not close the temporary file " + path_.GetSystemPath());
    }
    // Kept apart from the close so that a failed close still leads to the delete; a file already
    // gone counts as deleted.
    try {
        DeleteExistingFile(path_);
    } catch (const FileNotFoundError&) {
    } catch (...) {
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not delete the temporary file " + path_.GetSystemPath());
    }
}
