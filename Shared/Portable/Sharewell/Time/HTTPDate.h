#pragma once
// Time texts of the reply headers, in UTC:
//   with the weekday:    "Sun, 06 Nov 1994 08:49:37 GMT" (the RFC 1123 date)
//   without the weekday: "06 Nov 1994 08:49:37 +0000"
// Each writes the text and a terminating NUL into the caller's buffer and
// gives true; false, with the buffer untouched, when it is too small or the
// year does not have four digits.

#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Time/Instant.h"

// The Date line's text: the current time, normally with the weekday.
bool FormatHTTPDate(MutableData buffer, bool withWeekday);

// The RFC 1123 date of an instant, "Sun, 06 Nov 1994 08:49:37 GMT";
// DataOverflow for years outside 0 to 9999.
std::string FormatHTTPDate(Instant instant);
