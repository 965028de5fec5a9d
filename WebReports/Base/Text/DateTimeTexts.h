#pragma once
// The times of the report pages: seconds since 1970-01-01 00:00:00 UTC and
// their conversions, the fixed text forms the pages show, the date form the
// history reports accept, and elapsed times as words.
//
// The text forms write a time's fields as they are (no change of offset)
// unless their name says Local: those take seconds and show them at the
// server's UTC offset of the moment.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/ZonedTime.h"

// The clock the scheduled activities and the times of the pages read: the
// system clock unless a test installs one (ScopedReportsClock), so that
// schedules can be stepped through without waiting.
class ReportsClock {
public:
    virtual ~ReportsClock();
    virtual Instant Now() const = 0;
};
// A clock that stands where it is set (tests).
class ManualReportsClock : public ReportsClock {
public:
    explicit ManualReportsClock(std::int64_t seconds) : microseconds_(seconds * 1000000) {}
    Instant Now() const override { return Instant(microseconds_.load()); }
    void SetSeconds(std::int64_t seconds) { microseconds_ = seconds * 1000000; }
    void AdvanceSeconds(std::int64_t seconds) { microseconds_ += seconds * 1000000; }

private:
    std::atomic<std::int64_t> microseconds_;
};
// Installs a clock while it lives (the system clock again afterwards).
class ScopedReportsClock {
public:
    explicit ScopedReportsClock(const ReportsClock& clock);
    ScopedReportsClock(const ScopedReportsClock&) = delete;
    ScopedReportsClock& operator=(const ScopedReportsClock&) = delete;
    ~ScopedReportsClock();

private:
    const ReportsClock* previous_;
};
// The current instant of that clock.
Instant CurrentReportsInstant();

// The current instant in whole seconds (truncated).
std::int64_t CurrentTimeInSeconds();
// The same, counted through the broken-down time at offset 0.
std::int64_t CurrentTimeInSecondsViaZonedTime();
TimeInterval SecondsToTimeInterval(std::int32_t seconds);
ZonedTime ZonedTimeFromSeconds(std::int64_t seconds);
// The seconds of the time (its offset taken into account).
std::int64_t ZonedTimeToSeconds(const ZonedTime& time);
// Minute and second set to 0; the offset stays.
ZonedTime TruncateToHour(const ZonedTime& time);
// The Sunday on or before the time's date at 00:00:00; the offset stays.
ZonedTime StartOfWeek(const ZonedTime& time);

// "Sun" to "Sat" for 0 to 6; "Jan" to "Dec" for 1 to 12; "" otherwise.
const char* WeekdayAbbreviation(int weekday);
const char* MonthAbbreviation(int month);

// 2008-01-05 09:07:03
std::string FormatDateTimeSeconds(const ZonedTime& time);
// The same at the server's offset from UTC.
std::string FormatLocalDateTimeSeconds(std::int64_t seconds);
// 2008-01-05 09:07
std::string FormatDateTimeMinutes(const ZonedTime& time);
// 1/5/2008 9:07 AM
std::string FormatShortDateTime(const ZonedTime& time);
std::string FormatShortLocalDateTime(std::int64_t seconds);
// Sat, Jan 5, 2008 at 9:07 AM
std::string FormatLongDateTime(const ZonedTime& time);
std::string FormatLongLocalDateTime(std::int64_t seconds);
// Sat, Jan 5, 2008
std::string FormatLongDate(const ZonedTime& time);

// Year-month-day with an optional " hour:minute" (2007-12-25 14:30), at the
// server's UTC offset. A year, month or day that reads as 0, a date that does
// not exist or an hour or minute out of range raises ExceptionPL "Bad date
// given to Patchel History Report, cannot be parsed...".
ZonedTime ParseHistoryDate(std::string_view text);

// "1 day, 2 hours, 3 minutes, 4 seconds": the non-zero parts, each through
// the localized texts; "" for zero and negative durations.
std::string FormatDuration(std::int64_t seconds);
