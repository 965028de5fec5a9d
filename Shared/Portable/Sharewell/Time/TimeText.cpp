/*
 * Builds fixed-width texts for dates, times of day and UTC offsets. The Append helpers check a
 * value and add its text to a string that the public functions start empty. The overloads for an
 * output range build the whole string first and then hand it to WriteWhole, so an exception from
 * either step leaves the range untouched. Zoned times have their fields range-checked before
 * conversion to Date and TimeOfDay.
 */
#include "Sharewell/Time/TimeText.h"

#include <cstring>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Time/TimeErrors.h"

namespace {

constexpr const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The size check comes before the copy, so a short range keeps both its bytes and its begin. No
// terminating zero is written.
void WriteWhole(MutableData& output, ConstData text) {
    if (output.size() < text.size()) throw DataOverflow();
    std::memcpy(output.begin, text.begin, text.size());
    output.begin += text.size();
}

void AppendTimeOfDay(std::string& text, const TimeOfDay& time) {
    if (!time.IsValid()) throw InvalidTime("A time of day outside 00:00:00 to 23:59:59 has no text");
    AppendUnsignedDecimal(text, time.hour, 2);
    text += ':';
    AppendUnsignedDecimal(text, time.minute, 2);
    text += ':';
    AppendUnsignedDecimal(text, time.second, 2);
}

void AppendUTCOffset(std::string& text, std::int32_t offset) {
    // Widened to 64 bits before negation, because the lowest 32-bit offset has no positive 32-bit
    // counterpart.
    const std::int64_t magnitude = offset < 0 ? -std::int64_t{offset} : offset;
    // Division drops the odd seconds: -5400 gives 90 minutes, written as 01 and 30.
    const auto minutes = static_cast<std::uint32_t>(magnitude / 60);
    // The limit is 6000 minutes, so 5999 (99:59) is the last offset whose hours fit two digits.
    if (minutes >= 100 * 60) throw DataOverflow();
    // The sign comes from the offset and not from the minutes, so -30 seconds gives "-0000".
    text += offset < 0 ? '-' : '+';
    AppendUnsignedDecimal(text, minutes / 60, 2);
    AppendUnsignedDecimal(text, minutes % 60, 2);
}

void AppendDate(std::string& text, const Date& date) {
    if (!date.IsValid()) throw InvalidTime("A date that is not valid has no text");
    // Has to precede the cast to unsigned below, which would turn a negative year into a huge
    // number.
    if (date.year < 0 || date.year > 9999) throw DataOverflow();
    text += kDayNames[date.GetWeekday()];
    text += ", ";
    AppendUnsignedDecimal(text, date.day, 2);
    text += ' ';
    text += kMonthNames[date.month - 1];
    text += ' ';
    AppendUnsignedDecimal(text, static_cast<std::uint32_t>(date.year), 4);
}

// The date of a zoned time, checked before its day is cut to 8 bits.
Date DateOf(const ZonedTime& time) {
    // Day 257 cut to 8 bits would be 1 and pass as a valid date.
    if (time.day < 1 || time.day > 31) throw InvalidTime("A date that is not valid has no text");
    return time.GetDate();
}

TimeOfDay TimeOfDayOf(const ZonedTime& time) {
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 || time.second > 59)
        throw InvalidTime("A time of day outside 00:00:00 to 23:59:59 has no text");
    return time.GetTimeOfDay();
}

// The date is checked first, so its exception wins when the time of day or offset is bad too. The
// longest text is 16 + 1 + 8 + 1 + 5 = 31 characters.
std::string ZonedTimeText(const ZonedTime& time) {
    std::string text;
    AppendDate(text, DateOf(time));
    text += ' ';
    AppendTimeOfDay(text, TimeOfDayOf(time));
    text += ' ';
    AppendUTCOffset(text, time.offset);
    return text;
}

}  // namespace

const char* DayOfWeekName(int day) { return day >= 0 && day <= 6 ? kDayNames[day] : ""; }

const char* MonthName(int month) { return month >= 1 && month <= 12 ? kMonthNames[month - 1] : ""; }

// A month outside 1 to 12 leaves the text unchanged.
void AppendMonthName(std::string& text, int month) { text += MonthName(month); }

std::string FormatTimeOfDay(const TimeOfDay& time) {
    std::string text;
    AppendTimeOfDay(text, time);
    return text;
}

void FormatTimeOfDay(MutableData& output, const TimeOfDay& time) { WriteWhole(output, FormatTimeOfDay(time)); }

std::string FormatUTCOffset(std::int32_t offset) {
    std::string text;
    AppendUTCOffset(text, offset);
    return text;
}

void FormatUTCOffset(MutableData& output, std::int32_t offset) { WriteWhole(output, FormatUTCOffset(offset)); }

std::string FormatDate(const Date& date) {
    std::string text;
    AppendDate(text, date);
    return text;
}

std::string FormatDate(const ZonedTime& time) { return FormatDate(DateOf(time)); }

void FormatDate(MutableData& output, const Date& date) { WriteWhole(output, FormatDate(date)); }

std::string FormatZonedTime(const ZonedTime& time) { return ZonedTimeText(time); }

void FormatZonedTime(MutableData& output, const ZonedTime& time) { WriteWhole(output, ZonedTimeText(time)); }

std::string FormatInstant(Instant instant, std::int32_t offset) {
    return FormatZonedTime(ZonedTime::FromInstant(instant, offset));
}
