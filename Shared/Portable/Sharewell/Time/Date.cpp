/*
 * Does date arithmetic by turning the fields into a day count from 1970, shifting it and turning
 * it back. Day numbers differ from that count only by a constant, and times of day are seconds
 * reduced to one day.
 */
#include "Sharewell/Time/Date.h"

#include "Sharewell/Time/Calendar.h"

namespace {
// Days from 0000-01-01 to 1970-01-01.
constexpr std::int64_t kDayNumberOf1970 = 719528;
}  // namespace

std::uint32_t Date::ToDayNumber() const {
    // A date before 0000-01-01 makes the sum negative, and the cast then wraps it to a large
    // number.
    return static_cast<std::uint32_t>(DaysFromCivil(year, month, day) + kDayNumberOf1970);
}

Date Date::FromDayNumber(std::uint32_t dayNumber) {
    const CivilDate civil = CivilFromDays(std::int64_t{dayNumber} - kDayNumberOf1970);
    Date date;
    date.day = static_cast<std::uint8_t>(civil.day);
    date.month = civil.month;
    date.year = static_cast<std::int32_t>(civil.year);
    return date;
}

// The month is tested first because DaysInMonth indexes its table with month - 1.
bool Date::IsValid() const { return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month); }

bool Date::IsBefore(const Date& other) const {
    // Year -1 becomes 4294967295 here and so sorts after 9999.
    const auto thisYear = static_cast<std::uint32_t>(year);
    const auto otherYear = static_cast<std::uint32_t>(other.year);
    if (thisYear != otherYear) return thisYear < otherYear;
    if (month != other.month) return month < other.month;
    return day < other.day;
}

// (day number + 6) mod 7, counted from 1970 so that it holds for any year.
int Date::GetWeekday() const { return WeekdayFromDays(DaysFromCivil(year, month, day)); }

Date Date::PlusDays(std::int64_t days) const {
    const CivilDate civil = CivilFromDays(DaysFromCivil(year, month, day) + days);
    Date date;
    date.day = static_cast<std::uint8_t>(civil.day);
    date.month = civil.month;
    date.year = static_cast<std::int32_t>(civil.year);
    return date;
}

TimeOfDay TimeOfDay::FromSeconds(std::int64_t seconds) {
    // The floored remainder is never negative: -60 gives 86340, which splits into 23:59:00.
    const std::int64_t secondOfDay = FloorModulo(seconds, 86400);
    TimeOfDay time;
    time.hour = static_cast<std::uint8_t>(secondOfDay / 3600);
    time.minute = static_cast<std::uint8_t>(secondOfDay / 60 % 60);
    time.second = static_cast<std::uint8_t>(secondOfDay % 60);
    return time;
}
