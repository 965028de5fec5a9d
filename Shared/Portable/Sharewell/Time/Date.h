#pragma once
// Calendar dates and times of day without a zone.

#include <cstdint>

// A date of the proleptic Gregorian calendar. All fields zero is the unset
// date (which is not valid).
struct Date {
    std::uint8_t day = 0;    // 1 to 31
    std::int32_t month = 0;  // 1 to 12
    std::int32_t year = 0;   // 0 to 9999 where day numbers are used

    // Day 0 is 0000-01-01 (year 0 is a leap year), so 0001-01-01 is 366 and
    // 1970-01-01 is 719528. Meant for valid dates of years 0 to 9999; a month
    // or day out of range carries on into the next month or year.
    std::uint32_t ToDayNumber() const;
    // The inverse of ToDayNumber.
    static Date FromDayNumber(std::uint32_t dayNumber);

    // Month 1 to 12 and day within that month (29 February in leap years).
    bool IsValid() const;

    // Orders by year, then month, then day. Years compare as unsigned numbers,
    // which orders years 0 and up as expected.
    bool IsBefore(const Date& other) const;

    // 0 for Sunday to 6 for Saturday: (day number + 6) mod 7.
    int GetWeekday() const;

    // The date a number of days later (earlier for a negative count).
    Date PlusDays(std::int64_t days) const;

    bool operator==(const Date&) const = default;
};

// A time of day.
struct TimeOfDay {
    std::uint8_t hour = 0;    // 0 to 23
    std::uint8_t minute = 0;  // 0 to 59
    std::uint8_t second = 0;  // 0 to 59

    // The time of day of a number of seconds taken modulo 86,400 (a negative
    // count counts back from midnight).
    static TimeOfDay FromSeconds(std::int64_t seconds);
    // Seconds since midnight.
    std::int32_t GetSeconds() const { return hour * 3600 + minute * 60 + second; }

    bool IsValid() const { return hour <= 23 && minute <= 59 && second <= 59; }

    bool operator==(const TimeOfDay&) const = default;
};
