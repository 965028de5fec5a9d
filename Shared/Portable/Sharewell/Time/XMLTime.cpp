/*
 * Writes dates and time intervals as XML texts and reads dates back by character position.
 * Durations are split from an unsigned magnitude into days, hours, minutes and seconds, with the
 * sign put in front once. Years and months are never written, since they have no fixed length and
 * the duration parser converts only zero counts of them.
 */
#include "Sharewell/Time/XMLTime.h"

#include <algorithm>
#include <cstdint>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Time/TimeUnits.h"

namespace {

using time_units::kMicrosecondsPerDay;
using time_units::kMicrosecondsPerHour;
using time_units::kMicrosecondsPerMinute;
using time_units::kMicrosecondsPerSecond;

// A signed number, "-" before negative ones, the digits zero-padded to width.
void AppendSignedPadded(std::string& text, std::int64_t value, unsigned width) {
    // The sign does not count towards the width: -5 at width 4 gives "-0005".
    if (value < 0) text += '-';
    // Negating as unsigned also works for the lowest 64-bit value, whose magnitude does not fit
    // the signed type.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    AppendUnsignedDecimal(text, magnitude, width);
}

// The bytes [first, first + count) of the text, cut at its end.
ConstData Field(ConstData text, std::size_t first, std::size_t count) {
    // Both ends are clamped, so a field starting past the end is empty: in "2026-1" the month
    // field is "1" and the day field is empty.
    const std::size_t size = text.size();
    const std::size_t begin = std::min(first, size);
    return ConstData(text.begin + begin, text.begin + std::min(first + count, size));
}

}  // namespace

std::string FormatXMLDate(const Date& date) {
    std::string text;
    AppendSignedPadded(text, date.year, 4);
    text += '-';
    AppendSignedPadded(text, date.month, 2);
    text += '-';
    AppendSignedPadded(text, date.day, 2);
    return text;
}

// The characters at positions 4 and 7 are skipped unread, and text after the tenth is ignored.
Date ParseXMLDate(ConstData text) {
    Date date;
    date.year = static_cast<std::int32_t>(ParseUInt32Numeral(Field(text, 0, 4)));
    date.month = static_cast<std::int32_t>(ParseUInt32Numeral(Field(text, 5, 2)));
    date.day = static_cast<std::uint8_t>(ParseUInt32Numeral(Field(text, 8, 2)));
    return date;
}

std::string FormatTimeIntervalAsXMLDuration(TimeInterval interval) {
    const std::int64_t microseconds = interval.GetMicroseconds();
    if (microseconds == 0) return "PT0S";
    const std::uint64_t magnitude =
        microseconds < 0 ? 0 - static_cast<std::uint64_t>(microseconds) : static_cast<std::uint64_t>(microseconds);
    std::string text = microseconds < 0 ? "-P" : "P";
    const std::uint64_t days = magnitude / kMicrosecondsPerDay;
    std::uint64_t rest = magnitude % kMicrosecondsPerDay;
    if (days != 0) text += std::to_string(days) + "D";
    // "T" must be followed by a component, so whole days end here. Days cannot be zero at this
    // point, as a zero interval returned earlier.
    if (rest == 0) return text;
    text += 'T';
    if (rest >= kMicrosecondsPerHour) text += std::to_string(rest / kMicrosecondsPerHour) + "H";
    rest %= kMicrosecondsPerHour;
    if (rest >= kMicrosecondsPerMinute) text += std::to_string(rest / kMicrosecondsPerMinute) + "M";
    rest %= kMicrosecondsPerMinute;
    if (rest != 0) {
        // Written even when 0, because the decimals need a digit before the point, as in
        // "PT0.000001S".
        text += std::to_string(rest / kMicrosecondsPerSecond);
        std::uint64_t fraction = rest % kMicrosecondsPerSecond;
        if (fraction != 0) {
            std::string decimals;
            // Padding to six digits keeps the place value: 500000 becomes "5" after trimming,
            // while 1 stays "000001".
            AppendUnsignedDecimal(decimals, fraction, 6);
            decimals.erase(decimals.find_last_not_of('0') + 1);
            text += '.';
            text += decimals;
        }
        text += 'S';
    }
    return text;
}
