#pragma once
// A manual-reset event that can be waited for together with file descriptors:
// its state is an eventfd, readable while the event is signalled. The fill
// service's stop event is one, so that the idle wait wakes on a new report
// file or on a stop, whichever comes first.

#include <cstdint>

#include "Sharewell/Base/DescriptorHandle.h"

class PollableEvent {
public:
    // Not signalled; throws the Windows error when no eventfd can be made.
    PollableEvent();
    PollableEvent(const PollableEvent&) = delete;
    PollableEvent& operator=(const PollableEvent&) = delete;

    // Signals the event; it stays signalled until Reset. Safe from any thread.
    void Set() noexcept;
    void Reset() noexcept;
    bool IsSet() const;
    // Waits until signalled or the time-out passes; true when signalled.
    bool WaitMilliseconds(std::uint32_t milliseconds) const;

    // Readable while signalled; for poll().
    int GetDescriptor() const { return descriptor_.Get(); }

private:
    DescriptorHandle descriptor_;
};
