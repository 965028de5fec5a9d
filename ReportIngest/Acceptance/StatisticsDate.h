#pragma once
// Statistics are kept only when dated within the last 365 days and the next
// 24 hours (both limits inclusive).

#include <cstdint>

#include "Sharewell/Time/Instant.h"

// Seconds since 1970 UTC. False after logging the "debug" refusal line.
bool CheckStatisticsDate(double seconds, std::uint32_t computerID);
