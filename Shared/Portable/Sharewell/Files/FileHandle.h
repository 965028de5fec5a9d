#pragma once
// A file descriptor closed when its holder goes; for the file code's own use.

#include <unistd.h>

#include <utility>

class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int handle) : handle_(handle) {}
    FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, -1);
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Reset(); }

    int Get() const { return handle_; }
    bool IsOpen() const { return handle_ >= 0; }
    // Closes now; the result of close(2), 0 when nothing was open.
    int Close() { return handle_ >= 0 ? ::close(std::exchange(handle_, -1)) : 0; }
    void Reset() { Close(); }

private:
    int handle_ = -1;
};
