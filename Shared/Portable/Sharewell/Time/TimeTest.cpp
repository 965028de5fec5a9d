/*
 * Checks the conversions between Instant, a count of microseconds since 1970 UTC, and ZonedTime,
 * calendar fields with an offset in seconds east of UTC. It also covers interval arithmetic, the
 * HTTP date writers, the clocks and the local offset. Expected values are mostly fixed numbers, so
 * an error shared by both directions of a conversion still shows. The time zone tests change TZ
 * for the whole process, and their fixture puts it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/ClockInternal.h"
#include "Sharewell/Time/HTTPDate.h"
#include "Sharewell/Time/HTTPDateInternal.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/SQLTimeStamp.h"
#include "Sharewell/Time/TimeTestSupport.h"
#include "Sharewell/Time/ZonedTime.h"

namespace {

using time_test::kSecond;

TEST(TimeConversion, InstantsAndZonedTimes) {
    struct Case {
        const char* name;
        std::int64_t seconds;  // since 1970 UTC
        ZonedTime time;
        int weekday;
    };
    // Weekdays count from 0 for Sunday, so the epoch, a Thursday, is 4. Rows with an offset keep
    // the instant and move the fields: second 0 at -18000 reads 19:00 on the day before. Negative
    // seconds check that division rounds downwards before 1970.
    const Case cases[] = {
        {"epoch", 0, At(1970, 1, 1, 0, 0, 0), 4},
        {"second before the epoch", -1, At(1969, 12, 31, 23, 59, 59), 3},
        {"RFC 1123 example", 784111777, At(1994, 11, 6, 8, 49, 37), 0},
        {"leap day 2000", 951782400, At(2000, 2, 29, 0, 0, 0), 2},
        {"1900 is no leap year", -2203891200, At(1900, 3, 1, 0, 0, 0), 4},
        {"leap day 1600", -11670955200, At(1600, 2, 29, 12, 0, 0), 2},
        {"past 32 bits", 2147483648, At(2038, 1, 19, 3, 14, 8), 2},
        {"last four-digit second", 253402300799, At(9999, 12, 31, 23, 59, 59), 5},
        {"year 1", -62135596800, At(1, 1, 1, 0, 0, 0), 1},
        {"one hour east", 0, At(1970, 1, 1, 1, 0, 0, 3600), 4},
        {"five hours west", 0, At(1969, 12, 31, 19, 0, 0, -18000), 3},
        {"half-hour zone", 784111777, At(1994, 11, 6, 14, 19, 37, 19800), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Instant::FromZonedTime(c.time), Instant(c.seconds * kSecond));
        EXPECT_EQ(ZonedTime::FromInstant(Instant(c.seconds * kSecond), c.time.offset), c.time);
        EXPECT_EQ(c.time.GetWeekday(), c.weekday);
        EXPECT_TRUE(c.time.IsValid());
    }
}

TEST(TimeConversion, FromInstantDropsMicrosecondsDownwards) {
    EXPECT_EQ(ZonedTime::FromInstant(Instant(1500000), 0), At(1970, 1, 1, 0, 0, 1));
    // One microsecond before the epoch belongs to the last second of 1969. Rounding towards zero
    // would give 00:00:00 on 1 January 1970 instead.
    EXPECT_EQ(ZonedTime::FromInstant(Instant(-1), 0), At(1969, 12, 31, 23, 59, 59));
    EXPECT_EQ(Instant::FromZonedTime(ZonedTime::FromInstant(Instant(1999999), 0)), Instant(kSecond));
}

TEST(TimeConversion, FromZonedTimeFormula) {
    // days x 86,400,000,000 + seconds of the day x 1,000,000 - offset x 1,000,000
    ZonedTime time = At(1970, 1, 3, 0, 0, 10, 7200);
    // The offset is subtracted because the fields are local time: 172,800 + 10 - 7,200 = 165,610
    // seconds.
    EXPECT_EQ(Instant::FromZonedTime(time).GetMicroseconds(), 2 * 86400000000 + 10 * kSecond - 7200 * kSecond);
}

TEST(TimeConversion, SecondsSinceIgnoresOffsets) {
    ZonedTime tenInParis = At(2024, 3, 1, 10, 0, 0, 3600);
    ZonedTime nineInLondon = At(2024, 3, 1, 9, 0, 0, 0);
    EXPECT_TRUE(tenInParis.Equals(nineInLondon));            // the same instant...
    EXPECT_EQ(tenInParis.SecondsSince(nineInLondon), 3600);  // ...an hour apart on the clock faces
    EXPECT_EQ(nineInLondon.SecondsSince(tenInParis), -3600);
    // The span crosses 29 February in 2024, so it is two days; the same dates in 2023 are one day
    // apart.
    EXPECT_EQ(At(2024, 3, 1, 0, 0, 0).SecondsSince(At(2024, 2, 28, 0, 0, 0)), 2 * 86400);
    EXPECT_EQ(At(2023, 3, 1, 0, 0, 0).SecondsSince(At(2023, 2, 28, 0, 0, 0)), 86400);
}

TEST(TimeConversion, CompareInstantsAcrossOffsets) {
    ZonedTime utc = At(2024, 1, 1, 12, 0, 0, 0);
    // 13:00:01 at one hour east is 12:00:01 UTC. Comparing the clock fields alone would make the
    // gap an hour and a second.
    ZonedTime east = At(2024, 1, 1, 13, 0, 1, 3600);  // one second later
    EXPECT_TRUE(utc.IsBefore(east));
    EXPECT_FALSE(east.IsBefore(utc));
    EXPECT_FALSE(utc.Equals(east));
    EXPECT_FALSE(utc.IsBefore(utc));
}

TEST(TimeConversion, AddSecondsCarriesIntoTheDate) {
    struct Case {
        ZonedTime from;
        std::int64_t seconds;
        ZonedTime to;
    };
    const Case cases[] = {
        {At(1999, 12, 31, 23, 59, 59, 3600), 1, At(2000, 1, 1, 0, 0, 0, 3600)},
        {At(2000, 1, 1, 0, 0, 0), -1, At(1999, 12, 31, 23, 59, 59)},
        {At(2024, 2, 28, 12, 0, 0), 86400, At(2024, 2, 29, 12, 0, 0)},
        {At(2023, 2, 28, 12, 0, 0), 86400, At(2023, 3, 1, 12, 0, 0)},
        {At(2024, 1, 1, 0, 0, 0), 366LL * 86400, At(2025, 1, 1, 0, 0, 0)},
        {At(2024, 1, 1, 0, 0, 0), 0, At(2024, 1, 1, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // PlusSeconds gives a new value and AddSeconds changes the object in place; both must
        // carry through the date and keep the offset, as the first row with 3600 shows.
        EXPECT_EQ(c.from.PlusSeconds(c.seconds), c.to);
        ZonedTime moved = c.from;
        moved.AddSeconds(c.seconds);
        EXPECT_EQ(moved, c.to);
    }
}

TEST(TimeConversion, ConvertToOffsetKeepsTheInstant) {
    ZonedTime time = At(2024, 1, 1, 0, 30, 0, 0);
    time.ConvertToOffset(-3600);
    EXPECT_EQ(time, At(2023, 12, 31, 23, 30, 0, -3600));
    // The second conversion starts from an offset of -3600, not 0. It must take the old offset
    // into account: 23:30 plus one hour plus 5:30 is 06:00 on the next day.
    time.ConvertToOffset(19800);
    EXPECT_EQ(time, At(2024, 1, 1, 6, 0, 0, 19800));
    EXPECT_EQ(Instant::FromZonedTime(time), Instant::FromZonedTime(At(2024, 1, 1, 0, 30, 0, 0)));
}

TEST(TimeConversion, Validity) {
    struct Case {
        ZonedTime time;
        bool valid;
    };
    const Case cases[] = {
        {ZonedTime(), true},
        {At(2000, 2, 29, 0, 0, 0), true},
        {At(2004, 2, 29, 0, 0, 0), true},
        {At(1900, 2, 29, 0, 0, 0), false},
        {At(2023, 2, 29, 0, 0, 0), false},
        {At(2023, 4, 31, 0, 0, 0), false},
        {At(2023, 12, 31, 23, 59, 59), true},
        {At(2023, 0, 1, 0, 0, 0), false},
        {At(2023, 13, 1, 0, 0, 0), false},
        {At(2023, 1, 0, 0, 0, 0), false},
        {At(2023, 1, 1, 24, 0, 0), false},
        {At(2023, 1, 1, 0, 60, 0), false},
        {At(2023, 1, 1, 0, 0, 60), false},
        {At(-44, 3, 15, 0, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time.year << "-" << c.time.month << "-" << c.time.day << " " << c.time.hour
                                        << ":" << c.time.minute << ":" << c.time.second);
        EXPECT_EQ(c.time.IsValid(), c.valid);
    }
}

TEST(TimeConversion, SQLTimeStampDropsTheFraction) {
    SQLTimeStamp stamp;
    stamp.year = 2024;
    stamp.month = 2;
    stamp.day = 29;
    stamp.hour = 13;
    stamp.minute = 45;
    stamp.second = 59;
    stamp.fraction = 999999999;
    // The fraction is cut off, not rounded, so the second stays 59 and the minute does not move.
    // The stamp has no zone, and the result is at offset 0.
    EXPECT_EQ(ConvertFromSQLTimeStamp(stamp), At(2024, 2, 29, 13, 45, 59, 0));
}

TEST(TimeInterval, Arithmetic) {
    constexpr TimeInterval hour = TimeInterval::Hours(1);
    static_assert(hour.GetMicroseconds() == 3600000000);
    EXPECT_EQ(TimeInterval::Days(1) / hour, 24);
    EXPECT_EQ(hour * 2 - TimeInterval::Minutes(30), TimeInterval::Seconds(5400));
    // An interval's seconds are cut towards zero, so -1.5 s gives -1. An Instant rounds downwards
    // instead: one microsecond before the epoch is second -1, as the last check of this test
    // shows.
    EXPECT_EQ((-TimeInterval::Milliseconds(1500)).GetSeconds(), -1);
    EXPECT_EQ(TimeInterval::Seconds(90) % TimeInterval::Minutes(1), TimeInterval::Seconds(30));
    EXPECT_LT(TimeInterval(-1), TimeInterval());

    Instant start(10 * kSecond);
    Instant later = start + TimeInterval::Seconds(5);
    EXPECT_EQ(later - start, TimeInterval::Seconds(5));
    EXPECT_EQ(later - TimeInterval::Seconds(5), start);
    EXPECT_LT(start, later);
    EXPECT_EQ(Instant(-1).GetSeconds(), -1);
}

TEST(TimeText, Forms) {
    char buffer[64];
    ASSERT_TRUE(FormatTimeText(Instant(784111777 * kSecond), MutableData(buffer, sizeof buffer), true));
    EXPECT_STREQ(buffer, "Sun, 06 Nov 1994 08:49:37 GMT");
    ASSERT_TRUE(FormatTimeText(Instant(784111777 * kSecond), MutableData(buffer, sizeof buffer), false));
    EXPECT_STREQ(buffer, "06 Nov 1994 08:49:37 +0000");
    // Years below 1000 are padded with zeros to four digits, which keeps the text at its fixed
    // length.
    ASSERT_TRUE(FormatTimeText(Instant(-62135596800 * kSecond), MutableData(buffer, sizeof buffer), true));
    EXPECT_STREQ(buffer, "Mon, 01 Jan 0001 00:00:00 GMT");
}

TEST(TimeText, RefusesSmallBuffersAndYearsBeyondFourDigits) {
    const Instant rfcExample(784111777 * kSecond);
    char buffer[64] = "untouched";
    // 29 characters need 30 bytes with the NUL.
    EXPECT_FALSE(FormatTimeText(rfcExample, MutableData(buffer, 29), true));
    // A refused call must leave the buffer as it was, without a partial text.
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_TRUE(FormatTimeText(rfcExample, MutableData(buffer, 30), true));
    // 253402300800 is the first second of year 10000, and -62167219201 the last second before year
    // 0. Both lie just outside what four digits can show, so the writer reports failure although
    // the buffer is large enough.
    EXPECT_FALSE(FormatTimeText(Instant(253402300800 * kSecond), MutableData(buffer, sizeof buffer), true));
    EXPECT_FALSE(FormatTimeText(Instant(-62167219201 * kSecond), MutableData(buffer, sizeof buffer), false));
}

TEST(TimeText, CurrentTimeHasTheRightShape) {
    char buffer[64];
    ASSERT_TRUE(FormatHTTPDate(MutableData(buffer, sizeof buffer), true));
    // The current time cannot be compared with a fixed text, so the pattern checks the shape
    // alone.
    EXPECT_TRUE(std::regex_match(
        buffer, std::regex(R"((Sun|Mon|Tue|Wed|Thu|Fri|Sat), \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT)")))
        << buffer;
    ASSERT_TRUE(FormatCurrentTimeText(MutableData(buffer, sizeof buffer), false));
    EXPECT_TRUE(std::regex_match(buffer, std::regex(R"(\d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d \+0000)"))) << buffer;
}

TEST(TimeClock, CurrentInstantAndCounters) {
    // Later than 2020-01-01 and not before what the system clock said.
    EXPECT_GT(GetCurrentInstant(), Instant(1577836800 * kSecond));
    TimeInterval first = GetPerformanceCounterTime();
    TimeInterval second = GetPerformanceCounterTime();
    // Two readings in a row may fall on the same tick, so equality is allowed.
    EXPECT_LE(first, second);
    EXPECT_NO_THROW(ReadPerformanceCounter());
}

// Restores TZ when a test changed it.
class TimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The text is copied at once, because the pointer from getenv may no longer hold the old
        // value after setenv. An unset TZ leaves saved_ empty.
        if (const char* zone = std::getenv("TZ")) saved_ = zone;
    }
    void TearDown() override {
        // A variable that was unset must be unset again: an empty TZ means UTC to the C library,
        // while an unset one means the system's default zone.
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        // Changing the variable is not enough by itself; tzset makes the C library read it again,
        // so that later tests see the restored zone.
        tzset();
    }
    static void UseZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(TimeZoneTest, LocalUTCOffsetFollowsTheZone) {
    UseZone("UTC0");
    EXPECT_EQ(GetLocalUTCOffset(), 0);
    UseZone("XST-3");  // POSIX signs: three hours east of UTC
    EXPECT_EQ(GetLocalUTCOffset(), 3 * 3600);
    // A plus sign in a POSIX zone means west of UTC, so the offset is negative: -(18,000 + 1,800)
    // = -19,800 seconds.
    UseZone("YST+5:30");
    EXPECT_EQ(GetLocalUTCOffset(), -(5 * 3600 + 30 * 60));
}

}  // namespace
