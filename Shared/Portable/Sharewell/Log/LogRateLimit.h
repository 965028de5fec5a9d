#pragma once
// Keeps a line that a failure can repeat (once per request, once per file of a
// pass) from filling the log: at most one line per interval gets through, and
// the next line that does says how many were held back since the last one.
// One limit per kind of line, usually a function-local static beside it.
//
//     static LogRateLimit limit;
//     if (const auto heldBack = limit.Admit()) LogStream("critical") << text << HeldBackNote(*heldBack);

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

class LogRateLimit {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kDefaultInterval = std::chrono::minutes(1);

    explicit LogRateLimit(Clock::duration interval = kDefaultInterval) : interval_(interval) {}
    LogRateLimit(const LogRateLimit&) = delete;
    LogRateLimit& operator=(const LogRateLimit&) = delete;

    // Whether a line may be written now: the number of lines held back since
    // the last one let through, or nothing when this one is held back too.
    std::optional<std::uint64_t> Admit() { return Admit(Clock::now()); }
    std::optional<std::uint64_t> Admit(Clock::time_point now);

    // Lets the next line of every limit of the process through, as at its
    // start, and forgets what was held back. A test that checks a line is
    // logged (LogCapture does it) so sees it whatever an earlier test, or an
    // earlier repetition of the same one, logged within the interval.
    static void StartAllAfresh();

private:
    const Clock::duration interval_;
    std::mutex mutex_;
    std::optional<Clock::time_point> lastAdmitted_;
    std::uint64_t heldBack_ = 0;
    std::uint64_t generation_ = 0;  // of StartAllAfresh, when this limit last admitted a line
};

// " (N similar lines held back)" for a count above 0, else "".
std::string HeldBackNote(std::uint64_t heldBack);
