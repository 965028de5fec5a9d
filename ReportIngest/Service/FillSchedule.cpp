/*
 * Answers whether timed work is due and, on a yes, records it as done under the same lock, so two
 * threads asking at once cannot both be given one day's statements.
 */
#include "ReportIngest/Service/FillSchedule.h"

#include "Sharewell/Time/ZonedTime.h"

bool FillSchedule::DailyStatementsDue(Instant now, std::int32_t utcOffsetSeconds) {
    const ZonedTime local = ZonedTime::FromInstant(now, utcOffsetSeconds);
    const std::int64_t day = std::int64_t{local.year} * 10000 + local.month * 100 + local.day;
    std::lock_guard<std::mutex> lock(mutex_);
    if (dailyDay_ == day) return false;
    dailyDay_ = day;
    return true;
}

bool FillSchedule::SequenceUpdateDue(Instant now, std::uint32_t periodMinutes) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::int64_t period = static_cast<std::int64_t>(periodMinutes) * 60 * 1000000;
    // The test against the last update makes a clock set back count as due. The bound is
    // inclusive: with a period of 60, exactly 3600000000 microseconds elapsed is not yet due.
    const bool withinPeriod = lastSequenceUpdate_ && periodMinutes != 0 && now >= *lastSequenceUpdate_ &&
                              (now - *lastSequenceUpdate_).GetMicroseconds() <= period;
    if (withinPeriod) return false;
    lastSequenceUpdate_ = now;
    return true;
}

void FillSchedule::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    dailyDay_.reset();
    lastSequenceUpdate_.reset();
}

FillSchedule& ProcessFillSchedule() {
    static FillSchedule schedule;
    return schedule;
}
