/*
 * Looks up a path once and answers questions about its type, size and times from the stored
 * result, without asking the system again. Find and Exists fill the item through LookUp and
 * Assign; Assign also takes a status obtained elsewhere. The getters first call RequireFound, so
 * an item that was not found throws instead of giving leftover values. A new write time stays in
 * the item until ApplyLastWriteTime writes it to the file.
 */
#include "Sharewell/Files/FileItem.h"

#include <fcntl.h>

#include <cerrno>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileTimes.h"
#include "Sharewell/SystemError/ErrnoMapping.h"

namespace {

// The status of a path looked through a link; a dangling link keeps its own.
bool LookUp(const std::string& systemPath, struct stat& status, bool& isSymbolicLink) {
    // For an empty path lstat is not called and errno would be left from some earlier call, so
    // ENOENT is given instead.
    if (systemPath.empty() || ::lstat(systemPath.c_str(), &status) != 0) {
        WindowsPlatform::SetLastErrorFromErrno(systemPath.empty() ? ENOENT : errno, systemPath.c_str());
        return false;
    }
    isSymbolicLink = S_ISLNK(status.st_mode);
    if (isSymbolicLink) {
        struct stat target {};
        // If the target cannot be reached, status still describes the link: the item counts as
        // found, but IsRegularFile is false.
        if (::stat(systemPath.c_str(), &target) == 0) {
            status = target;
        }
    }
    return true;
}

}  // namespace

// The result of Find is dropped, so a missing path gives an item whose getters throw.
FileItem FileItem::FileItemAt(const FileLocation& location) {
    FileItem item;
    item.Find(location);
    return item;
}

bool FileItem::Find(const FileLocation& location) {
    location_ = location;
    return Exists();
}

bool FileItem::Exists() {
    struct stat status {};
    bool isSymbolicLink = false;
    if (!LookUp(location_.GetSystemPath(), status, isSymbolicLink)) {
        // The location is kept, so a later Exists can look for the same path again.
        found_ = false;
        return false;
    }
    Assign(location_, status, isSymbolicLink);
    return true;
}

void FileItem::Assign(const FileLocation& location, const struct stat& status, bool isSymbolicLink) {
    // Exists passes location_ itself, so this may be a self-assignment.
    location_ = location;
    found_ = true;
    isSymbolicLink_ = isSymbolicLink;
    mode_ = status.st_mode;
    size_ = S_ISDIR(status.st_mode) ? 0 : static_cast<std::uint64_t>(status.st_size);
    lastWriteFileTime_ = InstantToFileTime(InstantFromTimespec(status.st_mtim));
    lastAccessFileTime_ = InstantToFileTime(InstantFromTimespec(status.st_atim));
}

void FileItem::RequireFound() const {
    if (!found_) {
        throw FileItemError(0);
    }
}

std::string FileItem::GetName() const {
    RequireFound();
    const std::string& text = location_.str();
    // Either separator counts: "a\b/c" gives "c". Text that ends in a separator gives an empty
    // name.
    const auto separator = text.find_last_of("\\/");
    return separator == std::string::npos ? text : text.substr(separator + 1);
}

bool FileItem::IsFile() const {
    RequireFound();
    // Whatever is not a folder counts, including devices and dangling links. For "." both this and
    // IsDirectory are false.
    return !S_ISDIR(mode_);
}

bool FileItem::IsDirectory() const {
    RequireFound();
    if (!S_ISDIR(mode_)) {
        return false;
    }
    const std::string name = GetName();
    return name != "." && name != "..";
}

bool FileItem::IsRegularFile() const {
    RequireFound();
    return S_ISREG(mode_);
}

bool FileItem::IsSymbolicLink() const {
    RequireFound();
    return isSymbolicLink_;
}

bool FileItem::IsReadOnly() const {
    RequireFound();
    // Looks at the owner's write bit alone, not at whether this process may write.
    return (mode_ & S_IWUSR) == 0;
}

std::uint64_t FileItem::GetSize() const {
    RequireFound();
    return size_;
}

Instant FileItem::GetLastWriteTime() const {
    RequireFound();
    return FileTimeToInstant(lastWriteFileTime_);
}

Instant FileItem::GetLastAccessTime() const {
    RequireFound();
    // An access time of 0 counts as not known, and the write time stands in for it.
    return lastAccessFileTime_ != 0 ? FileTimeToInstant(lastAccessFileTime_) : GetLastWriteTime();
}

void FileItem::SetLastWriteTime(Instant time) {
    RequireFound();
    lastWriteFileTime_ = InstantToFileTime(time);
}

void FileItem::ApplyLastWriteTime() {
    RequireFound();
    // The owner (or root) may set a file's times whatever its mode, so the
    // read-only mark needs no clearing here.
    timespec times[2];
    times[0].tv_sec = 0;
    // The first slot is the access time; UTIME_OMIT leaves it unchanged, and tv_sec is then
    // ignored.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = TimespecFromInstant(FileTimeToInstant(lastWriteFileTime_));
    // Flags of 0 follow a link, so the time is set on the target, which is also where LookUp reads
    // it.
    if (::utimensat(AT_FDCWD, location_.GetSystemPath().c_str(), times, 0) != 0) {
        // The exception carries code 0, so the cause can be read only from the thread's last
        // error.
        WindowsPlatform::SetLastErrorFromErrno(errno);
        throw FileItemError(0);
    }
}
