#pragma once
// The text of a setting's "effective date": the program's time text at the
// machine's current UTC offset ("Thu, 17 Dec 2026 11:05:00 +0100"). Only
// whole seconds are kept.

#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Time/Instant.h"

// False when the instant has no such text (a year outside 0 to 9999).
bool FormatEffectiveDate(Instant date, std::string& text);
// False for a text that is no time or has no time zone.
bool ParseEffectiveDate(ConstData text, Instant& date);
