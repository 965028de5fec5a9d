/*
 * Checks the writers and the reader of the interval language against each other. A table fixes the
 * exact texts, random values then cover far more of the 64-bit range, and two further tables hold
 * spellings that are read but not written, and texts that must raise InvalidTimeInterval. A change
 * to the writers or to the grammar has to keep these in step.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "Sharewell/Time/TimeIntervalText.h"
#include "Sharewell/Time/TimeIntervalTextInternal.h"
#include "Sharewell/Time/TimeTestSupport.h"

namespace {

using time_test::kDay;
using time_test::kMaximum;
using time_test::kMinimum;
using time_test::kSecond;

// Each interval, its text in both forms, and both texts read back.
TEST(TimeIntervalText, EveryFormRoundTrips) {
    struct Case {
        std::int64_t microseconds;
        const char* text;           // FormatTimeInterval
        const char* withTimeOfDay;  // FormatTimeIntervalWithTimeOfDay
    };
    // The last two rows are the ends of the signed 64-bit range. The smallest value is one
    // microsecond larger in magnitude than the largest, hence .775808 against .775807, and it
    // fails if a signed value is negated on the way.
    const Case cases[] = {
        {0, "00:00:00", "00:00:00"},
        {15 * 60 * kSecond, "00:15:00", "00:15:00"},
        {3600 * kSecond, "01:00:00", "01:00:00"},
        {kDay - kSecond, "23:59:59", "23:59:59"},
        {kDay, "1 day", "1 day, 00:00:00"},
        {2 * kDay, "2 days", "2 days, 00:00:00"},
        {30 * kDay, "30 days", "30 days, 00:00:00"},
        {25 * 3600 * kSecond, "1 day, 01:00:00", "1 day, 01:00:00"},
        {3 * kDay + 3661 * kSecond, "3 days, 01:01:01", "3 days, 01:01:01"},
        {1500000, "00:00:01.500", "00:00:01.500"},
        {1000001, "00:00:01.000001", "00:00:01.000001"},
        {1, "00:00:00.000001", "00:00:00.000001"},
        {999, "00:00:00.000999", "00:00:00.000999"},
        {1000, "00:00:00.001", "00:00:00.001"},
        {123456, "00:00:00.123456", "00:00:00.123456"},
        {kDay + 1000, "1 day, 00:00:00.001", "1 day, 00:00:00.001"},
        {-90 * kSecond, "-00:01:30", "-00:01:30"},
        {-kDay, "-1 day", "-1 day, 00:00:00"},
        {-(kDay + 500), "-1 day, 00:00:00.000500", "-1 day, 00:00:00.000500"},
        {kMaximum, "106751991 days, 04:00:54.775807", "106751991 days, 04:00:54.775807"},
        {kMinimum, "-106751991 days, 04:00:54.775808", "-106751991 days, 04:00:54.775808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TimeInterval interval(c.microseconds);
        EXPECT_EQ(FormatTimeInterval(interval), c.text);
        EXPECT_EQ(FormatTimeIntervalWithTimeOfDay(interval), c.withTimeOfDay);
        EXPECT_EQ(ParseTimeInterval(c.text), interval);
        EXPECT_EQ(ParseTimeInterval(c.withTimeOfDay), interval);
        // The longest text, that of kMinimum, is exactly 32 characters: sign, nine digits, "
        // days", ", " and a 15-character clock.
        EXPECT_LE(std::string(c.text).size(), 32u);
    }
}

TEST(TimeIntervalText, RandomIntervalsRoundTrip) {
    std::mt19937_64 random(20261213);
    std::uniform_int_distribution<std::int64_t> any(kMinimum, kMaximum);
    std::uniform_int_distribution<std::int64_t> days(-40 * kDay, 40 * kDay);
    for (int i = 0; i < 20000; ++i) {
        // Values from the full range are nearly all huge, so the second draw stays within 40 days
        // of zero, and the third is cut to whole seconds to reach texts without a fraction.
        for (const std::int64_t value : {any(random), days(random), days(random) / kSecond * kSecond}) {
            const TimeInterval interval(value);
            ASSERT_EQ(ParseTimeInterval(FormatTimeInterval(interval)), interval) << FormatTimeInterval(interval);
            ASSERT_EQ(ParseTimeInterval(FormatTimeIntervalWithTimeOfDay(interval)), interval);
        }
    }
}

TEST(TimeIntervalText, OtherSpellingsTheLanguageAllows) {
    struct Case {
        const char* text;
        std::int64_t microseconds;
    };
    // Fraction digits count from the left: ".5" is 5 x 100,000 us and ".05" is 5 x 10,000 us. A
    // minus sign before zero gives plain zero.
    const Case cases[] = {
        {"1 days", kDay}, {"2 day", 2 * kDay},    {"0 days", 0},          {"0 days, 00:00:01", kSecond},
        {"-00:00:00", 0}, {"00:00:00.5", 500000}, {"00:00:00.05", 50000}, {"400 days", 400 * kDay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseTimeInterval(c.text), TimeInterval(c.microseconds));
    }
}

TEST(TimeIntervalText, Refusals) {
    // The large day counts fail at different steps. 106751992 days still fits the unsigned
    // magnitude and is refused by the signed limit at the end, while the twenty nines overflow as
    // the digits are read. "0:00:00" and "000:00:00" have no ":" in third place, so they are read
    // as day counts and fail for want of " day".
    const char* const texts[] = {
        "",
        "-",
        "1",
        "day",
        "1day",
        "1 day,",
        "1 day, ",
        "1 day,00:00:00",
        "1 day 00:00:00",
        "1 dayz",
        "1 Day",
        " 00:00:00",
        "00:00:00 ",
        "+00:00:00",
        "--00:00:01",
        "00:00",
        "0:00:00",
        "000:00:00",
        "00:0:00",
        "24:00:00",
        "00:60:00",
        "00:00:60",
        "00:00:00.",
        "00:00:00.0000001",
        "00:00:00.5s",
        "1 day, 24:00:00",
        "1 minute",
        "1 hour",
        "1 day, 1 hour",
        "PT1S",
        "106751991 days, 04:00:54.775808",   // one past the largest value
        "-106751991 days, 04:00:54.775809",  // one past the smallest
        "106751992 days",
        "99999999999999999999 days",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseTimeInterval(text), InvalidTimeInterval);
    }
    try {
        ParseTimeInterval("1 hour");
        FAIL();
    } catch (const InvalidTimeInterval& error) {
        EXPECT_STREQ(error.what(), "Not a time interval: \"1 hour\"");
    }
}

}  // namespace
