#include "Sharewell/Files/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileTimes.h"
#include "Sharewell/Files/UniqueNames.h"
#include "Sharewell/Log/IgnoredFailure.h"

namespace {

constexpr int kNameAttempts = 16;

}  // namespace

ReplacementFile::ReplacementFile(const FileLocation& target, Flush flush)
    : ReplacementFile(target, Options{.flush = flush}) {}

ReplacementFile::ReplacementFile(const FileLocation& target, const Options& options)
    : target_(target), flush_(options.flush), flushFolder_(options.flushFolder) {
    if (!options.temporary.IsEmpty()) {
        temporary_ = options.temporary;
        file_.Create(temporary_);
    } else {
        const FileLocation folder = target.GetDirectory();
        for (int attempt = 1;; ++attempt) {
            temporary_ = FileLocation::FileLocationJoin(folder, MakeUniqueLeafName("__temporary").c_str());
            try {
                file_.CreateNew(temporary_);
                break;
            } catch (const FileFoundError&) {
                if (attempt == kNameAttempts) throw;
            }
        }
    }
    if (::fchmod(file_.GetHandle(), options.mode) != 0) {
        const int error = errno;
        file_.Close();
        DeleteFileOrDirectoryIfPresent(temporary_);
        ThrowFileErrorFromErrno(error, temporary_);
    }
}

ReplacementFile::~ReplacementFile() {
    if (committed_) return;
    // Nothing may leave here: every failure is caught and logged.
    try {
        file_.Close();
    } catch (...) {
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not close the unfinished file " + temporary_.GetSystemPath());
    }
    try {
        DeleteFileOrDirectoryIfPresent(temporary_);
    } catch (...) {
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not delete the unfinished file " + temporary_.GetSystemPath());
    }
}

void ReplacementFile::Close(std::optional<Instant> lastWrite) {
    if (closed_) return;
    if (flush_ == Flush::OnCommit) file_.Flush();
    if (lastWrite) {
        // The time as a file item would set it (through the file time's units).
        timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1] = TimespecFromInstant(FileTimeToInstant(InstantToFileTime(*lastWrite)));
        if (::futimens(file_.GetHandle(), times) != 0) ThrowFileErrorFromErrno(errno, temporary_);
    }
    file_.Close();
    closed_ = true;
}

void ReplacementFile::Commit() {
    Close();
    MoveFileReplacing(temporary_, target_);
    committed_ = true;
    if (flushFolder_) FlushFolderEntries(target_.GetDirectory().IsEmpty() ? FileLocation(".") : target_.GetDirectory());
}

void ReplaceFileContents(const FileLocation& location, ConstData bytes, mode_t mode) {
    ReplaceFileContents(location, bytes, ReplacementFile::Options{.mode = mode});
}

void ReplaceFileContents(const FileLocation& location, ConstData bytes, const ReplacementFile::Options& options) {
    ReplacementFile file(location, options);
    // Written in order rather than at positions, so that whatever a fixed
    // temporary name stands for takes the bytes, a pipe included.
    const int handle = file.GetFile().GetHandle();
    for (const char* position = bytes.begin; position != bytes.end;) {
        const ssize_t written = ::write(handle, position, static_cast<std::size_t>(bytes.end - position));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) ThrowFileErrorFromErrno(written < 0 ? errno : ENOSPC, file.GetTemporaryPath());
        position += written;
    }
    file.Commit();
}

namespace {

DescriptorHandle OpenFolder(const FileLocation& folder) {
    DescriptorHandle handle(::open(folder.GetSystemPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle.IsOpen()) ThrowFileErrorFromErrno(errno, folder);
    return handle;
}

}  // namespace

void FlushFileSystemOf(const FileLocation& folder) {
    const DescriptorHandle handle = OpenFolder(folder);
    if (::syncfs(handle.Get()) != 0) ThrowFileErrorFromErrno(errno, folder);
}

void FlushFolderEntries(const FileLocation& folder) {
    const DescriptorHandle handle = OpenFolder(folder);
    if (::fsync(handle.Get()) != 0 && errno != EINVAL) ThrowFileErrorFromErrno(errno, folder);
}
