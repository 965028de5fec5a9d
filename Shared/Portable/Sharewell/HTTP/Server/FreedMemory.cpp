/*
 * Compares the allocator's free bytes with a bound at intervals and trims the heap when they
 * exceed it.
 */
#include "Sharewell/HTTP/Server/FreedMemory.h"

#include <malloc.h>

FreedMemoryReturner::FreedMemoryReturner(std::uint64_t maxFreeKept, Clock::duration interval)
    : maxFreeKept_(maxFreeKept), interval_(interval) {}

std::uint64_t FreedMemoryReturner::FreeHeld() {
    // Free chunks of every arena, the tops of the heaps included.
    return mallinfo2().fordblks;
}

std::uint64_t FreedMemoryReturner::Check(Clock::time_point now) {
    if (maxFreeKept_ == 0 || now < next_) return 0;
    // Set before measuring, so a check that finds little free also waits out the interval.
    next_ = now + interval_;
    const std::uint64_t free = FreeHeld();
    if (free <= maxFreeKept_) return 0;
    malloc_trim(0);
    return free;
}
