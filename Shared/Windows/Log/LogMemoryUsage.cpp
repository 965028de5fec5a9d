#include "Windows/Log/LogMemoryUsage.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>

#include "Sharewell/Log/LogStream.h"
#include "Windows/System/MemoryStatistics.h"

namespace {

struct RunningPeaks {
    std::mutex mutex;
    std::uint64_t residentBytes = 0;
    std::uint64_t privateBytes = 0;
    std::uint64_t virtualBytes = 0;
};

RunningPeaks& Peaks() {
    static RunningPeaks peaks;
    return peaks;
}

std::uint64_t KB(std::uint64_t bytes) { return bytes / 1024; }

}  // namespace

void LogMemoryUsage() {
    LogStream line("memory");
    if (line.IsDisabled()) return;
    std::optional<ProcessMemoryFigures> now = GetProcessMemoryFigures();
    if (!now) return;
    std::uint64_t residentPeak, privatePeak, virtualPeak;
    {
        RunningPeaks& peaks = Peaks();
        std::lock_guard<std::mutex> lock(peaks.mutex);
        peaks.residentBytes = std::max({peaks.residentBytes, now->residentBytes, now->peakResidentBytes});
        peaks.privateBytes = std::max(peaks.privateBytes, now->privateDataBytes);
        peaks.virtualBytes = std::max({peaks.virtualBytes, now->virtualBytes, now->peakVirtualBytes});
        residentPeak = peaks.residentBytes;
        privatePeak = peaks.privateBytes;
        virtualPeak = peaks.virtualBytes;
    }
    line << "Memory usage: resident " << KB(now->residentBytes) << " KB (peak " << KB(residentPeak) << " KB), private "
         << KB(now->privateDataBytes) << " KB (peak " << KB(privatePeak) << " KB), virtual " << KB(now->virtualBytes)
         << " KB (peak " << KB(virtualPeak) << " KB)";
}
