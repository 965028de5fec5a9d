/*
 * Fits instants to two-second file times and to FILETIME values.
 */
#include "RootServer/Files/FileTimeRules.h"

#include "Sharewell/Files/FileTimes.h"

Instant RoundDownToTwoSeconds(Instant time) {
    constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
    std::int64_t seconds = time.GetMicroseconds() / kMicrosecondsPerSecond;
    // Clearing the lowest bit makes the count even: 3900000 microseconds give 3 seconds, then 2.
    seconds &= ~std::int64_t{1};
    return Instant(seconds * kMicrosecondsPerSecond);
}

std::uint64_t InstantToFileTime(Instant time, bool /*onFATVolume*/) { return InstantToFileTime(time); }
