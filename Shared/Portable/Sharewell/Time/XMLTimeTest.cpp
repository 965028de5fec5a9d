/*
 * Checks the conversions between XML texts and dates or durations in both directions. Tables pair
 * values with texts: some rows are written and read back, texts the writer does not produce are
 * only read, and refused texts must raise the right exception, for durations with the right
 * message too. Durations are signed 64-bit counts of microseconds, so the tables reach from
 * kMinimum to kMaximum, and a random run covers values in between.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/TimeTestSupport.h"
#include "Sharewell/Time/XMLTime.h"

namespace {

using time_test::kDay;
using time_test::kHour;
using time_test::kMaximum;
using time_test::kMinimum;
using time_test::kMinute;
using time_test::kSecond;

TEST(TimeXMLDate, WriteAndRead) {
    struct Case {
        Date date;
        const char* text;
    };
    const Case cases[] = {
        {MakeDate(2026, 12, 13), "2026-12-13"},
        {MakeDate(7, 1, 2), "0007-01-02"},
        {MakeDate(0, 2, 29), "0000-02-29"},
        {MakeDate(9999, 12, 31), "9999-12-31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatXMLDate(c.date), c.text);
        EXPECT_EQ(ParseXMLDate(c.text), c.date);
    }
    // Never fails, whatever the fields hold.
    EXPECT_EQ(FormatXMLDate(Date()), "0000-00-00");
    // Four digits are the least width of the year, not a limit, and month 13 and day 99 are
    // written as they stand.
    EXPECT_EQ(FormatXMLDate(MakeDate(12345, 13, 99)), "12345-13-99");
    // The sign comes on top of the four digits.
    EXPECT_EQ(FormatXMLDate(MakeDate(-1, 1, 1)), "-0001-01-01");
}

TEST(TimeXMLDate, ReadsFixedPositionsWithAnySeparators) {
    EXPECT_EQ(ParseXMLDate("2026/12/13"), MakeDate(2026, 12, 13));
    // The year is read from characters 0 to 3, the month from 5 and 6, the day from 8 and 9. What
    // stands between them or after the day does not matter.
    EXPECT_EQ(ParseXMLDate("2026x12y13T10:00:00Z"), MakeDate(2026, 12, 13));
    EXPECT_EQ(ParseXMLDate("2026-02-31"), MakeDate(2026, 2, 31));  // not checked as a date
    // The month field is the two characters "1-", which are no number.
    EXPECT_THROW(ParseXMLDate("2026-1-13"), NotANumeral);
    EXPECT_THROW(ParseXMLDate("26-12-13"), NotANumeral);
    EXPECT_EQ(ParseXMLDate("2026-12-1"), MakeDate(2026, 12, 1));  // a field cut short reads its digits
    EXPECT_THROW(ParseXMLDate("2026-12-1x"), NotANumeral);
    // The day field is empty here, while "2026-12-1" still leaves it one digit.
    EXPECT_THROW(ParseXMLDate("2026-12"), NotANumeral);
    EXPECT_THROW(ParseXMLDate(""), NotANumeral);
    EXPECT_THROW(ParseXMLDate("-026-12-13"), NotANumeral);
}

TEST(TimeXMLDuration, WriteAndRead) {
    struct Case {
        std::int64_t microseconds;
        const char* text;
    };
    // Parts that are zero are left out, T appears just when a time part follows, and a zero
    // duration is PT0S. The fraction loses its trailing zeros: 120000 microseconds become 0.12.
    // kMinimum lies one microsecond further from zero than kMaximum, so its magnitude does not fit
    // a positive 64-bit count.
    const Case cases[] = {
        {0, "PT0S"},
        {kSecond, "PT1S"},
        {kMinute, "PT1M"},
        {kHour, "PT1H"},
        {kDay, "P1D"},
        {30 * kDay, "P30D"},
        {kDay + 2 * kHour + 3 * kMinute + 4500000, "P1DT2H3M4.5S"},
        {kDay + kSecond, "P1DT1S"},
        {kHour + kSecond, "PT1H1S"},
        {1, "PT0.000001S"},
        {500000, "PT0.5S"},
        {120000, "PT0.12S"},
        {59 * kSecond + 999999, "PT59.999999S"},
        {-90 * kSecond, "-PT1M30S"},
        {-kDay, "-P1D"},
        {kMaximum, "P106751991DT4H54.775807S"},
        {kMinimum, "-P106751991DT4H54.775808S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatTimeIntervalAsXMLDuration(TimeInterval(c.microseconds)), c.text);
        EXPECT_EQ(ParseXMLDurationToTimeInterval(c.text), TimeInterval(c.microseconds));
    }
}

TEST(TimeXMLDuration, RandomDurationsRoundTrip) {
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(42);
    std::uniform_int_distribution<std::int64_t> any(kMinimum, kMaximum);
    for (int i = 0; i < 20000; ++i) {
        const TimeInterval interval(any(random));
        ASSERT_EQ(ParseXMLDurationToTimeInterval(FormatTimeIntervalAsXMLDuration(interval)), interval)
            << FormatTimeIntervalAsXMLDuration(interval);
    }
}

TEST(TimeXMLDuration, OtherDurationsWithAFixedLength) {
    struct Case {
        const char* text;
        std::int64_t microseconds;
    };
    // A part may exceed its usual range (PT90M), leading zeros do not count towards overflow, and
    // a seventh fraction digit is accepted when it is zero. P0Y is read because zero years have a
    // fixed length.
    const Case cases[] = {
        {"P0Y0M1D", kDay},
        {"P0Y", 0},
        {"PT36H", 36 * kHour},
        {"PT90M", 90 * kMinute},
        {"PT3600S", kHour},
        {"P1DT0H0M0S", kDay},
        {"PT0.1234560S", 123456},
        {"PT1.000000000S", kSecond},
        {" \n\tPT1S \r\n", kSecond},
        {"-PT0S", 0},
        {"P0000000000000000000000001D", kDay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseXMLDurationToTimeInterval(c.text), TimeInterval(c.microseconds));
    }
}

TEST(TimeXMLDuration, RefusalsCarryTheirTexts) {
    struct Case {
        const char* text;
        const char* message;
    };
    const char* const plain = "Could not convert XMLDuration to TimeInterval";
    const char* const overflow = "Could not convert XMLDuration to TimeInterval due to integer overflow.";
    const char* const precision =
        "Could not convert XMLDuration to TimeInterval: cannot handle more than microsecond precision.";
    // A year or month has no fixed length, so a count other than zero is refused. The overflow
    // rows sit at the edge: 106751991 days fit, 106751992 do not, and 54.775808 seconds after 4
    // hours is one microsecond past kMaximum, though accepted with a minus sign.
    const Case cases[] = {
        {"", plain},
        {"P", plain},
        {"PT", plain},
        {"P1DT", plain},
        {"1D", plain},
        {"+P1D", plain},
        {"P1Y", plain},
        {"P2M", plain},
        {"P1Y2M3D", plain},
        {"P1H", plain},
        {"PT1D", plain},
        {"P1D2Y", plain},
        {"PT1S2M", plain},
        {"P1.5D", plain},
        {"PT1.S", plain},
        {"PT.5S", plain},
        {"PT1.5", plain},
        {"PT-1S", plain},
        {"P 1D", plain},
        {"P1D x", plain},
        {"pt1s", plain},
        {"P106751992D", overflow},
        {"P106751991DT4H54.775808S", overflow},
        {"-P106751991DT4H54.775809S", overflow},
        {"PT9223372036854775808S", overflow},
        {"P99999999999999999999999D", overflow},
        {"PT0.0000001S", precision},
        {"PT1.1234567S", precision},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseXMLDurationToTimeInterval(c.text);
            // Reached only when the parser returned, since a refusal leaves the try block at once.
            ADD_FAILURE() << "accepted";
        } catch (const XMLDurationConversionError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
