/*
 * Tells the time from one wall-clock reading plus the counter's progress since then.
 */
#include "Database/Interface/ServerClock.h"

#include "Sharewell/Time/Clock.h"

void LocalClock::Start() {
    startTime_ = ZonedTime::FromInstant(GetCurrentInstant(), GetLocalUTCOffset());
    startCounter_ = GetPerformanceCounterTime();
}

ZonedTime LocalClock::Now() const {
    // The division drops the fraction: 2999999 microseconds count as 2 seconds.
    const std::int64_t seconds = (GetPerformanceCounterTime() - startCounter_).GetMicroseconds() / 1000000;
    return startTime_.PlusSeconds(seconds);
}

ServerClock::ServerClock(const Stringy& serverURL) : serverURL_(serverURL) { clock_.Start(); }
