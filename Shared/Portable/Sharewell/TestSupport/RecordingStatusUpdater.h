#pragma once
// A status updater for tests: records every call, in order and from any
// thread, and answers the abort question with a flag the test sets.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Sharewell/Log/StatusUpdater.h"

namespace test_support {

class RecordingStatusUpdater : public StatusUpdater {
public:
    void LogMessage(std::string_view text) override;
    void SetStatus(std::string_view text) override;
    void Step() override;
    void SetProgress(int value) override;
    void SetRange(int low, int high) override;
    void SetValue(int value) override;
    bool IsAbortRequested() override { return abort_; }

    void RequestAbort() { abort_ = true; }
    void ClearAbort() { abort_ = false; }

    // Every call as a short text: "log <text>", "status <text>", "step",
    // "progress <n>", "range <low> <high>", "value <n>".
    std::vector<std::string> Calls() const;
    void ClearCalls();
    // The texts of LogMessage and SetStatus, in order: what a log shows.
    std::vector<std::string> Lines() const;
    bool HasLine(const std::string& line) const;
    // The texts of LogMessage alone, and of SetStatus alone.
    std::vector<std::string> Logged() const;
    std::vector<std::string> Statuses() const;

private:
    void Record(std::string call);
    std::vector<std::string> TextsAfter(const std::string& prefix) const;

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::atomic<bool> abort_{false};
};

}  // namespace test_support
