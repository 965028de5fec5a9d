#pragma once
// A fresh folder under $TMPDIR (or /tmp) for one test or benchmark, removed
// with all it holds when the holder goes. Removal uses std::filesystem, which
// never follows links, so it does not depend on the code under test.

#include <string>

namespace test_support {

class TemporaryFolder {
public:
    // The prefix starts the folder's name, to tell whose folder it is; the
    // folder lies in base ("": $TMPDIR, or /tmp when that is not set).
    // std::runtime_error when no folder can be made.
    explicit TemporaryFolder(const std::string& prefix = "vnt-test", const std::string& base = "");
    TemporaryFolder(TemporaryFolder&& other) noexcept;
    TemporaryFolder& operator=(TemporaryFolder&& other) noexcept;
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    const std::string& Path() const { return path_; }
    // The path of a name below the folder ("a/b" for nested ones).
    std::string Path(const std::string& relative) const { return path_ + "/" + relative; }
    // Writes a file below the folder, making the folders on the way; gives
    // its path. std::runtime_error when it cannot be written.
    std::string Write(const std::string& relative, const std::string& content) const;
    // A file's content below the folder; "" when it cannot be read.
    std::string Read(const std::string& relative) const;

private:
    void Remove() noexcept;

    std::string path_;
};

// A file's whole content; "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace test_support
