#pragma once
// The wall clock, the local zone's offset and the monotonic counter.

#include <cstdint>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Instant.h"

// The local time zone could not be read.
VNT_DECLARE_EXCEPTION(GetWindowsTimeZoneInfoFailed, DebuggableException);

// The current time.
Instant GetCurrentInstant();

// Seconds east of UTC of the local time zone now (daylight saving included);
// GetWindowsTimeZoneInfoFailed when the zone cannot be read.
std::int32_t GetLocalUTCOffset();

// The monotonic high-resolution clock in microseconds, for measuring
// intervals; its zero is arbitrary. TimeUtilityException when it cannot be read.
TimeInterval GetPerformanceCounterTime();
