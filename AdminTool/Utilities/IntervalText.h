#pragma once
// Time intervals as the tool shows them to operators: in words ("1 minute,
// 30 seconds") and as a clock ("1 day, 01:00:00", "00:00:01.500").

#include <string>

#include "Sharewell/Time/Instant.h"

// Weeks down to microseconds, each unit present given as its count and name
// (singular for 1), joined by ", "; empty for zero and negative intervals.
std::string FormatIntervalInWords(TimeInterval interval);

// "-" for a negative interval; the whole days ("1 day", "3 days"), alone
// when nothing else remains, else followed by ", "; then "hh:mm:ss", and
// when a part of a second remains "." with the milliseconds as three digits
// and, when microseconds remain, three more. At most 33 characters.
std::string FormatIntervalClock(TimeInterval interval);
