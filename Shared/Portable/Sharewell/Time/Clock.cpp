/*
 * Reads the realtime and monotonic clocks through one helper that turns a failed read into an
 * exception, and takes the local zone's offset from the C library.
 */
#include "Sharewell/Time/Clock.h"

#include <time.h>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/ClockInternal.h"

namespace {

timespec ReadClock(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) throw TimeUtilityException();
    return now;
}

// Nanoseconds are cut, not rounded: 1,999 ns count as 1 us.
std::int64_t Microseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1000000 + time.tv_nsec / 1000; }

}  // namespace

Instant GetCurrentInstant() { return Instant(Microseconds(ReadClock(CLOCK_REALTIME))); }

std::int32_t GetLocalUTCOffset() {
    time_t now = time(nullptr);
    tm local{};
    if (!localtime_r(&now, &local)) throw GetWindowsTimeZoneInfoFailed();
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

TimeInterval GetPerformanceCounterTime() { return TimeInterval(Microseconds(ReadClock(CLOCK_MONOTONIC))); }

std::uint32_t ReadPerformanceCounter() {
    timespec now = ReadClock(CLOCK_MONOTONIC);
    std::uint64_t nanoseconds =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
    // Keeps the low 32 bits, so the value wraps about every 4.29 seconds.
    return static_cast<std::uint32_t>(nanoseconds);
}
