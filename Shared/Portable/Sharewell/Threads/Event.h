#pragma once
// Events: a signalled flag that threads wait for. A manual-reset event stays
// signalled until reset and releases every waiter; an auto-reset event releases
// one waiter and resets itself.

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Sharewell/Threads/Waitable.h"

class Event : public Waitable {
public:
    enum class ResetMode { Manual, Automatic };

    Event(ResetMode mode, bool signalled);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits without limit.
    void Wait();
    bool WaitMilliseconds(std::uint32_t milliseconds) override;

private:
    const bool manual_;
    bool signalled_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
};

class ManualResetEvent : public Event {
public:
    explicit ManualResetEvent(bool signalled = false) : Event(ResetMode::Manual, signalled) {}
};

class AutoResetEvent : public Event {
public:
    explicit AutoResetEvent(bool signalled = false) : Event(ResetMode::Automatic, signalled) {}
};
