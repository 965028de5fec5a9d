/*
 * Keeps the flag under one mutex that setting, resetting and waiting all take, so a successful
 * wait tests and consumes an automatic signal in one step.
 */
#include "Sharewell/Threads/Event.h"

Event::Event(ResetMode mode, bool signalled) : manual_(mode == ResetMode::Manual), signalled_(signalled) {}

void Event::Set() {
    std::lock_guard guard(mutex_);
    // Signals are not counted: two calls before a wait on an automatic event release one wait.
    signalled_ = true;
    if (manual_) {
        changed_.notify_all();
    } else {
        changed_.notify_one();
    }
}

void Event::Reset() {
    std::lock_guard guard(mutex_);
    signalled_ = false;
}

bool Event::IsSet() const {
    std::lock_guard guard(mutex_);
    return signalled_;
}

void Event::Wait() { WaitMilliseconds(kWaitWithoutLimit); }

bool Event::WaitMilliseconds(std::uint32_t milliseconds) {
    std::unique_lock lock(mutex_);
    if (!WaitOnCondition(changed_, lock, milliseconds, [this] { return signalled_; })) return false;
    // Still under the mutex, so no second waiter sees the same signal.
    if (!manual_) signalled_ = false;
    return true;
}
