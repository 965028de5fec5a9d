// The fill service's work by time (FillSchedule.h), on a clock the test
// moves: the daily statements once per local day however often the run
// reconnects, the sequence-number update by its period, and both when the
// clock is set back.

#include "ReportIngest/Service/FillSchedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Time/ZonedTime.h"

namespace {

constexpr std::int64_t kMinute = 60 * std::int64_t{1000000};
constexpr std::int32_t kBerlinWinter = 3600;

// Local time at the given offset.
Instant At(int year, int month, int day, int hour, int minute, std::int32_t offset = kBerlinWinter) {
    ZonedTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    // The offset decides which instant the wall time means: 00:10 on the 11th at 3600 is 23:10 UTC
    // on the 10th.
    time.offset = offset;
    return Instant::FromZonedTime(time);
}

TEST(FillSchedule, DailyStatementsOncePerLocalDay) {
    struct Step {
        Instant now;
        bool due;
        const char* what;
    };
    // The steps share one schedule, so their order matters. It remembers a single day and compares
    // for equality: going back to the 10th replaces 20260311 with 20260310, which is why the 11th
    // is due a second time at the end.
    const std::vector<Step> steps = {
        {At(2026, 3, 10, 23, 50), true, "the first cycle after the start"},
        {At(2026, 3, 10, 23, 51), false, "the next cycle, the same day"},
        {At(2026, 3, 10, 23, 55), false, "a cycle of a new connected run after a reconnect, the same day"},
        {At(2026, 3, 11, 0, 1), true, "the first cycle after local midnight"},
        {At(2026, 3, 11, 22, 0), false, "later that day"},
        {At(2026, 3, 10, 12, 0), true, "the clock set back to the day before: that day is new once"},
        {At(2026, 3, 10, 12, 5), false, "and not again"},
        {At(2026, 3, 11, 8, 0), true, "the clock put right: the day is new again"},
    };
    FillSchedule schedule;
    for (const Step& step : steps)
        EXPECT_EQ(schedule.DailyStatementsDue(step.now, kBerlinWinter), step.due) << step.what;
}

TEST(FillSchedule, TheDayIsTheLocalOne) {
    FillSchedule schedule;
    // 23:30 UTC on the 10th is already the 11th in a zone one hour east.
    EXPECT_TRUE(schedule.DailyStatementsDue(At(2026, 3, 10, 23, 30, 0), 0));
    // 23:40 UTC is 00:40 local time on the 11th, so the day changes from 20260310 to 20260311
    // though only ten minutes have passed.
    EXPECT_TRUE(schedule.DailyStatementsDue(At(2026, 3, 10, 23, 40, 0), kBerlinWinter));
    // This instant is 23:10 UTC, half an hour before the one above, but its local day is still the
    // 11th, so the step back makes nothing due.
    EXPECT_FALSE(schedule.DailyStatementsDue(At(2026, 3, 11, 0, 10, kBerlinWinter), kBerlinWinter));
}

TEST(FillSchedule, SequenceUpdatesByTheirPeriod) {
    struct Step {
        std::int64_t minutes;  // since the start
        std::uint32_t period;
        bool due;
        const char* what;
    };
    // A step that is not due leaves the last update where it was, so 30, 60 and 61 are all
    // measured from minute 0. The update at 10 replaces the one at 62, so 71 is 61 minutes later
    // and due; measured from 62 it would be only 9 minutes and refused.
    const std::vector<Step> steps = {
        {0, 60, true, "the first cycle after the start"},
        {30, 60, false, "within the period"},
        {60, 60, false, "exactly the period: not yet"},
        {61, 60, true, "past the period"},
        {62, 0, true, "period 0: every cycle"},
        {62, 0, true, "period 0: every cycle, even in the same microsecond"},
        {63, 60, false, "back to 60 minutes, counted from the last update"},
        {10, 60, true, "the clock set back before the last update: at once"},
        {20, 60, false, "and the period counts from there"},
        {71, 60, true, "one period after the update made when the clock went back"},
    };
    const Instant start = At(2026, 3, 10, 8, 0);
    FillSchedule schedule;
    for (const Step& step : steps) {
        EXPECT_EQ(schedule.SequenceUpdateDue(start + TimeInterval(step.minutes * kMinute), step.period), step.due)
            << step.what;
    }
}

TEST(FillSchedule, ResetIsAFreshStart) {
    FillSchedule schedule;
    const Instant now = At(2026, 3, 10, 8, 0);
    // Both must be marked done first, or the checks after the reset would pass on an untouched
    // schedule.
    ASSERT_TRUE(schedule.DailyStatementsDue(now, 0));
    ASSERT_TRUE(schedule.SequenceUpdateDue(now, 60));
    schedule.Reset();
    // The same instant is asked again, so only the reset can make these true: the day is equal and
    // no time has elapsed. The period is 60 because 0 would be due without a reset.
    EXPECT_TRUE(schedule.DailyStatementsDue(now, 0));
    EXPECT_TRUE(schedule.SequenceUpdateDue(now, 60));
}

}  // namespace
