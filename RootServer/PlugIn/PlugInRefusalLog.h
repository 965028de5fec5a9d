#pragma once
// The plug-ins' lines of refused requests, bounded as the HTTP layer bounds
// its own (RefusalLog): a line per reason goes out at most once per
// interval, and the next line of that reason counts the refusals left out
// since the last one. A flood of refused requests so costs a line per reason
// and interval, however many requests and however long their URLs.
//
// A reason is a text of the code (a refusal's fixed text, an exception's
// type). The table holds at most kReasonLimit reasons; refusals of further
// reasons share one limit, so that no text can grow it without bound. Safe
// from any thread; one table for the process.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Sharewell/Log/ReasonRateLimits.h"

class PlugInRefusalLog {
public:
    static constexpr std::size_t kReasonLimit = ReasonRateLimits::kReasonLimit;

    static PlugInRefusalLog& Instance();

    // The least time between two lines of one reason (the HTTP server's
    // RefusalLogInterval); 0 logs every refusal. The reasons start afresh.
    void SetInterval(LogRateLimit::Clock::duration interval) { reasons_.SetInterval(interval); }

    // Whether a refusal of the reason gets its line: the number left out
    // since the reason's last line, or nothing when this one is left out too.
    std::optional<std::uint64_t> Admit(std::string_view reason) { return reasons_.Admit(reason); }

private:
    PlugInRefusalLog() = default;

    ReasonRateLimits reasons_;
};

// The reason of the exception being handled: its type (call inside a catch
// block).
std::string RefusalReasonOfCurrentException();
