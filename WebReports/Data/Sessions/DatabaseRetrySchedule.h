#pragma once
// When a database whose connection or first load failed may be tried again.
// Each failure in a row doubles the wait before the next attempt, from the
// first delay up to the longest; a database that loads is forgotten. The
// last error of each database is kept, so that a failure repeated attempt
// after attempt is reported once, and again only when its text changes.
// Keyed by database name: a database's number changes when its session is
// dropped and built again, its name does not. Page threads and the
// background thread use it at once: one lock of its own guards it.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

struct RetryDelays {
    std::chrono::milliseconds first{1000};
    std::chrono::milliseconds longest{60000};
};

class DatabaseRetrySchedule {
public:
    using Clock = std::chrono::steady_clock;

    explicit DatabaseRetrySchedule(RetryDelays delays) : delays_(delays) {}

    // True when the database has no failure waiting or its wait has passed.
    bool IsDue(const std::string& name, Clock::time_point now) const;
    // A failed attempt at `now`: the next one waits the current delay, which
    // then doubles. True when the error is the database's first or differs
    // from its previous one (the caller reports it).
    bool RecordFailure(const std::string& name, const std::string& error, Clock::time_point now);
    // The database has loaded: its failures are forgotten. The number of
    // failed attempts that came before (0 when none).
    std::uint32_t RecordSuccess(const std::string& name);
    // The database left the server's list: nothing of it is kept.
    void Forget(const std::string& name) { RecordSuccess(name); }

private:
    struct Failures {
        std::string error;
        std::uint32_t count = 0;
        std::chrono::milliseconds delay{0};
        Clock::time_point next;
    };

    const RetryDelays delays_;
    mutable std::mutex lock_;
    std::map<std::string, Failures> failures_;
};
