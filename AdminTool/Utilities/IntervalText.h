#pragma once
// Time intervals in words, as the tool shows them to operators ("1 minute,
// 30 seconds"); the clock form is FormatTimeInterval
// (Sharewell/Time/TimeIntervalText.h).

#include <string>

#include "Sharewell/Time/Instant.h"

// Weeks down to microseconds, each unit present given as its count and name
// (singular for 1), joined by ", "; empty for zero and negative intervals.
std::string FormatIntervalInWords(TimeInterval interval);
