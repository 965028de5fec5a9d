/*
 * Writes a new file apart from its target and puts it in place in one step at Commit. A named file
 * is renamed over the target; an unnamed one is first linked into the folder. temporary_ holds
 * whatever name the destructor has to remove, and committed_ turns that cleanup off. Close may
 * come before Commit to set a time, but all bytes must be written before it. ReplaceFileContents
 * runs the whole sequence for a block of bytes.
 */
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

// Bounds the search for a free name; only a name already taken leads to another try, and other
// errors end it at once.
constexpr int kNameAttempts = 16;

}  // namespace

ReplacementFile::ReplacementFile(const FileLocation& target, Flush flush)
    : ReplacementFile(target, Options{.flush = flush}) {}

ReplacementFile::ReplacementFile(const FileLocation& target, const Options& options)
    : target_(target), flush_(options.flush), flushFolder_(options.flushFolder) {
    if (!options.temporary.IsEmpty()) {
        temporary_ = options.temporary;
        file_.Create(temporary_);
    } else if (options.unnamed) {
        try {
            // A target given as a bare name has an empty folder, so the current one is named
            // outright.
            file_.CreateUnnamedIn(target.GetDirectory().IsEmpty() ? FileLocation(".") : target.GetDirectory());
            unnamed_ = true;
        } catch (const FileIOError&) {
            // A file system without unnamed files (or a folder that fails
            // the named file as well, which then says why).
            CreateTemporary();
        }
    } else {
        CreateTemporary();
    }
    // Sets the mode on the open file, so the process's umask has no say in it. The cleanup is done
    // here because a constructor that throws never reaches its destructor.
    if (::fchmod(file_.GetHandle(), options.mode) != 0) {
        // Saved first, since closing and deleting may change errno.
        const int error = errno;
        file_.Close();
        if (!temporary_.IsEmpty()) DeleteFileOrDirectoryIfPresent(temporary_);
        ThrowFileErrorFromErrno(error, unnamed_ ? target_ : temporary_);
    }
}

void ReplacementFile::CreateTemporary() {
    const FileLocation folder = target_.GetDirectory();
    for (int attempt = 1;; ++attempt) {
        temporary_ = FileLocation::FileLocationJoin(folder, MakeUniqueLeafName("__temporary").c_str());
        try {
            file_.CreateNew(temporary_);
            return;
        } catch (const FileFoundError&) {
            if (attempt == kNameAttempts) throw;
        }
    }
}

ReplacementFile::~ReplacementFile() {
    // Closing and deleting are tried apart below, so a failed close does not keep the temporary
    // file from being deleted.
    if (committed_) return;
    // Nothing may leave here: every failure is caught and logged.
    try {
        file_.Close();
    } catch (...) {
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not close the unfinished file " + temporary_.GetSystemPath());
    }
    try {
        // An unnamed file has a name here only if LinkUnnamed gave it one and the move over the
        // target then failed.
        if (!temporary_.IsEmpty()) DeleteFileOrDirectoryIfPresent(temporary_);
    } catch (...) {
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not delete the unfinished file " + temporary_.GetSystemPath());
    }
}

void ReplacementFile::Close(std::optional<Instant> lastWrite) {
    // Commit calls Close again without a time; returning here keeps the time set by an earlier
    // call.
    if (closed_) return;
    if (flush_ == Flush::OnCommit) file_.Flush();
    if (lastWrite) {
        // The time as a file item would set it (through the file time's units).
        timespec times[2];
        times[0].tv_sec = 0;
        // Leaves the access time as it is; only the last-write time in times[1] is set.
        times[0].tv_nsec = UTIME_OMIT;
        // The round trip also brings an instant before 1601 up to 1601, since InstantToFileTime
        // gives 0 for it.
        times[1] = TimespecFromInstant(FileTimeToInstant(InstantToFileTime(*lastWrite)));
        if (::futimens(file_.GetHandle(), times) != 0) ThrowFileErrorFromErrno(errno, unnamed_ ? target_ : temporary_);
    }
    if (!unnamed_) file_.Close();
    closed_ = true;
}

void ReplacementFile::LinkUnnamed() {
    // The open file by its name under /proc, which linkat follows without
    // the privilege an empty path would need.
    const std::string open = "/proc/self/fd/" + std::to_string(file_.GetHandle());
    const std::string target = target_.GetSystemPath();
    // linkat never replaces an existing name, so this works only for a new target; EEXIST leads to
    // the detour below.
    if (::linkat(AT_FDCWD, open.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno != EEXIST) ThrowFileErrorFromErrno(errno, target_);
    // The target exists: the file takes a temporary name beside it and
    // replaces it whole.
    const FileLocation folder = target_.GetDirectory();
    for (int attempt = 1;; ++attempt) {
        const FileLocation temporary =
            FileLocation::FileLocationJoin(folder, MakeUniqueLeafName("__temporary").c_str());
        if (::linkat(AT_FDCWD, open.c_str(), AT_FDCWD, temporary.GetSystemPath().c_str(), AT_SYMLINK_FOLLOW) == 0) {
            // Recorded before the move, so that the destructor deletes this name if the move
            // fails.
            temporary_ = temporary;
            MoveFileReplacing(temporary_, target_);
            return;
        }
        if (errno != EEXIST || attempt == kNameAttempts) ThrowFileErrorFromErrno(errno, temporary);
    }
}

void ReplacementFile::Commit() {
    // Any flush comes before the file gets the target's name, so a failed flush leaves the old
    // target untouched.
    Close();
    if (unnamed_) {
        LinkUnnamed();
        // In place now; a failing close still passes on.
        committed_ = true;
        file_.Close();
    } else {
        MoveFileReplacing(temporary_, target_);
        // Set before the folder flush: if that throws, the new file is already in place and the
        // destructor has nothing to undo.
        committed_ = true;
    }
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
    // One write may take only part of the bytes: if 600 of 1000 go through, the next round offers
    // the other 400. An interrupted call is simply repeated.
    for (const char* position = bytes.begin; position != bytes.end;) {
        const ssize_t written = ::write(handle, position, static_cast<std::size_t>(bytes.end - position));
        if (written < 0 && errno == EINTR) continue;
        // A write that takes nothing without an error is reported as a full disk, as otherwise the
        // loop would never end. The throw destroys the uncommitted file, which deletes its
        // temporary name.
        if (written <= 0) ThrowFileErrorFromErrno(written < 0 ? errno : ENOSPC, file.GetTemporaryPath());
        position += written;
    }
    file.Commit();
}

namespace {

DescriptorHandle OpenFolder(const FileLocation& folder) {
    // O_DIRECTORY makes the open fail when the path names something other than a folder.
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
    // Some file systems cannot flush a directory and answer EINVAL; that is accepted rather than
    // failing a file already renamed.
    if (::fsync(handle.Get()) != 0 && errno != EINVAL) ThrowFileErrorFromErrno(errno, folder);
}
