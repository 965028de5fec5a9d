#pragma once
// The fill service's work by time: when the daily statements and the
// sequence-number update are due. One schedule serves the whole process, so
// that a reconnect (a new connected run) starts nothing again that the run
// before it did.
//
// - Daily statements: at the first cycle after the program starts, then at
//   the first cycle of each new local calendar day. A clock set back to an
//   earlier day makes that day new once.
// - Sequence-number update: at the first cycle after the start, then once
//   more than SequenceUpdatePeriodMinutes have passed since the last one (0:
//   at every cycle). A clock set back before the last update makes one due at
//   once and the period counts from there, so that a step back never holds
//   the updates up for its length.

#include <cstdint>
#include <mutex>
#include <optional>

#include "Sharewell/Time/Instant.h"

class FillSchedule {
public:
    // Whether the daily statements are due at `now` (local offset in seconds
    // east of UTC); true marks them done for that local day.
    bool DailyStatementsDue(Instant now, std::int32_t utcOffsetSeconds);
    // Whether the sequence-number update is due at `now`; true marks it done.
    bool SequenceUpdateDue(Instant now, std::uint32_t periodMinutes);
    // As at the program's start.
    void Reset();

private:
    std::mutex mutex_;
    std::optional<std::int64_t> dailyDay_;  // year * 10000 + month * 100 + day
    std::optional<Instant> lastSequenceUpdate_;
};

// The process's schedule.
FillSchedule& ProcessFillSchedule();
