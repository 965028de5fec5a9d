#include "WebReports/Base/Text/DateTimeTexts.h"

#include <gtest/gtest.h>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Clock.h"

namespace {

ZonedTime At(int year, int month, int day, int hour, int minute, int second) {
    ZonedTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

TEST(DateTimeTexts, TextForms) {
    const ZonedTime time = At(2008, 1, 5, 9, 7, 3);
    EXPECT_EQ(FormatDateTimeSeconds(time), "2008-01-05 09:07:03");
    EXPECT_EQ(FormatDateTimeMinutes(time), "2008-01-05 09:07");
    EXPECT_EQ(FormatShortDateTime(time), "1/5/2008 9:07 AM");
    EXPECT_EQ(FormatLongDateTime(time), "Sat, Jan 5, 2008 at 9:07 AM");
    EXPECT_EQ(FormatLongDate(time), "Sat, Jan 5, 2008");
}

TEST(DateTimeTexts, TwelveHourClock) {
    const std::pair<int, const char*> cases[] = {
        {0, "1/5/2008 12:30 AM"}, {12, "1/5/2008 12:30 PM"}, {13, "1/5/2008 1:30 PM"}, {23, "1/5/2008 11:30 PM"}};
    for (const auto& [hour, text] : cases) EXPECT_EQ(FormatShortDateTime(At(2008, 1, 5, hour, 30, 0)), text);
}

TEST(DateTimeTexts, SecondsAndBrokenDownTimes) {
    for (std::int64_t s : {std::int64_t{0}, std::int64_t{1199524023}, std::int64_t{-86401}}) {
        EXPECT_EQ(ZonedTimeToSeconds(ZonedTimeFromSeconds(s)), s);
    }
    ZonedTime offset = At(1970, 1, 1, 2, 0, 0);
    offset.offset = 7200;
    EXPECT_EQ(ZonedTimeToSeconds(offset), 0);
    EXPECT_EQ(SecondsToTimeInterval(3).GetMicroseconds(), 3000000);
    const std::int64_t now = CurrentTimeInSeconds();
    EXPECT_LE(now, CurrentTimeInSecondsViaZonedTime());
}

TEST(DateTimeTexts, HourAndWeekStarts) {
    EXPECT_EQ(FormatDateTimeSeconds(TruncateToHour(At(2008, 1, 5, 9, 7, 3))), "2008-01-05 09:00:00");
    EXPECT_EQ(FormatDateTimeSeconds(StartOfWeek(At(2008, 1, 6, 15, 0, 0))), "2008-01-06 00:00:00");  // a Sunday
    EXPECT_EQ(FormatDateTimeSeconds(StartOfWeek(At(2008, 1, 5, 15, 0, 0))), "2007-12-30 00:00:00");  // a Saturday
}

TEST(DateTimeTexts, HistoryDates) {
    const ZonedTime day = ParseHistoryDate("2007-12-25");
    EXPECT_EQ(FormatDateTimeSeconds(day), "2007-12-25 00:00:00");
    EXPECT_EQ(day.offset, GetLocalUTCOffset());
    // Each part read as atoi reads it; what would name another time than the
    // one typed (a part out of its range, a date that does not exist, a form
    // missing its second "-" or its ":") is refused, not wrapped or rolled.
    const struct {
        const char* text;
        const char* read;  // nullptr: refused
    } cases[] = {
        {"2007-12-25 14:30", "2007-12-25 14:30:00"},
        {"2008-02-29", "2008-02-29 00:00:00"},  // a leap day
        {"2007-1-5 0:00", "2007-01-05 00:00:00"},
        {"2007-12-31 23:59", "2007-12-31 23:59:00"},
        {" 2007-+12-25", "2007-12-25 00:00:00"},  // leading white space, a sign
        {"2007-12-25th", "2007-12-25 00:00:00"},  // digits up to the first other byte
        {"2007-12-25 9:05 PM", "2007-12-25 09:05:00"},
        {"2007-12-25  14:30", "2007-12-25 14:30:00"},  // atoi skips the second blank
        {"2007-00-25", nullptr},                       // a part that reads as 0
        {"0-12-25", nullptr},
        {"2007-12-0", nullptr},
        {"abc", nullptr},
        {"", nullptr},
        {"2007--25", nullptr},
        {"2007-13-01", nullptr},  // out of range
        {"2007-12-32", nullptr},
        {"2007-02-30", nullptr},  // a day the month lacks
        {"2100-02-29", nullptr},  // not a leap year
        {"2007-12-25 24:00", nullptr},
        {"2007-12-25 14:60", nullptr},
        {"2007-12-25 -1:30", nullptr},
        {"2007-12-25 280:00", nullptr},  // cut to 8 bits it would be 24:00
        {"2007-12-25 270:00", nullptr},  // cut to 8 bits it would be 14:00
        {"2007-12", nullptr},            // no second "-"
        {"2007-12-25 14", nullptr},      // a blank without ":"
        {"2007-12-25 ", nullptr},
    };
    for (const auto& c : cases) {
        if (c.read == nullptr) {
            try {
                ParseHistoryDate(c.text);
                ADD_FAILURE() << "taken: '" << c.text << "'";
            } catch (const ExceptionPL& error) {
                EXPECT_STREQ(error.what(), "Bad date given to Patchel History Report, cannot be parsed...") << c.text;
            }
            continue;
        }
        const ZonedTime time = ParseHistoryDate(c.text);
        EXPECT_EQ(FormatDateTimeSeconds(time), c.read) << c.text;
        EXPECT_EQ(time.offset, GetLocalUTCOffset()) << c.text;
    }
}

TEST(DateTimeTexts, Durations) {
    EXPECT_EQ(FormatDuration(90061), "1 day, 1 hour, 1 minute, 1 second");
    EXPECT_EQ(FormatDuration(7322), "2 hours, 2 minutes, 2 seconds");
    EXPECT_EQ(FormatDuration(3600), "1 hour");
    EXPECT_EQ(FormatDuration(86400 * 3 + 120), "3 days, 2 minutes");
    EXPECT_EQ(FormatDuration(0), "");
    EXPECT_EQ(FormatDuration(-5), "");
}

TEST(DateTimeTexts, Abbreviations) {
    EXPECT_STREQ(WeekdayAbbreviation(0), "Sun");
    EXPECT_STREQ(WeekdayAbbreviation(6), "Sat");
    EXPECT_STREQ(MonthAbbreviation(1), "Jan");
    EXPECT_STREQ(MonthAbbreviation(12), "Dec");
    EXPECT_STREQ(MonthAbbreviation(0), "");
}

}  // namespace
