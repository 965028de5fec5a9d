#pragma once
// Keeps a file from being deleted while the holder lives, so that tests can
// make a delete fail for another reason than "not found": as root (who may
// delete anything) through the file system's immutable flag, otherwise by
// making the file's folder read-only. Both are undone when the holder goes.
// Holds() is false when neither works here (root on a file system without
// the flag); the test then skips.

#include <string>

namespace test_support {

class UndeletableFile {
public:
    explicit UndeletableFile(std::string path);
    UndeletableFile(const UndeletableFile&) = delete;
    UndeletableFile& operator=(const UndeletableFile&) = delete;
    ~UndeletableFile();

    bool Holds() const { return how_ != How::None; }

private:
    enum class How { None, ImmutableFlag, ReadOnlyFolder };

    std::string path_;
    std::string folder_;
    How how_ = How::None;
    unsigned folderMode_ = 0;
};

}  // namespace test_support
