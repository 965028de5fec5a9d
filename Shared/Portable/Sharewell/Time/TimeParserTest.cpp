/*
 * Checks the time parser in three ways: fixed texts with their expected fields, texts made by the
 * writers and read back, and refused texts with the error they raise. ParseZonedTime and
 * ParseTimeAtOffset share one reader, so most tables run through both, and the rows show where the
 * two part: at a text without a zone. RefusalOf turns the raised exception into a value that a
 * table can hold.
 */
#include <gtest/gtest.h>

#include <string>

#include "Sharewell/Time/HTTPDate.h"
#include "Sharewell/Time/HTTPDateInternal.h"
#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/Time/TimeTestSupport.h"
#include "Sharewell/Time/TimeText.h"

namespace {

using time_test::kSecond;

enum class Refusal { kNone, kInvalidTime, kNoTimeZone, kNoSuchTimeOfDay };

// Which of the time errors a parse raised (the most derived one).
template <typename Parse>
Refusal RefusalOf(Parse parse) {
    // Handlers are tried in order, and NoTimeZone and NoSuchTimeOfDay both derive from
    // InvalidTime. With the base class first, it would catch them too and the finer results could
    // not occur. An exception of another type passes through and fails the test.
    try {
        parse();
    } catch (const NoTimeZone&) {
        return Refusal::kNoTimeZone;
    } catch (const NoSuchTimeOfDay&) {
        return Refusal::kNoSuchTimeOfDay;
    } catch (const InvalidTime&) {
        return Refusal::kInvalidTime;
    }
    return Refusal::kNone;
}

TEST(TimeParser, ReadsTimesWithAZone) {
    struct Case {
        const char* text;
        ZonedTime time;
    };
    const Case cases[] = {
        {"Sun, 13 Dec 2026 10:00:00 +0000", At(2026, 12, 13, 10, 0, 0)},
        {"Mon, 05 Mar 2007 14:30:00 -0800", At(2007, 3, 5, 14, 30, 0, -8 * 3600)},
        {"Tue, 29 Feb 2000 23:59:59 +0545", At(2000, 2, 29, 23, 59, 59, 20700)},
        {"Sun, 06 Nov 1994 08:49:37 GMT", At(1994, 11, 6, 8, 49, 37)},  // RFC 1123
        {"Sun, 06 Nov 1994 08:49:37 UTC", At(1994, 11, 6, 8, 49, 37)},
        {"Sun, 06 Nov 1994 08:49:37 UT", At(1994, 11, 6, 8, 49, 37)},
        {"sun, 06 nov 1994 08:49:37 gmt", At(1994, 11, 6, 8, 49, 37)},  // names in any case
        {"06 Nov 1994 08:49:37 +0000", At(1994, 11, 6, 8, 49, 37)},     // without the weekday
        {"Sun 6 Nov 1994 08:49 -0000", At(1994, 11, 6, 8, 49, 0)},      // no comma, one-digit day, no seconds
        {"Sun,6 Nov 1994 08:49:37 +0100", At(1994, 11, 6, 8, 49, 37, 3600)},
        {"  Sun,  06\tNov  1994  08:49:37  +0000 \r\n", At(1994, 11, 6, 8, 49, 37)},
        {"Mon, 13 Dec 2026 10:00:00 +0000", At(2026, 12, 13, 10, 0, 0)},  // the weekday is not checked
        {"Sat, 01 Jan 0000 00:00:00 +0000", At(0, 1, 1, 0, 0, 0)},
        {"Fri, 31 Dec 9999 23:59:59 -2359", At(9999, 12, 31, 23, 59, 59, -(23 * 3600 + 59 * 60))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseZonedTime(c.text), c.time);
        // At offset 0 the second parser must give the same instant with its fields moved to UTC,
        // so the expected value is converted rather than written out twice.
        ZonedTime atUTC = c.time;
        atUTC.ConvertToOffset(0);
        EXPECT_EQ(ParseTimeAtOffset(c.text, 0), atUTC);
    }
}

TEST(TimeParser, ReadsBackWhatTheWritersWrite) {
    const std::int32_t offsets[] = {0, 3600, -3600, 19800, -34200, 14 * 3600, -12 * 3600, 20700};
    // From year 1 to 9999 in uneven steps, and the ends of the range.
    for (std::int64_t seconds = -62135596800; seconds < 253402300800; seconds += 7777777 * 13 + 12345) {
        // One step of the outer loop is 101,123,446 seconds, about 3.2 years. It is not a whole
        // number of days: the time of day moves on by 9:50:46, so dates and clock fields vary
        // together. The offsets include half-hour and quarter-hour ones, such as 20700 for +0545.
        for (std::int32_t offset : offsets) {
            const ZonedTime time = ZonedTime::FromInstant(Instant(seconds * kSecond), offset);
            // The language has four-digit years without a sign, so a time that its offset moves
            // out of 0 to 9999 has no text to read back.
            if (time.year < 0 || time.year > 9999) continue;
            const std::string text = FormatZonedTime(time);
            ASSERT_EQ(ParseZonedTime(text), time) << text;
        }
        // An HTTP date is in GMT, so the instants are compared. The instant is a whole number of
        // seconds, so nothing is lost in a text without fractions.
        const std::string httpDate = FormatHTTPDate(Instant(seconds * kSecond));
        ASSERT_EQ(Instant::FromZonedTime(ParseZonedTime(httpDate)), Instant(seconds * kSecond)) << httpDate;
    }
    char buffer[64];
    ASSERT_TRUE(FormatTimeText(Instant(784111777 * kSecond), MutableData(buffer, sizeof buffer), false));
    EXPECT_EQ(ParseZonedTime(buffer), At(1994, 11, 6, 8, 49, 37));
}

TEST(TimeParser, TimeAtOffsetConvertsZonesAndTakesZonelessTimesAsTheyStand) {
    struct Case {
        const char* text;
        std::int32_t offset;
        ZonedTime time;
    };
    // The same 08:00:00 stays 08:00:00 at whatever offset is given when it has no zone, but
    // becomes 07:00:00 when "+0100" is converted to 0. The 1970 row shows a conversion that
    // carries back into the previous year.
    const Case cases[] = {
        {"Sun, 13 Dec 2026 08:00:00", 0, At(2026, 12, 13, 8, 0, 0)},
        {"Sun, 13 Dec 2026 08:00:00", -18000, At(2026, 12, 13, 8, 0, 0, -18000)},
        {"13 Dec 2026 08:00", 3600, At(2026, 12, 13, 8, 0, 0, 3600)},
        {"Sun, 13 Dec 2026 08:00:00 +0100", 0, At(2026, 12, 13, 7, 0, 0)},
        {"Thu, 01 Jan 1970 00:30:00 +0100", 0, At(1969, 12, 31, 23, 30, 0)},
        {"Sun, 06 Nov 1994 08:49:37 GMT", 19800, At(1994, 11, 6, 14, 19, 37, 19800)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseTimeAtOffset(c.text, c.offset), c.time);
    }
}

TEST(TimeParser, Refusals) {
    struct Case {
        const char* text;
        Refusal zoned;     // ParseZonedTime
        Refusal atOffset;  // ParseTimeAtOffset
    };
    constexpr Refusal kNone = Refusal::kNone;
    constexpr Refusal kInvalid = Refusal::kInvalidTime;
    constexpr Refusal kNoZone = Refusal::kNoTimeZone;
    constexpr Refusal kNoSuchTime = Refusal::kNoSuchTimeOfDay;
    // The order of the checks decides the error. The shape of the whole text comes first, then the
    // time of day, then the date, and the missing zone last: "99:00:00" without a zone is
    // therefore NoSuchTimeOfDay in both columns. "24:00:00" has the right shape and fails on its
    // range, while "10:0:00" fails on its shape. "Sunday" and "December" fail because a name must
    // match the whole run of letters.
    const Case cases[] = {
        {"", kInvalid, kInvalid},
        {"   ", kInvalid, kInvalid},
        {"now", kInvalid, kInvalid},
        {"Sun, 13 Dec 2026 10:00:00", kNoZone, kNone},
        {"13 Dec 2026 10:00", kNoZone, kNone},
        {"Sun, 13 Dec 2026 24:00:00 +0000", kNoSuchTime, kNoSuchTime},
        {"Sun, 13 Dec 2026 23:60:00 +0000", kNoSuchTime, kNoSuchTime},
        {"Sun, 13 Dec 2026 23:59:60 +0000", kNoSuchTime, kNoSuchTime},
        {"Sun, 13 Dec 2026 99:00:00", kNoSuchTime, kNoSuchTime},
        {"Sun, 29 Feb 1900 10:00:00 +0000", kInvalid, kInvalid},
        {"Sun, 31 Apr 2026 10:00:00 +0000", kInvalid, kInvalid},
        {"Sun, 00 Dec 2026 10:00:00 +0000", kInvalid, kInvalid},
        {"Sun, 13 Dec 26 10:00:00 +0000", kInvalid, kInvalid},     // two-digit year
        {"Sun, 13 Dec 20261 10:00:00 +0000", kInvalid, kInvalid},  // five-digit year
        {"Sun, 13 Dec 2026 10:00:00 EST", kInvalid, kInvalid},
        {"Sun, 13 Dec 2026 10:00:00 +000", kInvalid, kInvalid},
        {"Sun, 13 Dec 2026 10:00:00 +00000", kInvalid, kInvalid},
        {"Sun, 13 Dec 2026 10:00:00 +0060", kInvalid, kInvalid},
        {"Sun, 13 Dec 2026 10:00:00 +0000 x", kInvalid, kInvalid},
        {"Sun, 13 Dec 2026 10:00:00+0000", kInvalid, kInvalid},
        {"Sun, 13 Dec 2026 10:0:00 +0000", kInvalid, kInvalid},
        {"Sun, 13 Dec 2026 10 +0000", kInvalid, kInvalid},
        {"Sunday, 13 Dec 2026 10:00:00 +0000", kInvalid, kInvalid},
        {"Sun, 13 December 2026 10:00:00 +0000", kInvalid, kInvalid},
        {"Sun, 13-Dec-2026 10:00:00 GMT", kInvalid, kInvalid},
        {"Sun Dec 13 10:00:00 2026", kInvalid, kInvalid},
        {"2026-12-13 10:00:00", kInvalid, kInvalid},
        {"Sun, 13 Dec 2026", kInvalid, kInvalid},
        {"Sun,", kInvalid, kInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RefusalOf([&] { ParseZonedTime(c.text); }), c.zoned);
        EXPECT_EQ(RefusalOf([&] { ParseTimeAtOffset(c.text, 0); }), c.atOffset);
    }
    // A NUL inside the range is no blank.
    const std::string withNul("Sun, 13 Dec 2026 10:00:00 +0000\0", 32);
    // The valid text has 31 characters and the NUL is the 32nd. It is not trimmed as space, so
    // text remains after the zone and the parse is refused.
    EXPECT_EQ(RefusalOf([&] { ParseZonedTime(withNul); }), kInvalid);
}

TEST(TimeParser, MessagesQuoteTheText) {
    try {
        ParseZonedTime("Sun, 13 Dec 2026 10:00:00");
        FAIL();
    } catch (const NoTimeZone& error) {
        EXPECT_STREQ(error.what(), "Time without a time zone: \"Sun, 13 Dec 2026 10:00:00\"");
    }
    try {
        // The text is 101 bytes long. The control byte lies past the 64 that are shown, so the
        // message ends in dots and has no "?".
        ParseZonedTime(std::string(100, 'x') + "\x01");
        FAIL();
    } catch (const InvalidTime& error) {
        EXPECT_EQ(std::string(error.what()), "Not a time: \"" + std::string(64, 'x') + "...\"");
    }
}

TEST(TimeParser, TimesOfDay) {
    EXPECT_EQ(ParseTimeOfDay("01:00:00"), TimeOfDay::FromSeconds(3600));
    EXPECT_EQ(ParseTimeOfDay("23:59:59"), TimeOfDay::FromSeconds(86399));
    EXPECT_EQ(ParseTimeOfDay(" 02:59:00\n"), TimeOfDay::FromSeconds(2 * 3600 + 59 * 60));
    // A step of 61 seconds changes the minute and the second together, which brings up 1417
    // different times without trying all 86400.
    for (int seconds = 0; seconds < 86400; seconds += 61) {
        const TimeOfDay time = TimeOfDay::FromSeconds(seconds);
        ASSERT_EQ(ParseTimeOfDay(FormatTimeOfDay(time)), time);
    }
    struct Case {
        const char* text;
        Refusal refusal;
    };
    // Unlike the clock within a full time, this one must have its seconds, so "01:00" is refused
    // as a shape. The last three rows are well formed and fail on range.
    const Case cases[] = {
        {"", Refusal::kInvalidTime},
        {"01:00", Refusal::kInvalidTime},
        {"1:00:00", Refusal::kInvalidTime},
        {"01:00:00 +0000", Refusal::kInvalidTime},
        {"01-00-00", Refusal::kInvalidTime},
        {"24:00:00", Refusal::kNoSuchTimeOfDay},
        {"00:60:00", Refusal::kNoSuchTimeOfDay},
        {"00:00:60", Refusal::kNoSuchTimeOfDay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RefusalOf([&] { ParseTimeOfDay(c.text); }), c.refusal);
    }
}

}  // namespace
