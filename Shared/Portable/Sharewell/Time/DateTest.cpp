/*
 * Checks Date and TimeOfDay against fixed tables, a closed formula and a walk over every day of
 * years 0 to 9999, then their use as parts of a ZonedTime. The tables pin single days around leap
 * years and centuries; the formula and the walk cover the days between them. MakeDate takes year,
 * month, day, while the struct holds its fields in the opposite order.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Sharewell/Time/Date.h"
#include "Sharewell/Time/TimeTestSupport.h"
#include "Sharewell/Time/ZonedTime.h"

namespace {

// Each row is run in both directions against a written number, so an error that cancels out in a
// round trip still shows.
TEST(TimeDate, DayNumbersAndWeekdays) {
    struct Case {
        Date date;
        std::uint32_t dayNumber;
        int weekday;  // 0 = Sunday
    };
    // Century years are the critical rows: 1900 and 2100 step from 28 February straight to 1
    // March, while 2000 has the 29th between. Number 59 is the 31 days of January plus the 28 days
    // before 29 February.
    const Case cases[] = {
        {MakeDate(0, 1, 1), 0, 6},          {MakeDate(0, 2, 29), 59, 2},  // year 0 is a leap year
        {MakeDate(0, 3, 1), 60, 3},         {MakeDate(0, 12, 31), 365, 0},
        {MakeDate(1, 1, 1), 366, 1},        {MakeDate(4, 2, 29), 1520, 0},
        {MakeDate(400, 2, 29), 146156, 2},  {MakeDate(1600, 2, 29), 584447, 2},
        {MakeDate(1900, 2, 28), 694019, 3},  // 1900 has no 29 February...
        {MakeDate(1900, 3, 1), 694020, 4},   // ...so March follows the 28th
        {MakeDate(1970, 1, 1), 719528, 4},  {MakeDate(2000, 2, 29), 730544, 2},
        {MakeDate(2000, 3, 1), 730545, 3},  {MakeDate(2007, 3, 15), 733115, 4},
        {MakeDate(2024, 2, 29), 739310, 4}, {MakeDate(2026, 12, 13), 740328, 0},
        {MakeDate(2100, 2, 28), 767068, 0}, {MakeDate(2100, 3, 1), 767069, 1},
        {MakeDate(2400, 2, 29), 876641, 2}, {MakeDate(9999, 12, 31), 3652424, 5},
    };
    for (const Case& c : cases) {
        // Without the conversion to int the 8-bit day would print as a character.
        SCOPED_TRACE(testing::Message() << c.date.year << "-" << c.date.month << "-" << int{c.date.day});
        EXPECT_TRUE(c.date.IsValid());
        EXPECT_EQ(c.date.ToDayNumber(), c.dayNumber);
        EXPECT_EQ(Date::FromDayNumber(c.dayNumber), c.date);
        EXPECT_EQ(c.date.GetWeekday(), c.weekday);
        // GetWeekday counts from 1970, so this ties it to the numbering from year 0 as well: day 0
        // gives 6, a Saturday.
        EXPECT_EQ(c.date.GetWeekday(), static_cast<int>((c.dayNumber + 6) % 7));
    }
}

// The first day of every year against the closed formula
// 365 y + (y-1)/4 - (y-1)/100 + (y-1)/400 + 1 for y > 0.
TEST(TimeDate, FirstDaysOfAllYearsFollowTheClosedFormula) {
    for (std::int64_t y = 1; y <= 9999; ++y) {
        // The closing 1 is the leap day of year 0: y = 5 gives 1825 + 1 + 1 = 1827. The loop
        // starts at 1 because y = 0 would give 1 instead of 0.
        const auto expected = static_cast<std::uint32_t>(365 * y + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400 + 1);
        ASSERT_EQ(MakeDate(static_cast<std::int32_t>(y), 1, 1).ToDayNumber(), expected) << y;
    }
}

// Every day from 0000-01-01 to 9999-12-31: consecutive numbers give
// consecutive valid dates, and each date gives its number back.
TEST(TimeDate, EveryDayOfYearsZeroTo9999RoundTrips) {
    Date previous = Date::FromDayNumber(0);
    ASSERT_EQ(previous, MakeDate(0, 1, 1));
    // Ten thousand years are 25 eras of 146,097 days, 3,652,425 in all, so the last number counted
    // from 0 is 3652424.
    for (std::uint32_t n = 1; n <= 3652424; ++n) {
        const Date date = Date::FromDayNumber(n);
        // Assertions that end the test keep one early error from being reported millions of times.
        ASSERT_TRUE(date.IsValid()) << n;
        ASSERT_EQ(date.ToDayNumber(), n);
        ASSERT_TRUE(previous.IsBefore(date)) << n;
        ASSERT_EQ(previous.PlusDays(1), date) << n;
        // Carrying the date over makes each round compare neighbours; as each must come before the
        // next, no date can occur twice.
        previous = date;
    }
    EXPECT_EQ(previous, MakeDate(9999, 12, 31));
}

TEST(TimeDate, Validity) {
    struct Case {
        Date date;
        bool valid;
    };
    // Apart from the unset date, each invalid row has a single field out of range, so no other
    // check can hide the one it is aimed at.
    const Case cases[] = {
        {Date(), false},  // the unset date
        {MakeDate(2000, 2, 29), true},
        {MakeDate(1900, 2, 29), false},
        {MakeDate(2100, 2, 29), false},
        {MakeDate(2023, 2, 29), false},
        {MakeDate(0, 2, 29), true},
        {MakeDate(2023, 4, 30), true},
        {MakeDate(2023, 4, 31), false},
        {MakeDate(2023, 0, 1), false},
        {MakeDate(2023, 13, 1), false},
        {MakeDate(2023, 1, 0), false},
        {MakeDate(2023, 12, 31), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.date.year << "-" << c.date.month << "-" << int{c.date.day});
        EXPECT_EQ(c.date.IsValid(), c.valid);
    }
}

TEST(TimeDate, IsBeforeComparesYearThenMonthThenDay) {
    // The earlier date has the larger month and day, so comparing these before the year would fail
    // here.
    EXPECT_TRUE(MakeDate(2023, 12, 31).IsBefore(MakeDate(2024, 1, 1)));
    EXPECT_TRUE(MakeDate(2024, 1, 31).IsBefore(MakeDate(2024, 2, 1)));
    EXPECT_TRUE(MakeDate(2024, 2, 1).IsBefore(MakeDate(2024, 2, 2)));
    EXPECT_FALSE(MakeDate(2024, 2, 2).IsBefore(MakeDate(2024, 2, 2)));
    EXPECT_FALSE(MakeDate(2024, 2, 2).IsBefore(MakeDate(2024, 2, 1)));
    EXPECT_TRUE(Date().IsBefore(MakeDate(1, 1, 1)));  // the unset date sorts first
}

TEST(TimeDate, PlusDaysCrossesMonthsYearsAndGoesBack) {
    EXPECT_EQ(MakeDate(1900, 2, 28).PlusDays(1), MakeDate(1900, 3, 1));
    EXPECT_EQ(MakeDate(2000, 2, 28).PlusDays(1), MakeDate(2000, 2, 29));
    EXPECT_EQ(MakeDate(2000, 3, 1).PlusDays(-1), MakeDate(2000, 2, 29));
    EXPECT_EQ(MakeDate(1999, 12, 31).PlusDays(1), MakeDate(2000, 1, 1));
    // 2024 is a leap year, so 366 days lead exactly to the next 1 January; the row below goes back
    // over year 0, also a leap year.
    EXPECT_EQ(MakeDate(2024, 1, 1).PlusDays(366), MakeDate(2025, 1, 1));
    EXPECT_EQ(MakeDate(1, 1, 1).PlusDays(-366), MakeDate(0, 1, 1));
}

TEST(TimeDate, TimeOfDayFromSecondsWrapsAroundTheDay) {
    struct Case {
        std::int64_t seconds;
        int hour, minute, second;
    };
    // 90061 is 86400 + 3600 + 60 + 1, hence 01:01:01 of the next day; -86460 lies a day and a
    // minute before midnight, hence 23:59:00.
    const Case cases[] = {
        {0, 0, 0, 0},     {90061, 1, 1, 1},         {86399, 23, 59, 59}, {86400, 0, 0, 0}, {3 * 86400 + 3661, 1, 1, 1},
        {-1, 23, 59, 59}, {-86400 - 60, 23, 59, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const TimeOfDay time = TimeOfDay::FromSeconds(c.seconds);
        EXPECT_EQ(time.hour, c.hour);
        EXPECT_EQ(time.minute, c.minute);
        EXPECT_EQ(time.second, c.second);
        EXPECT_TRUE(time.IsValid());
        // In C++ the remainder keeps the sign of the dividend, so a day is added and the remainder
        // taken again: -1 becomes 86399.
        EXPECT_EQ(time.GetSeconds(), (c.seconds % 86400 + 86400) % 86400);
    }
}

TEST(TimeDate, ZonedTimeSplitsIntoDateAndTimeOfDay) {
    // The instant is 08:49:37 UTC; the offset of 3600 seconds moves the fields to 09:49:37.
    ZonedTime time = ZonedTime::FromInstant(Instant(784111777LL * 1000000), 3600);  // 1994-11-06 09:49:37 +0100
    EXPECT_EQ(time.GetDate(), MakeDate(1994, 11, 6));
    EXPECT_EQ(time.GetTimeOfDay().GetSeconds(), 9 * 3600 + 49 * 60 + 37);
    EXPECT_EQ(time.GetDate().GetWeekday(), time.GetWeekday());

    // Date and TimeOfDay hold no offset, so it has to be handed over separately.
    const ZonedTime rebuilt = ZonedTime::FromDateAndTime(time.GetDate(), time.GetTimeOfDay(), time.offset);
    EXPECT_EQ(rebuilt, time);

    time.SetDate(MakeDate(2000, 2, 29));
    // 3723 is 3600 + 2 * 60 + 3, so 01:02:03; the setters must leave the offset alone.
    time.SetTimeOfDay(TimeOfDay::FromSeconds(3723));
    EXPECT_EQ(time.year, 2000);
    EXPECT_EQ(time.month, 2);
    EXPECT_EQ(time.day, 29);
    EXPECT_EQ(time.hour, 1);
    EXPECT_EQ(time.minute, 2);
    EXPECT_EQ(time.second, 3);
    EXPECT_EQ(time.offset, 3600);
}

}  // namespace
