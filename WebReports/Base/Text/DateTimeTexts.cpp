#include "WebReports/Base/Text/DateTimeTexts.h"

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextFormat.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/Calendar.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeParser.h"

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kBadHistoryDate = "Bad date given to Patchel History Report, cannot be parsed...";

// The hour on the 12-hour clock and its "AM" or "PM".
int TwelveHour(int hour) { return hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour); }
const char* Meridiem(int hour) { return hour < 12 ? "AM" : "PM"; }

ZonedTime AtLocalOffset(std::int64_t seconds) {
    return ZonedTime::FromInstant(Instant(seconds * 1000000), GetLocalUTCOffset());
}

std::atomic<const ReportsClock*> installedClock{nullptr};

}  // namespace

ReportsClock::~ReportsClock() = default;

ScopedReportsClock::ScopedReportsClock(const ReportsClock& clock) : previous_(installedClock.exchange(&clock)) {}

ScopedReportsClock::~ScopedReportsClock() { installedClock = previous_; }

Instant CurrentReportsInstant() {
    const ReportsClock* clock = installedClock.load();
    return clock != nullptr ? clock->Now() : GetCurrentInstant();
}

std::int64_t CurrentTimeInSeconds() { return CurrentReportsInstant().GetMicroseconds() / 1000000; }

std::int64_t CurrentTimeInSecondsViaZonedTime() {
    return ZonedTimeToSeconds(ZonedTime::FromInstant(CurrentReportsInstant(), 0));
}

TimeInterval SecondsToTimeInterval(std::int32_t seconds) { return TimeInterval::Seconds(seconds); }

ZonedTime ZonedTimeFromSeconds(std::int64_t seconds) { return ZonedTime::FromInstant(Instant(seconds * 1000000), 0); }

std::int64_t ZonedTimeToSeconds(const ZonedTime& time) {
    const std::int64_t days = DaysFromCivil(time.year, time.month, time.day);
    return days * 86400 + time.hour * 3600 + time.minute * 60 + time.second - time.offset;
}

ZonedTime TruncateToHour(const ZonedTime& time) {
    ZonedTime truncated = time;
    truncated.minute = 0;
    truncated.second = 0;
    return truncated;
}

ZonedTime StartOfWeek(const ZonedTime& time) {
    ZonedTime start = time;
    start.hour = 0;
    start.minute = 0;
    start.second = 0;
    start.AddSeconds(-static_cast<std::int64_t>(time.GetWeekday()) * 86400);
    return start;
}

const char* WeekdayAbbreviation(int weekday) { return weekday >= 0 && weekday <= 6 ? kWeekdays[weekday] : ""; }

const char* MonthAbbreviation(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : ""; }

std::string FormatDateTimeSeconds(const ZonedTime& time) {
    return FormatToString("%04i-%02i-%02i %02i:%02i:%02i", static_cast<int>(time.year), time.month, time.day, time.hour,
                          time.minute, time.second);
}

std::string FormatDateTimeMinutes(const ZonedTime& time) {
    return FormatToString("%04i-%02i-%02i %02i:%02i", static_cast<int>(time.year), time.month, time.day, time.hour,
                          time.minute);
}

std::string FormatShortDateTime(const ZonedTime& time) {
    return FormatToString("%i/%i/%i %i:%02i %s", time.month, time.day, static_cast<int>(time.year),
                          TwelveHour(time.hour), time.minute, Meridiem(time.hour));
}

std::string FormatLocalDateTimeSeconds(std::int64_t seconds) { return FormatDateTimeSeconds(AtLocalOffset(seconds)); }

std::string FormatShortLocalDateTime(std::int64_t seconds) { return FormatShortDateTime(AtLocalOffset(seconds)); }

std::string FormatLongDateTime(const ZonedTime& time) {
    return FormatToString("%s, %s %i, %i at %i:%02i %s", WeekdayAbbreviation(time.GetWeekday()),
                          MonthAbbreviation(time.month), time.day, static_cast<int>(time.year), TwelveHour(time.hour),
                          time.minute, Meridiem(time.hour));
}

std::string FormatLongLocalDateTime(std::int64_t seconds) { return FormatLongDateTime(AtLocalOffset(seconds)); }

std::string FormatLongDate(const ZonedTime& time) {
    return FormatToString("%s, %s %i, %i", WeekdayAbbreviation(time.GetWeekday()), MonthAbbreviation(time.month),
                          time.day, static_cast<int>(time.year));
}

ZonedTime ParseHistoryDate(std::string_view text) {
    // year-month-day, then optionally a blank and hour:minute. A text outside
    // this form is refused rather than read from the wrong places.
    const std::size_t firstDash = text.find('-');
    const std::size_t secondDash = firstDash == std::string_view::npos ? firstDash : text.find('-', firstDash + 1);
    if (secondDash == std::string_view::npos) throw ExceptionPL(kBadHistoryDate);
    const std::size_t blank = text.find(' ', secondDash + 1);
    const std::string_view dayText =
        text.substr(secondDash + 1, blank == std::string_view::npos ? blank : blank - secondDash - 1);
    int hour = 0;
    int minute = 0;
    if (blank != std::string_view::npos) {
        const std::size_t colon = text.find(':', blank + 1);
        if (colon == std::string_view::npos) throw ExceptionPL(kBadHistoryDate);
        hour = ParseLeadingInteger(text.substr(blank + 1, colon - blank - 1));
        minute = ParseLeadingInteger(text.substr(colon + 1));
    }
    ZonedTime time;
    time.year = ParseLeadingInteger(text.substr(0, firstDash));
    time.month = ParseLeadingInteger(text.substr(firstDash + 1, secondDash - firstDash - 1));
    time.day = ParseLeadingInteger(dayText);
    time.hour = hour;
    time.minute = minute;
    time.second = 0;
    time.offset = GetLocalUTCOffset();
    if (time.year == 0 || time.month == 0 || time.day == 0 || !time.IsValid()) throw ExceptionPL(kBadHistoryDate);
    return time;
}

std::string FormatDuration(std::int64_t seconds) {
    if (seconds <= 0) return std::string();
    struct Part {
        std::int64_t count;
        const char* one;
        const char* many;
    };
    const Part parts[] = {
        {seconds / 86400, "1 day", "{x} days"},
        {(seconds / 3600) % 24, "1 hour", "{x} hours"},
        {(seconds / 60) % 60, "1 minute", "{x} minutes"},
        {seconds % 60, "1 second", "{x} seconds"},
    };
    std::string text;
    for (const Part& part : parts) {
        if (part.count <= 0) continue;
        if (!text.empty()) text += ", ";
        text += part.count == 1 ? LocalizeText(part.one)
                                : LocalizeTextWithNumber(part.many, static_cast<std::uint32_t>(part.count));
    }
    return text;
}
