#pragma once
// Readers of the time language: the program's own time texts
// ("Sun, 13 Dec 2026 10:00:00 +0000"), the RFC 1123 dates of HTTP
// ("Sun, 06 Nov 1994 08:49:37 GMT") and the same texts without a zone
// ("Sun, 13 Dec 2026 08:00:00"). The grammar is at the top of TimeParser.cpp.
//
// Failures: InvalidTime for a text that is no time (the empty text included)
// or names no such date; NoSuchTimeOfDay (an InvalidTime) for a time of day
// past 23:59:59; NoTimeZone (an InvalidTime) where a zone is required.

#include <cstdint>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Time/Date.h"
#include "Sharewell/Time/TimeErrors.h"
#include "Sharewell/Time/ZonedTime.h"

// A time with a zone: the fields as written, at the offset of its zone.
ZonedTime ParseZonedTime(ConstData text);

// A time with or without a zone, shown at the given offset: a time with a zone
// is converted to the offset, a time without one is taken at it.
ZonedTime ParseTimeAtOffset(ConstData text, std::int32_t offset);

// "hh:mm:ss", as FormatTimeOfDay writes it.
TimeOfDay ParseTimeOfDay(ConstData text);
