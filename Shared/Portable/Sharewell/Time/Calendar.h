#pragma once
// Proleptic Gregorian calendar arithmetic shared by the date and time types.
// Day counts are relative to 1970-01-01 (day 0) and run into negative years
// as well, so that any year the types can hold has a definite day.

#include <cstdint>

// value / divisor rounded towards minus infinity (divisor > 0).
constexpr std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor < 0) ? quotient - 1 : quotient;
}

// value modulo divisor in [0, divisor) (divisor > 0).
constexpr std::int64_t FloorModulo(std::int64_t value, std::int64_t divisor) {
    return value - FloorDivide(value, divisor) * divisor;
}

// Divisible by 4 and not by 100, or by 400 (year 0 is a leap year).
constexpr bool IsLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// 28 to 31; month 1 to 12.
int DaysInMonth(std::int64_t year, int month);

struct CivilDate {
    std::int64_t year;
    int month;  // 1 to 12
    int day;    // 1 to 31
};

// Days since 1970-01-01 of a date. A month outside 1 to 12 carries into the
// year and a day outside its month counts on, so that unnormalised fields
// still give a definite day.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);

// The date of a day counted from 1970-01-01.
CivilDate CivilFromDays(std::int64_t days);

// 0 for Sunday to 6 for Saturday of a day counted from 1970-01-01 (a Thursday).
constexpr int WeekdayFromDays(std::int64_t days) { return static_cast<int>(FloorModulo(days + 4, 7)); }
