#pragma once
// One "performance" log line: label, ": ", count, " ", unit, " in ",
// milliseconds, " ms" and, when the milliseconds are not 0, ": ", the rate
// per second, " ", unit and "/sec". A count of 0 writes nothing.

#include <cstdint>
#include <string>

#include "Sharewell/Time/Instant.h"

struct PerformanceCount {
    std::string Label;
    std::uint32_t Count = 0;
    TimeInterval Elapsed;
    std::string Unit;

    std::string Text() const;
};

void LogPerformanceLine(const PerformanceCount& count);
