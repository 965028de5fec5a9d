/*
 * Writes a TimeInterval as text by splitting its microseconds into sign, days, clock and fraction.
 * Both public functions share one Format and differ in a flag that decides whether a whole number
 * of days still gets a clock.
 */
#include "Sharewell/Time/TimeIntervalText.h"

#include <cstdint>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Time/TimeIntervalTextInternal.h"
#include "Sharewell/Time/TimeUnits.h"

namespace {

using time_units::kMicrosecondsPerDay;
using time_units::kMicrosecondsPerSecond;

std::string Format(TimeInterval interval, bool timeOfDayAfterDays) {
    const std::int64_t microseconds = interval.GetMicroseconds();
    // The magnitude in unsigned arithmetic, so that the most negative value has one.
    const std::uint64_t magnitude =
        microseconds < 0 ? 0 - static_cast<std::uint64_t>(microseconds) : static_cast<std::uint64_t>(microseconds);
    std::string text;
    if (microseconds < 0) text += '-';
    const std::uint64_t days = magnitude / kMicrosecondsPerDay;
    const std::uint64_t rest = magnitude % kMicrosecondsPerDay;
    if (days != 0) {
        text += std::to_string(days);
        text += days == 1 ? " day" : " days";
        if (rest == 0 && !timeOfDayAfterDays) return text;
        text += ", ";
    }
    const std::uint64_t seconds = rest / kMicrosecondsPerSecond;
    const std::uint64_t fraction = rest % kMicrosecondsPerSecond;
    // The rest is less than one day, so the hours stay within 00 to 23.
    AppendUnsignedDecimal(text, seconds / 3600, 2);
    text += ':';
    AppendUnsignedDecimal(text, seconds / 60 % 60, 2);
    text += ':';
    AppendUnsignedDecimal(text, seconds % 60, 2);
    if (fraction != 0) {
        text += '.';
        // 1,000,001 us leaves a fraction of 1: "000" for the milliseconds, then "001". For 1.5 s
        // the fraction is 500000, which gives "500" and a zero remainder that is left out.
        AppendUnsignedDecimal(text, fraction / 1000, 3);
        if (fraction % 1000 != 0) AppendUnsignedDecimal(text, fraction % 1000, 3);
    }
    return text;
}

}  // namespace

std::string FormatTimeInterval(TimeInterval interval) { return Format(interval, false); }

std::string FormatTimeIntervalWithTimeOfDay(TimeInterval interval) { return Format(interval, true); }
