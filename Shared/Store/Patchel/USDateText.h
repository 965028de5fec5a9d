#pragma once
// Reading a date written the way United States English writes dates:
// "6/10/2008", "6-10-08", "2008-06-10", "June 10, 2008", "10 Jun 2008",
// "Tuesday, June 10, 2008", each optionally followed by a time of day (which
// is dropped). Two-digit years 00 to 29 are 2000 to 2029, 30 to 99 are 1930
// to 1999.

#include <optional>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Time/Date.h"

// The date, or nothing for the empty text and for a text that is no date.
std::optional<Date> ParseUSDateText(ConstData text);
inline std::optional<Date> ParseSourceReleaseDate(ConstData text) { return ParseUSDateText(text); }
