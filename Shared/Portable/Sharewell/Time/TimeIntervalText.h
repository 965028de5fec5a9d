#pragma once
// The interval language: the text of a TimeInterval as the program writes it
// for people and in settings.
//
//   FormatTimeInterval: "-" for a negative interval; when at least one whole
//   day, the days and " day" (exactly one) or " days", ending there when
//   nothing remains, else followed by ", "; then hh:mm:ss; then, when a part
//   of a second remains, "." and three digits of milliseconds and, when
//   microseconds remain, three more digits. At most 32 characters.
//     one day "1 day", 25 hours "1 day, 01:00:00", 15 minutes "00:15:00",
//     1.5 s "00:00:01.500", 1,000,001 us "00:00:01.000001", -90 s "-00:01:30"
//
//   FormatTimeIntervalWithTimeOfDay: the same, except that whole days are
//   always followed by ", hh:mm:ss" ("1 day, 00:00:00"); the form that some
//   settings writers use.
//
// ParseTimeInterval reads both forms back as the same interval; its grammar
// is at the top of TimeIntervalParser.cpp. It raises InvalidTimeInterval for
// any other text.

#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/TimeErrors.h"

std::string FormatTimeInterval(TimeInterval interval);

TimeInterval ParseTimeInterval(ConstData text);
