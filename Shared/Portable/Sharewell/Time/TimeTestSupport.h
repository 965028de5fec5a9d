#pragma once
// Shorthands shared by the time module's tests.

#include <cstdint>
#include <limits>

#include "Sharewell/Time/Date.h"
#include "Sharewell/Time/ZonedTime.h"

// Spans of time in microseconds, and the ends of their range.
namespace time_test {
inline constexpr std::int64_t kSecond = 1000000;
inline constexpr std::int64_t kMinute = 60 * kSecond;
inline constexpr std::int64_t kHour = 60 * kMinute;
inline constexpr std::int64_t kDay = 24 * kHour;
inline constexpr std::int64_t kMinimum = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kMaximum = std::numeric_limits<std::int64_t>::max();
}  // namespace time_test

// A date from its fields.
inline Date MakeDate(std::int32_t year, std::int32_t month, int day) {
    Date date;
    date.day = static_cast<std::uint8_t>(day);
    date.month = month;
    date.year = year;
    return date;
}

// A broken-down time from its fields.
inline ZonedTime At(std::int32_t year, int month, int day, int hour, int minute, int second, std::int32_t offset = 0) {
    ZonedTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    time.offset = offset;
    return time;
}
