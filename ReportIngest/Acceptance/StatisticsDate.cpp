#include "ReportIngest/Acceptance/StatisticsDate.h"

#include <cmath>

#include "ReportIngest/Acceptance/StatisticsDateInternal.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"

namespace {

constexpr std::int64_t kFutureLimit = 86400LL * 1000000;        // 24 hours
constexpr std::int64_t kPastLimit = 365LL * 86400LL * 1000000;  // 365 days
// Beyond this a time in microseconds does not fit 64 bits; it is far out of
// range either way.
constexpr double kLargestMicroseconds = 9.0e18;

void LogRefusal(std::uint32_t computerID, std::int64_t microseconds, const char* reason) {
    LogStream line("debug");
    if (line.IsDisabled()) return;
    std::string when;
    try {
        when = FormatInstant(Instant(microseconds), GetLocalUTCOffset());
    } catch (const std::exception&) {
        // Years beyond what the time text can show.
        when = std::to_string(microseconds / 1000000) + " seconds since 1970";
    }
    line << "Discarding statistics from computer " << computerID << " dated " << when << " (" << reason << ").";
}

}  // namespace

bool CheckStatisticsDateAt(double seconds, std::uint32_t computerID, Instant now) {
    const double scaled = seconds * 1000000.0;
    // A value outside the 64-bit range (or not a number) cannot be converted;
    // it is refused as too far out.
    if (!(scaled < kLargestMicroseconds)) {
        LogRefusal(computerID, static_cast<std::int64_t>(std::isnan(scaled) ? 0 : kLargestMicroseconds),
                   std::isnan(scaled) ? "too far in the past" : "too far in the future");
        return false;
    }
    if (!(scaled > -kLargestMicroseconds)) {
        LogRefusal(computerID, static_cast<std::int64_t>(-kLargestMicroseconds), "too far in the past");
        return false;
    }
    const std::int64_t t = static_cast<std::int64_t>(scaled);
    if (t > now.GetMicroseconds() + kFutureLimit) {
        LogRefusal(computerID, t, "too far in the future");
        return false;
    }
    if (t < now.GetMicroseconds() - kPastLimit) {
        LogRefusal(computerID, t, "too far in the past");
        return false;
    }
    return true;
}

bool CheckStatisticsDate(double seconds, std::uint32_t computerID) {
    return CheckStatisticsDateAt(seconds, computerID, GetCurrentInstant());
}
