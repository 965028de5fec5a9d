#pragma once
// The parts of TimeIntervalText that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Time/TimeIntervalText.h"

std::string FormatTimeIntervalWithTimeOfDay(TimeInterval interval);
