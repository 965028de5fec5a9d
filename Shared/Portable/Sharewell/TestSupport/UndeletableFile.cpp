#include "Sharewell/TestSupport/UndeletableFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace test_support {

namespace {

// Sets or clears the immutable flag; false when the file system or the
// process's rights do not allow it.
bool SetImmutable(const std::string& path, bool on) {
    const int handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) return false;
    int flags = 0;
    bool done = ::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(handle);
    return done;
}

}  // namespace

UndeletableFile::UndeletableFile(std::string path)
    : path_(std::move(path)), folder_(std::filesystem::path(path_).parent_path().string()) {
    if (::geteuid() == 0) {
        if (SetImmutable(path_, true)) how_ = How::ImmutableFlag;
        return;
    }
    struct stat status {};
    if (::stat(folder_.c_str(), &status) != 0) return;
    folderMode_ = status.st_mode & 07777;
    if (::chmod(folder_.c_str(), folderMode_ & ~0222u) == 0) how_ = How::ReadOnlyFolder;
}

UndeletableFile::~UndeletableFile() {
    if (how_ == How::ImmutableFlag) SetImmutable(path_, false);
    if (how_ == How::ReadOnlyFolder) ::chmod(folder_.c_str(), folderMode_);
}

}  // namespace test_support
