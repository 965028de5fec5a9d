#pragma once
// Counting semaphores with a maximum count, and the token that holds one count
// until its last copy goes.

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/ReferenceCounterPL.h"
#include "Sharewell/Threads/Waitable.h"

// "Timed out while waiting to aquire semaphore."
class SemaphoreTimeout : public ExceptionPL {
public:
    SemaphoreTimeout();
};

// A semaphore whose counts make no sense (maximum below 1, initial count
// outside 0..maximum).
class FailedToCreateSemaphore : public ExceptionPL {
public:
    FailedToCreateSemaphore();
};

class SemaphoreTokenPL;

class Semaphore : public Waitable {
public:
    // FailedToCreateSemaphore unless 0 <= initial <= maximum and maximum >= 1.
    Semaphore(long initial, long maximum);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Takes one count, waiting at most the limit; false on the limit.
    bool WaitMilliseconds(std::uint32_t milliseconds) override;
    // Gives back counts; false (and nothing changes) when the count would pass
    // the maximum.
    bool Release(long count = 1);
    long GetCount() const;

    // Takes one count as a token, waiting at most the limit; SemaphoreTimeout.
    SemaphoreTokenPL Acquire(std::uint32_t milliseconds);

private:
    const long maximum_;
    long count_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
};

// One count of a semaphore, held from construction until the last copy goes.
class SemaphoreTokenPL {
public:
    // Waits for the semaphore at most the limit; SemaphoreTimeout on the limit.
    SemaphoreTokenPL(Semaphore& semaphore, std::uint32_t milliseconds);
    SemaphoreTokenPL(const SemaphoreTokenPL& other) = default;
    SemaphoreTokenPL& operator=(const SemaphoreTokenPL& other);
    ~SemaphoreTokenPL();

private:
    Semaphore* semaphore_;
    ReferenceCounterPL holders_;
};
