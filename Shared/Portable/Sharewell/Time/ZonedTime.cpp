/*
 * Converts between broken-down local times and instants by way of one number, the seconds since
 * 1970 of the local fields. LocalSeconds makes that number and SetLocalSeconds spreads it over the
 * fields again, so moving a time is plain addition and carries across minutes, days and years
 * follow by themselves. The offset takes part only where a local time meets an instant or another
 * offset.
 */
#include "Sharewell/Time/ZonedTime.h"

#include "Sharewell/Time/Calendar.h"
#include "Sharewell/Time/TimeUnits.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// A signed factor keeps the product in FromZonedTime signed, as times before 1970 need.
constexpr auto kSignedMicrosecondsPerSecond = static_cast<std::int64_t>(time_units::kMicrosecondsPerSecond);

// Seconds since 1970-01-01 00:00:00 of the fields, the offset left out.
std::int64_t LocalSeconds(const ZonedTime& time) {
    // The 64-bit factors widen the int fields before they are multiplied.
    return DaysFromCivil(time.year, time.month, time.day) * kSecondsPerDay + time.hour * std::int64_t{3600} +
           time.minute * std::int64_t{60} + time.second;
}

void SetLocalSeconds(ZonedTime& time, std::int64_t seconds) {
    // Rounding down keeps the second of the day from 0 to 86399 before 1970 too: -1 gives day -1
    // and second 86399, which is 1969-12-31 23:59:59.
    const std::int64_t days = FloorDivide(seconds, kSecondsPerDay);
    const std::int64_t secondOfDay = seconds - days * kSecondsPerDay;
    const CivilDate date = CivilFromDays(days);
    time.year = static_cast<std::int32_t>(date.year);
    time.month = date.month;
    time.day = date.day;
    time.hour = static_cast<int>(secondOfDay / 3600);
    time.minute = static_cast<int>(secondOfDay / 60 % 60);
    time.second = static_cast<int>(secondOfDay % 60);
}

}  // namespace

Instant Instant::FromZonedTime(const ZonedTime& time) {
    // Offsets count east of UTC, so 09:30 at 3600 is 08:30 UTC.
    return Instant((LocalSeconds(time) - time.offset) * kSignedMicrosecondsPerSecond);
}

ZonedTime ZonedTime::FromInstant(Instant instant, std::int32_t offset) {
    ZonedTime time;
    time.offset = offset;
    SetLocalSeconds(time, instant.GetSeconds() + offset);
    return time;
}

ZonedTime ZonedTime::FromDateAndTime(const Date& date, const TimeOfDay& timeOfDay, std::int32_t offset) {
    ZonedTime time;
    time.SetDate(date);
    time.SetTimeOfDay(timeOfDay);
    time.offset = offset;
    return time;
}

Date ZonedTime::GetDate() const {
    Date date;
    date.day = static_cast<std::uint8_t>(day);
    date.month = month;
    date.year = year;
    return date;
}

void ZonedTime::SetDate(const Date& date) {
    day = date.day;
    month = date.month;
    year = date.year;
}

TimeOfDay ZonedTime::GetTimeOfDay() const {
    TimeOfDay time;
    time.hour = static_cast<std::uint8_t>(hour);
    time.minute = static_cast<std::uint8_t>(minute);
    time.second = static_cast<std::uint8_t>(second);
    return time;
}

void ZonedTime::SetTimeOfDay(const TimeOfDay& time) {
    hour = time.hour;
    minute = time.minute;
    second = time.second;
}

bool ZonedTime::IsValid() const {
    // The month is checked first, so DaysInMonth is called only with 1 to 12. The offset is not
    // checked.
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 &&
           minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

int ZonedTime::GetWeekday() const { return WeekdayFromDays(DaysFromCivil(year, month, day)); }

void ZonedTime::AddSeconds(std::int64_t seconds) { SetLocalSeconds(*this, LocalSeconds(*this) + seconds); }

ZonedTime ZonedTime::PlusSeconds(std::int64_t seconds) const {
    ZonedTime moved = *this;
    moved.AddSeconds(seconds);
    return moved;
}

void ZonedTime::ConvertToOffset(std::int32_t newOffset) {
    // The move needs the old offset, so it comes before the assignment. From 3600 to 0 it is -3600
    // seconds: 09:30 becomes 08:30. The difference is taken in 64 bits, where two 32-bit offsets
    // cannot overflow it.
    AddSeconds(std::int64_t{newOffset} - offset);
    offset = newOffset;
}

bool ZonedTime::Equals(const ZonedTime& other) const {
    return Instant::FromZonedTime(*this) == Instant::FromZonedTime(other);
}

bool ZonedTime::IsBefore(const ZonedTime& other) const {
    return Instant::FromZonedTime(*this) < Instant::FromZonedTime(other);
}

// 10:00 at offset 3600 and 09:00 at offset 0 are one instant, yet this gives 3600 for them on the
// same date.
std::int64_t ZonedTime::SecondsSince(const ZonedTime& other) const { return LocalSeconds(*this) - LocalSeconds(other); }
