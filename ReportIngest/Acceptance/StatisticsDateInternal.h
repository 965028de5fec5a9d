#pragma once
// The parts of StatisticsDate that only its own file and its tests use; not for
// other production code.

#include "ReportIngest/Acceptance/StatisticsDate.h"

// The same against a given current time.
bool CheckStatisticsDateAt(double seconds, std::uint32_t computerID, Instant now);
