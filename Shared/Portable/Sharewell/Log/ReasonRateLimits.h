#pragma once
// One LogRateLimit per reason of a kind of line (a refused request's reason):
// a line of each reason goes out at most once per interval, and the next line
// of that reason counts those left out since its last one. The table holds at
// most kReasonLimit reasons; further reasons share one limit, so that no
// stream of texts grows it without bound. Safe from any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Sharewell/Log/LogRateLimit.h"

class ReasonRateLimits {
public:
    static constexpr std::size_t kReasonLimit = 256;

    ReasonRateLimits() = default;
    ReasonRateLimits(const ReasonRateLimits&) = delete;
    ReasonRateLimits& operator=(const ReasonRateLimits&) = delete;

    // The least time between two lines of one reason; 0 logs every line. The
    // reasons start afresh.
    void SetInterval(LogRateLimit::Clock::duration interval);

    // Whether a line of the reason may go out: the number left out since the
    // reason's last line, or nothing when this one is left out too.
    std::optional<std::uint64_t> Admit(std::string_view reason);

private:
    std::mutex mutex_;
    LogRateLimit::Clock::duration interval_ = LogRateLimit::kDefaultInterval;
    std::map<std::string, std::unique_ptr<LogRateLimit>, std::less<>> reasons_;
    std::unique_ptr<LogRateLimit> others_;  // the reasons beyond the table's room
};

// " (<n> more refused for this reason since its last line)" for a count
// above 0, else "": what a refused request's line adds for those left out.
std::string RefusalsLeftOutNote(std::uint64_t leftOut);
