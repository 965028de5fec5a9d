#pragma once
// Gives back to the system the memory the allocator keeps free after a load.
//
// Each event loop's thread allocates from an arena of its own, and so does
// each plug-in thread; what a flood of connections and bodies took is freed
// when they end but stays in those arenas, and the next flood, served by
// other loops, grows other arenas: the resident memory rose flood after
// flood. The server's first loop looks once an interval how much the
// arenas hold free and, past the bound (MaxFreeMemoryKept), returns it
// (malloc_trim), so that what the process keeps after its connections end
// stays within what it uses plus that bound.

#include <chrono>
#include <cstdint>

class FreedMemoryReturner {
public:
    using Clock = std::chrono::steady_clock;

    // maxFreeKept: bytes the allocator may hold free (0: never returned).
    FreedMemoryReturner(std::uint64_t maxFreeKept, Clock::duration interval);

    // Once an interval: returns the free memory when there is more than the
    // bound. Gives the free bytes returned (0 when it did nothing).
    std::uint64_t Check(Clock::time_point now);

    // Bytes the allocator holds free now.
    static std::uint64_t FreeHeld();

private:
    std::uint64_t maxFreeKept_;
    Clock::duration interval_;
    Clock::time_point next_{};
};
