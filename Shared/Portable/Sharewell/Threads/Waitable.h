#pragma once
// Objects a thread can wait for with a time limit: events, semaphores and, in
// the system layer, processes.

#include <chrono>
#include <cstdint>

// A time limit of this many milliseconds waits without limit.
inline constexpr std::uint32_t kWaitWithoutLimit = 0xFFFFFFFFu;

class Waitable {
public:
    virtual ~Waitable();
    // Waits until the object is signalled (and, for objects that count, takes
    // one count) or the time limit passes; false on the time limit.
    virtual bool WaitMilliseconds(std::uint32_t milliseconds) = 0;
};

// Waits on a condition variable until a predicate holds or the limit passes.
template <class Condition, class Lock, class Predicate>
bool WaitOnCondition(Condition& condition, Lock& lock, std::uint32_t milliseconds, Predicate ready) {
    if (milliseconds == kWaitWithoutLimit) {
        condition.wait(lock, ready);
        return true;
    }
    return condition.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
}
