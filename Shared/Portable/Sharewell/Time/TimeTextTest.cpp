/*
 * Checks the exact texts of the formatters, their behaviour on output ranges and the exception
 * raised for values without a text. Ranges are laid over buffers filled with '#', so a stray write
 * shows up as a changed byte. Expected texts are written out in full instead of being computed,
 * which makes the weekday and the zero padding part of each check.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/HTTPDate.h"
#include "Sharewell/Time/TimeErrors.h"
#include "Sharewell/Time/TimeTestSupport.h"
#include "Sharewell/Time/TimeText.h"

namespace {

using time_test::kSecond;

TEST(TimeText, ZonedTimeTexts) {
    struct Case {
        ZonedTime time;
        const char* text;
    };
    // Covers the default value, a leap day, both ends of the year range, and offsets with minutes,
    // with a lost sub-minute part and at the 99:59 limit.
    const Case cases[] = {
        {At(2026, 12, 13, 10, 0, 0), "Sun, 13 Dec 2026 10:00:00 +0000"},
        {ZonedTime(), "Thu, 01 Jan 1970 00:00:00 +0000"},
        {At(2007, 3, 5, 14, 30, 0, -8 * 3600), "Mon, 05 Mar 2007 14:30:00 -0800"},
        {At(2000, 2, 29, 23, 59, 59, 5 * 3600 + 45 * 60), "Tue, 29 Feb 2000 23:59:59 +0545"},
        {At(1, 1, 1, 0, 0, 0, -(9 * 3600 + 30 * 60)), "Mon, 01 Jan 0001 00:00:00 -0930"},
        {At(0, 1, 1, 0, 0, 0), "Sat, 01 Jan 0000 00:00:00 +0000"},
        {At(9999, 12, 31, 23, 59, 59, 14 * 3600), "Fri, 31 Dec 9999 23:59:59 +1400"},
        {At(2024, 6, 1, 12, 0, 0, -30), "Sat, 01 Jun 2024 12:00:00 -0000"},  // seconds of an offset are dropped
        {At(2024, 6, 1, 12, 0, 0, 99 * 3600 + 59 * 60), "Sat, 01 Jun 2024 12:00:00 +9959"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatZonedTime(c.time), c.text);
        EXPECT_LE(std::strlen(c.text), kMaximumZonedTimeTextLength);

        // Into an output range: exactly the bytes, the range advanced past them.
        char buffer[40];
        // The fill makes the first byte after the text recognisable below; the buffer is larger
        // than the longest text, so that byte exists.
        std::memset(buffer, '#', sizeof buffer);
        MutableData output(buffer, sizeof buffer);
        FormatZonedTime(output, c.time);
        // The length is taken from how far begin moved, so a wrong advance fails even when the
        // bytes are right.
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(output.begin - buffer)), c.text);
        // Also shows that no terminating zero follows the text.
        EXPECT_EQ(buffer[std::strlen(c.text)], '#');
    }
}

TEST(TimeText, FullOutputRangeRaisesAndWritesNothing) {
    const ZonedTime time = At(2026, 12, 13, 10, 0, 0);
    char buffer[31];
    std::memset(buffer, '#', sizeof buffer);
    // One byte less than the 31 the text needs.
    MutableData tooSmall(buffer, 30);
    EXPECT_THROW(FormatZonedTime(tooSmall, time), DataOverflow);
    EXPECT_EQ(tooSmall.begin, buffer);
    EXPECT_EQ(buffer[0], '#');

    // The same buffer at exactly the needed size: the text fits and begin ends up at the end of
    // the range.
    MutableData exact(buffer, 31);
    FormatZonedTime(exact, time);
    EXPECT_TRUE(exact.empty());

    // "00:00:00" needs 8 bytes and "+0000" needs 5, so 7 and 4 are each one short.
    char small[7];
    MutableData room(small, sizeof small);
    EXPECT_THROW(FormatTimeOfDay(room, TimeOfDay::FromSeconds(0)), DataOverflow);
    EXPECT_EQ(room.begin, small);
    MutableData offsetRoom(small, 4);
    EXPECT_THROW(FormatUTCOffset(offsetRoom, 0), DataOverflow);
}

TEST(TimeText, TimesWithoutTextInTheseForms) {
    // The first two dates are valid apart from having no four-digit year, so they must raise
    // DataOverflow and not InvalidTime.
    EXPECT_THROW(FormatZonedTime(At(10000, 1, 1, 0, 0, 0)), DataOverflow);
    EXPECT_THROW(FormatZonedTime(At(-1, 1, 1, 0, 0, 0)), DataOverflow);
    // The first whole hour past the limit: 360000 seconds are 6000 minutes.
    EXPECT_THROW(FormatZonedTime(At(2024, 1, 1, 0, 0, 0, 100 * 3600)), DataOverflow);
    EXPECT_THROW(FormatZonedTime(At(2023, 2, 29, 0, 0, 0)), InvalidTime);
    EXPECT_THROW(FormatZonedTime(At(2023, 13, 1, 0, 0, 0)), InvalidTime);
    EXPECT_THROW(FormatZonedTime(At(2023, 1, 1, 24, 0, 0)), InvalidTime);
    EXPECT_THROW(FormatZonedTime(At(2023, 1, 1, 0, -1, 0)), InvalidTime);
    EXPECT_THROW(FormatZonedTime(At(2023, 1, 257, 0, 0, 0)), InvalidTime);  // not cut to 8 bits first
}

TEST(TimeText, DateTimeOfDayAndOffsetTexts) {
    EXPECT_EQ(FormatDate(At(2026, 12, 13, 8, 0, 0)), "Sun, 13 Dec 2026");
    Date date;
    date.day = 15;
    date.month = 3;
    date.year = 2007;
    EXPECT_EQ(FormatDate(date), "Thu, 15 Mar 2007");
    // A default Date is not valid, unlike a default ZonedTime, which is the start of 1970.
    EXPECT_THROW(FormatDate(Date()), InvalidTime);

    // 90061 seconds are one day plus 3661, and the whole day is dropped.
    EXPECT_EQ(FormatTimeOfDay(TimeOfDay::FromSeconds(90061)), "01:01:01");
    EXPECT_EQ(FormatTimeOfDay(TimeOfDay::FromSeconds(86399)), "23:59:59");
    EXPECT_EQ(FormatUTCOffset(0), "+0000");
    EXPECT_EQ(FormatUTCOffset(-5400), "-0130");
    // 19800 seconds are 330 minutes, hence 05 and 30.
    EXPECT_EQ(FormatUTCOffset(19800), "+0530");

    EXPECT_STREQ(DayOfWeekName(0), "Sun");
    EXPECT_STREQ(DayOfWeekName(6), "Sat");
    EXPECT_STREQ(DayOfWeekName(7), "");
    EXPECT_STREQ(DayOfWeekName(-1), "");
    EXPECT_STREQ(MonthName(1), "Jan");
    EXPECT_STREQ(MonthName(12), "Dec");
    EXPECT_STREQ(MonthName(0), "");
    std::string text = "Month: ";
    AppendMonthName(text, 9);
    EXPECT_EQ(text, "Month: Sep");
}

TEST(TimeText, InstantsAtOffsets) {
    const Instant rfcExample(784111777 * kSecond);
    EXPECT_EQ(FormatInstant(rfcExample, 0), "Sun, 06 Nov 1994 08:49:37 +0000");
    // Ten hours back from 08:49:37 crosses midnight, so the weekday and the day must change with
    // the hour.
    EXPECT_EQ(FormatInstant(rfcExample, -10 * 3600), "Sat, 05 Nov 1994 22:49:37 -1000");
    // One microsecond short of the next second still shows the current one: fractions are cut, not
    // rounded.
    EXPECT_EQ(FormatInstant(rfcExample + TimeInterval(999999), 0), "Sun, 06 Nov 1994 08:49:37 +0000");
    EXPECT_EQ(FormatHTTPDate(rfcExample), "Sun, 06 Nov 1994 08:49:37 GMT");
    // This is the first second of the year 10000, just past the last four-digit year.
    EXPECT_THROW(FormatHTTPDate(Instant(253402300800 * kSecond)), DataOverflow);
}

}  // namespace
