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
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Sharewell/Log/LogRateLimit.h"

class PlugInRefusalLog {
public:
    static constexpr std::size_t kReasonLimit = 256;

    static PlugInRefusalLog& Instance();

    // The least time between two lines of one reason (the HTTP server's
    // RefusalLogInterval); 0 logs every refusal. The reasons start afresh.
    void SetInterval(LogRateLimit::Clock::duration interval);

    // Whether a refusal of the reason gets its line: the number left out
    // since the reason's last line, or nothing when this one is left out too.
    std::optional<std::uint64_t> Admit(std::string_view reason);

private:
    PlugInRefusalLog() = default;

    std::mutex mutex_;
    LogRateLimit::Clock::duration interval_ = LogRateLimit::kDefaultInterval;
    std::map<std::string, std::unique_ptr<LogRateLimit>, std::less<>> reasons_;
    std::unique_ptr<LogRateLimit> others_;  // the reasons beyond the table's room
};

// " (<n> more refused for this reason since its last line)" for a count
// above 0, else "": what a refusal's line adds for those left out.
std::string RefusalsLeftOutNote(std::uint64_t leftOut);

// The reason of the exception being handled: its type (call inside a catch
// block).
std::string RefusalReasonOfCurrentException();
