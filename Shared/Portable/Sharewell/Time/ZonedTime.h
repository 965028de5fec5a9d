#pragma once
// A broken-down date and time of day together with its UTC offset. The
// fields are the local date and time at that offset; the default is
// 1970-01-01 00:00:00 at offset 0.

#include <cstdint>

#include "Sharewell/Time/Date.h"
#include "Sharewell/Time/Instant.h"

struct ZonedTime {
    std::int32_t year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int32_t offset = 0;  // seconds east of UTC

    // The date and time of an instant at an offset (microseconds dropped).
    static ZonedTime FromInstant(Instant instant, std::int32_t offset);
    static ZonedTime FromDateAndTime(const Date& date, const TimeOfDay& timeOfDay, std::int32_t offset);

    // The date and the time of day as separate values. The getters cut the
    // fields to the narrower types of Date and TimeOfDay.
    Date GetDate() const;
    void SetDate(const Date& date);
    TimeOfDay GetTimeOfDay() const;
    void SetTimeOfDay(const TimeOfDay& time);

    // Month 1-12, day within its month (Gregorian leap years), hour 0-23,
    // minute and second 0-59; any year.
    bool IsValid() const;

    // 0 for Sunday to 6 for Saturday.
    int GetWeekday() const;

    // Moves the date and time by a number of seconds; the offset stays.
    void AddSeconds(std::int64_t seconds);
    ZonedTime PlusSeconds(std::int64_t seconds) const;

    // Shows the same instant at another offset.
    void ConvertToOffset(std::int32_t newOffset);

    // Compare instants: both times brought to one offset.
    bool Equals(const ZonedTime& other) const;
    bool IsBefore(const ZonedTime& other) const;

    // This time minus the other in whole seconds, from the two dates and times
    // of day as they stand: the offsets are not looked at. Deadlines are set
    // and checked at one offset, where this is the true difference.
    std::int64_t SecondsSince(const ZonedTime& other) const;

    // Field by field (Equals compares instants).
    bool operator==(const ZonedTime&) const = default;
};
