#pragma once
// A wall clock read once and carried forward by the monotonic counter, and
// the pairing of this server's URL with such a clock for a session.

#include "Sharewell/Base/Stringy.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/ZonedTime.h"

class LocalClock {
public:
    // Takes the local wall-clock time (with its offset) and the counter.
    void Start();
    // The start time plus the whole seconds the counter has run since. Later
    // changes of the system clock or the time zone do not affect it.
    ZonedTime Now() const;

private:
    ZonedTime startTime_;
    TimeInterval startCounter_;
};

class ServerClock {
public:
    // Keeps the URL and starts the clock.
    explicit ServerClock(const Stringy& serverURL);

    const Stringy& GetServerURL() const { return serverURL_; }
    ZonedTime Now() const { return clock_.Now(); }

private:
    Stringy serverURL_;
    LocalClock clock_;
};
