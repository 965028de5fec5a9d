#pragma once
// The parts of HTTPDate that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Time/HTTPDate.h"

bool FormatTimeText(Instant instant, MutableData buffer, bool withWeekday);

// The current time.
bool FormatCurrentTimeText(MutableData buffer, bool withWeekday);
