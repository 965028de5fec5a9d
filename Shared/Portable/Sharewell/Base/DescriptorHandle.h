#pragma once
// A file, socket or other descriptor, closed when its holder goes.

#include <unistd.h>

#include <utility>

class DescriptorHandle {
public:
    DescriptorHandle() = default;
    explicit DescriptorHandle(int descriptor) : descriptor_(descriptor) {}
    DescriptorHandle(DescriptorHandle&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    DescriptorHandle& operator=(DescriptorHandle&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.descriptor_, -1));
        return *this;
    }
    DescriptorHandle(const DescriptorHandle&) = delete;
    DescriptorHandle& operator=(const DescriptorHandle&) = delete;
    ~DescriptorHandle() { Close(); }

    int Get() const { return descriptor_; }
    bool IsOpen() const { return descriptor_ >= 0; }
    // Closes now; the result of close(2), 0 when nothing was open.
    int Close() { return descriptor_ >= 0 ? ::close(std::exchange(descriptor_, -1)) : 0; }
    // Closes what is held and holds the descriptor given (-1: nothing).
    void Reset(int descriptor = -1) {
        Close();
        descriptor_ = descriptor;
    }
    // Gives the descriptor up without closing it.
    int Release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_ = -1;
};
