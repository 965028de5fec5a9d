#include "Sharewell/Files/DirectoryOperations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Files/DirectoryOperationsInternal.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/SystemError/ErrnoMapping.h"
#include "Sharewell/SystemError/LastError.h"
#include "Sharewell/SystemError/Win32Codes.h"

namespace {

using namespace WindowsPlatform;

constexpr mode_t kNewDirectoryMode = 0777;  // narrowed by the umask

std::uint32_t Refusal(std::uint32_t code) {
    SetLastError(code);
    return code;
}

// The system path without trailing separators, so that a trailing "/" never
// makes the system look through a link to a directory.
std::string TreePath(const FileLocation& location) {
    std::string path = location.GetSystemPath();
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The names in an open directory other than "." and "..".
std::vector<std::string> NamesIn(int folder, const FileLocation& location) {
    // A second descriptor for the listing: closedir closes it, not `folder`.
    DescriptorHandle listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.IsOpen()) {
        ThrowFileErrorFromErrno(errno, location);
    }
    DIR* stream = ::fdopendir(listing.Get());
    if (stream == nullptr) {
        ThrowFileErrorFromErrno(errno, location);
    }
    listing.Release();  // the stream owns it now
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    const int error = errno;
    ::closedir(stream);
    if (error != 0) {
        ThrowFileErrorFromErrno(error, location);
    }
    return names;
}

// Lets the owner write into a directory marked read-only, so its entries can go.
void ClearReadOnly(int folder, const struct stat& status) {
    if ((status.st_mode & S_IWUSR) == 0) {
        ::fchmod(folder, (status.st_mode & 07777) | S_IWUSR);
    }
}

// Deletes every entry of an open directory. Entries are looked at without
// following links, and subdirectories opened with O_NOFOLLOW, so a link that
// replaced a directory meanwhile is not followed either.
void DeleteEntriesOf(int folder, const FileLocation& location) {
    for (const std::string& name : NamesIn(folder, location)) {
        const FileLocation entry = FileLocation::FileLocationJoin(location, name.c_str());
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                continue;  // gone meanwhile
            }
            ThrowFileErrorFromErrno(errno, entry);
        }
        if (S_ISDIR(status.st_mode)) {
            DescriptorHandle child(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child.IsOpen()) {
                if (errno == ENOENT) {
                    continue;
                }
                ThrowFileErrorFromErrno(errno, entry);
            }
            ClearReadOnly(child.Get(), status);
            DeleteEntriesOf(child.Get(), entry);
            child.Close();
            if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
                ThrowFileErrorFromErrno(errno, entry);
            }
        } else if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
            ThrowFileErrorFromErrno(errno, entry);
        }
    }
}

// Opens the directory of a tree delete; DirectoryNotFoundError unless a real
// directory (not a link to one) is there.
DescriptorHandle OpenTreeRoot(const FileLocation& location, const std::string& path) {
    if (path.empty()) {
        throw DirectoryNotFoundError(Refusal(Win32Code::PathNotFound));
    }
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        throw DirectoryNotFoundError(SetLastErrorFromErrno(errno, path.c_str()));
    }
    if (!S_ISDIR(status.st_mode)) {
        throw DirectoryNotFoundError(Refusal(Win32Code::InvalidDirectoryName));
    }
    DescriptorHandle root(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.IsOpen()) {
        if (errno == ELOOP || errno == ENOTDIR) {
            throw DirectoryNotFoundError(Refusal(Win32Code::InvalidDirectoryName));
        }
        ThrowFileErrorFromErrno(errno, location);
    }
    ClearReadOnly(root.Get(), status);
    return root;
}

}  // namespace

void EnsureDirectoryExists(const FileLocation& location) {
    const std::string path = location.GetSystemPath();
    if (path.empty()) {
        throw DirectoryNotFoundError(Refusal(Win32Code::PathNotFound));
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return;
        }
        throw DirectoryNotFoundError(Refusal(Win32Code::InvalidDirectoryName));
    }
    if (::mkdir(path.c_str(), kNewDirectoryMode) == 0) {
        return;
    }
    const int error = errno;
    if (error == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        return;  // made by someone else meanwhile
    }
    ThrowFileErrorFromErrno(error, location);
}

void CreateNewDirectory(const FileLocation& location) {
    const std::string path = location.GetSystemPath();
    if (path.empty()) {
        throw DirectoryNotFoundError(Refusal(Win32Code::PathNotFound));
    }
    if (::mkdir(path.c_str(), kNewDirectoryMode) == 0) {
        return;
    }
    if (errno == EEXIST) {
        throw DirectoryNotFoundError(Refusal(Win32Code::AlreadyExists));
    }
    ThrowFileErrorFromErrno(errno, location);
}

void RemoveEmptyDirectory(const FileLocation& location) {
    const std::string path = TreePath(location);
    if (path.empty() || ::rmdir(path.c_str()) != 0) {
        ThrowFileErrorFromErrno(path.empty() ? ENOENT : errno, location);
    }
}

void DeleteDirectoryTree(const FileLocation& location) {
    const std::string path = TreePath(location);
    DescriptorHandle root = OpenTreeRoot(location, path);
    DeleteEntriesOf(root.Get(), location);
    root.Close();
    if (::rmdir(path.c_str()) != 0) {
        ThrowFileErrorFromErrno(errno, location);
    }
}

void DeleteDirectoryContents(const FileLocation& location) {
    const std::string path = TreePath(location);
    DescriptorHandle root = OpenTreeRoot(location, path);
    DeleteEntriesOf(root.Get(), location);
}
