#pragma once
// The parts of Clock that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Time/Clock.h"

// The low 32 bits of the high-resolution counter (nanoseconds of the
// monotonic clock). TimeUtilityException when it cannot be read.
std::uint32_t ReadPerformanceCounter();
