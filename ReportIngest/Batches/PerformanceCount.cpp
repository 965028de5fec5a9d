/*
 * Formats a count with its elapsed time and rate, and logs it unless the count is 0.
 */
#include "ReportIngest/Batches/PerformanceCount.h"

#include "Sharewell/Log/LogStream.h"

std::string PerformanceCount::Text() const {
    const std::int64_t milliseconds = Elapsed.GetMilliseconds();
    std::string text =
        Label + ": " + std::to_string(Count) + " " + Unit + " in " + std::to_string(milliseconds) + " ms";
    if (milliseconds != 0) {
        // Widened to 64 bits before multiplying, since 32 bits would overflow from a count of
        // 4294968. The division drops the fraction: 2000 in 3000 ms gives 666.
        const auto rate = static_cast<std::uint32_t>(static_cast<std::uint64_t>(Count) * 1000u /
                                                     static_cast<std::uint64_t>(milliseconds));
        text += ": " + std::to_string(rate) + " " + Unit + "/sec";
    }
    return text;
}

void LogPerformanceLine(const PerformanceCount& count) {
    if (count.Count == 0) return;
    LogStream line("performance");
    if (!line.IsDisabled()) line << count.Text();
}
