#include "Sharewell/Files/DirectoryIterator.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "Sharewell/Files/Wildcard.h"
#include "Sharewell/SystemError/ErrnoMapping.h"
#include "Sharewell/SystemError/LastError.h"
#include "Sharewell/SystemError/Win32Codes.h"

DirectoryIterator::DirectoryIterator(const FileLocation& directory, std::string pattern)
    : directory_(directory), pattern_(std::move(pattern)) {
    // An empty location is the current directory, as "\*.*" alone is there.
    const std::string systemPath = directory_.IsEmpty() ? std::string(".") : directory_.GetSystemPath();
    stream_ = ::opendir(systemPath.c_str());
    if (stream_ == nullptr) {
        WindowsPlatform::SetLastErrorFromErrno(errno, systemPath.c_str());
        return;
    }
    Next();
    if (!valid_) {
        WindowsPlatform::SetLastError(WindowsPlatform::Win32Code::FileNotFound);
    }
}

DirectoryIterator::DirectoryIterator(DirectoryIterator&& other) noexcept
    : directory_(std::move(other.directory_)),
      pattern_(std::move(other.pattern_)),
      stream_(std::exchange(other.stream_, nullptr)),
      item_(std::move(other.item_)),
      valid_(std::exchange(other.valid_, false)) {}

DirectoryIterator& DirectoryIterator::operator=(DirectoryIterator&& other) noexcept {
    if (this != &other) {
        Close();
        directory_ = std::move(other.directory_);
        pattern_ = std::move(other.pattern_);
        stream_ = std::exchange(other.stream_, nullptr);
        item_ = std::move(other.item_);
        valid_ = std::exchange(other.valid_, false);
    }
    return *this;
}

DirectoryIterator::~DirectoryIterator() { Close(); }

void DirectoryIterator::Close() noexcept {
    if (stream_ != nullptr) {
        ::closedir(stream_);
        stream_ = nullptr;
    }
    valid_ = false;
}

void DirectoryIterator::Next() {
    valid_ = false;
    if (stream_ == nullptr) {
        return;
    }
    const int folder = ::dirfd(stream_);
    while (const dirent* entry = ::readdir(stream_)) {
        if (!MatchesWildcard(pattern_, entry->d_name)) {
            continue;
        }
        struct stat status {};
        if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;  // gone since the listing was read
        }
        const bool isSymbolicLink = S_ISLNK(status.st_mode);
        if (isSymbolicLink) {
            struct stat target {};
            if (::fstatat(folder, entry->d_name, &target, 0) == 0) {
                status = target;
            }
        }
        item_.Assign(FileLocation::FileLocationJoin(directory_, entry->d_name), status, isSymbolicLink);
        valid_ = true;
        return;
    }
    WindowsPlatform::SetLastError(WindowsPlatform::Win32Code::NoMoreFiles);
    Close();
}
