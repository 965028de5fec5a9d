/*
 * Keeps the event's state in an eventfd counter: Set adds one, Reset reads it back to zero, and
 * waiting polls without reading, so a wait never clears the signal.
 */
#include "ReportIngest/Buffer/PollableEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "Sharewell/SystemError/ErrnoMapping.h"
#include "Sharewell/SystemError/Error.h"

PollableEvent::PollableEvent() : descriptor_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (!descriptor_.IsOpen()) {
        WindowsPlatform::SetLastErrorFromErrno(errno);
        ThrowLastWindowsError();
    }
}

void PollableEvent::Set() noexcept {
    // The counter only needs to be non-zero; repeated Sets add up harmlessly.
    const std::uint64_t one = 1;
    ssize_t written = write(descriptor_.Get(), &one, sizeof one);
    (void)written;
}

void PollableEvent::Reset() noexcept {
    std::uint64_t value = 0;
    // One read takes the whole count; the next fails on the empty non-blocking counter and ends
    // the loop.
    while (read(descriptor_.Get(), &value, sizeof value) > 0) {}
}

bool PollableEvent::IsSet() const { return WaitMilliseconds(0); }

bool PollableEvent::WaitMilliseconds(std::uint32_t milliseconds) const {
    pollfd entry{descriptor_.Get(), POLLIN, 0};
    for (;;) {
        // Capped at the largest int, since poll() takes a negative time-out as waiting for ever.
        const int result = poll(&entry, 1, static_cast<int>(milliseconds > 0x7fffffffu ? 0x7fffffffu : milliseconds));
        if (result >= 0) return result > 0;
        if (errno != EINTR) {
            WindowsPlatform::SetLastErrorFromErrno(errno);
            ThrowLastWindowsError();
        }
    }
}
