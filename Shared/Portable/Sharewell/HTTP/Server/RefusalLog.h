#pragma once
// Refused requests in the status log. Each refusal names its reason and the
// client; a line per reason goes out at most once per interval, and the next
// line of that reason counts the refusals left out since the last one. A flood
// of refusals so costs a line per reason and interval, and an administrator
// still sees what was refused, from where and how often.
//
// Reasons are fixed texts of the code ("too many header lines"), never text a
// client sent, so the table of reasons stays small. Safe from any thread.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "Sharewell/Log/ReasonRateLimits.h"

class StatusUpdater;

class RefusalLog {
public:
    using Clock = LogRateLimit::Clock;
    static constexpr auto kDefaultInterval = std::chrono::seconds(60);

    explicit RefusalLog(StatusUpdater& status) : status_(status) {}
    RefusalLog(const RefusalLog&) = delete;
    RefusalLog& operator=(const RefusalLog&) = delete;

    // The least time between two lines of one reason; 0 logs every refusal.
    void SetInterval(Clock::duration interval);

    // Logs (or counts) one refusal:
    //   "HTTPServer: refused <address>: <reason>"
    // followed, when lines of the reason were left out, by
    //   " (<n> more refused for this reason since its last line)".
    void Refused(std::string_view reason, std::uint32_t clientAddress);

    // The line Refused logs for a reason and client when none was left out.
    static std::string LineFor(std::string_view reason, std::uint32_t clientAddress);

private:
    StatusUpdater& status_;
    ReasonRateLimits reasons_;
};

// The dotted form of an IPv4 address held most significant byte first.
std::string DottedIPv4Address(std::uint32_t address);
