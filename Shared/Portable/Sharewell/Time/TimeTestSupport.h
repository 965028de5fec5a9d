#pragma once
// Shorthands shared by the time module's tests.

#include <cstdint>

#include "Sharewell/Time/ZonedTime.h"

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
