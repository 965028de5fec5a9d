#pragma once
// A named, timed scope. When the log "performance" is enabled it writes
// "Entering <name>" on construction and "Exiting <name> (<ms> ms)" on
// destruction, both indented two spaces per enclosing scope of the same
// thread. It changes nothing else.

#include <chrono>
#include <string>
#include <string_view>

class PerformanceScope {
public:
    explicit PerformanceScope(std::string_view name);
    PerformanceScope(const PerformanceScope&) = delete;
    PerformanceScope& operator=(const PerformanceScope&) = delete;
    ~PerformanceScope();

private:
    std::chrono::steady_clock::time_point start_;
    unsigned depth_;
    bool logged_ = false;
    std::string name_;  // kept only when the entry was logged
};
