/*
 * Logs the entry and exit of nested scopes with the elapsed time. A per-thread counter gives each
 * scope its depth and also counts while the log is off, so scopes opened before logging starts
 * still indent later ones.
 */
#include "Sharewell/Log/PerformanceScope.h"

#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogStream.h"

namespace {

const char* const performanceLog = "performance";

// Scopes currently open on this thread.
thread_local unsigned openScopes = 0;

}  // namespace

PerformanceScope::PerformanceScope(std::string_view name)
    : start_(std::chrono::steady_clock::now()), depth_(openScopes++) {
    LogStream line(performanceLog);
    if (line.IsDisabled()) return;
    logged_ = true;
    name_.assign(name);
    line << std::string(2 * depth_, ' ') << "Entering " << name_;
}

PerformanceScope::~PerformanceScope() {
    // Scopes of a thread close in reverse order, so this scope's depth equals the number still
    // open.
    openScopes = depth_;
    // A scope whose entry was not logged writes no exit either, even if the log was enabled
    // meanwhile.
    if (!logged_) return;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    try {
        LogStream line(performanceLog);
        line << std::string(2 * depth_, ' ') << "Exiting " << name_ << " (" << elapsed.count() << " ms)";
    } catch (...) {
        // Timing a scope never disturbs the code it wraps.
    }
}
