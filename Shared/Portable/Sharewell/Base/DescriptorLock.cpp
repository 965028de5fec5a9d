#include "Sharewell/Base/DescriptorLock.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <thread>

DescriptorLock::~DescriptorLock() {
    if (held_) ::flock(descriptor_.Get(), LOCK_UN);
}

int DescriptorLock::TryLock() {
    if (held_) return 0;
    if (!descriptor_.IsOpen()) return EBADF;
    int result;
    do {
        result = ::flock(descriptor_.Get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return errno;
    held_ = true;
    return 0;
}

bool DescriptorLock::LockWithin(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        const int error = TryLock();
        if (error == 0) return true;
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
}
