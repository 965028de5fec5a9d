/*
 * Counts are taken and given back under one mutex, with a condition variable for the waiters. A
 * token takes one count when built, its copies share that count through a reference counter, and
 * the last one to go releases it.
 */
#include "Sharewell/Threads/Semaphore.h"

#include <utility>

SemaphoreTimeout::SemaphoreTimeout() : ExceptionPL("Timed out while waiting to aquire semaphore.") {}

FailedToCreateSemaphore::FailedToCreateSemaphore() : ExceptionPL("Failed to create semaphore.") {}

Semaphore::Semaphore(long initial, long maximum) : maximum_(maximum), count_(initial) {
    if (maximum < 1 || initial < 0 || initial > maximum) throw FailedToCreateSemaphore();
}

bool Semaphore::WaitMilliseconds(std::uint32_t milliseconds) {
    std::unique_lock lock(mutex_);
    if (!WaitOnCondition(released_, lock, milliseconds, [this] { return count_ > 0; })) return false;
    --count_;
    return true;
}

bool Semaphore::Release(long count) {
    std::lock_guard guard(mutex_);
    // Compares with the room left instead of adding, so a huge count cannot overflow: with maximum
    // 2 and count 1 the room is 1, and Release(2) is refused.
    if (count < 1 || count > maximum_ - count_) return false;
    count_ += count;
    if (count == 1) {
        released_.notify_one();
    } else {
        // Several counts can serve several waiters; those that find none left go back to waiting.
        released_.notify_all();
    }
    return true;
}

long Semaphore::GetCount() const {
    std::lock_guard guard(mutex_);
    return count_;
}

SemaphoreTokenPL Semaphore::Acquire(std::uint32_t milliseconds) { return SemaphoreTokenPL(*this, milliseconds); }

SemaphoreTokenPL::SemaphoreTokenPL(Semaphore& semaphore, std::uint32_t milliseconds) : semaphore_(&semaphore) {
    // When this throws, the token's destructor does not run, so a count never taken is not given
    // back.
    if (!semaphore.WaitMilliseconds(milliseconds)) throw SemaphoreTimeout();
}

SemaphoreTokenPL& SemaphoreTokenPL::operator=(const SemaphoreTokenPL& other) {
    SemaphoreTokenPL copy(other);
    std::swap(semaphore_, copy.semaphore_);
    // Pointer and counter must change hands together, or a count would go back to the wrong
    // semaphore.
    holders_.Swap(copy.holders_);
    return *this;  // the copy now holds the old count and gives it back
}

SemaphoreTokenPL::~SemaphoreTokenPL() {
    if (holders_.ReleaseReference()) semaphore_->Release();
}
