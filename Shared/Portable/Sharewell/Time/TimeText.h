#pragma once
// The program's time texts, as in "Sun, 13 Dec 2026 10:00:00 +0000":
//   FormatDate       "Sun, 13 Dec 2026"  (weekday, ", ", dd, month, yyyy)
//   FormatTimeOfDay  "10:00:00"
//   FormatUTCOffset  "+0000" / "-0130"   (sign, hhmm)
//   FormatZonedTime  date, time of day and offset joined by single blanks;
//                    at most 31 characters.
// ParseZonedTime (TimeParser.h) reads these texts back.
//
// The writers into an output range write the whole text and advance the
// range's begin past it, or raise DataOverflow and write nothing. Years outside
// 0 to 9999 and offsets of 100 hours or more have no text in these forms
// (DataOverflow); a date or time of day that is not valid raises InvalidTime.

#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Time/Date.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/ZonedTime.h"

// The longest FormatZonedTime text.
constexpr std::size_t kMaximumZonedTimeTextLength = 31;

// "Sun" to "Sat" for 0 to 6; the empty text for any other number.
const char* DayOfWeekName(int day);
// "Jan" to "Dec" for 1 to 12; the empty text for any other number.
const char* MonthName(int month);
void AppendMonthName(std::string& text, int month);

std::string FormatTimeOfDay(const TimeOfDay& time);
void FormatTimeOfDay(MutableData& output, const TimeOfDay& time);

// Seconds east of UTC as a sign and hhmm; seconds beyond whole minutes dropped.
std::string FormatUTCOffset(std::int32_t offset);
void FormatUTCOffset(MutableData& output, std::int32_t offset);

std::string FormatDate(const Date& date);
std::string FormatDate(const ZonedTime& time);
void FormatDate(MutableData& output, const Date& date);

std::string FormatZonedTime(const ZonedTime& time);
void FormatZonedTime(MutableData& output, const ZonedTime& time);

// The text of an instant at an offset (FromInstant, then FormatZonedTime).
std::string FormatInstant(Instant instant, std::int32_t offset);
