#include "Sharewell/TestSupport/RecordingStatusUpdater.h"

#include <algorithm>

namespace test_support {

namespace {

constexpr const char* kLog = "log ";
constexpr const char* kStatus = "status ";

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void RecordingStatusUpdater::LogMessage(std::string_view text) { Record(kLog + std::string(text)); }
void RecordingStatusUpdater::SetStatus(std::string_view text) { Record(kStatus + std::string(text)); }
void RecordingStatusUpdater::Step() { Record("step"); }
void RecordingStatusUpdater::SetProgress(int value) { Record("progress " + std::to_string(value)); }
void RecordingStatusUpdater::SetRange(int low, int high) {
    Record("range " + std::to_string(low) + " " + std::to_string(high));
}
void RecordingStatusUpdater::SetValue(int value) { Record("value " + std::to_string(value)); }

void RecordingStatusUpdater::Record(std::string call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
}

std::vector<std::string> RecordingStatusUpdater::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

void RecordingStatusUpdater::ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

std::vector<std::string> RecordingStatusUpdater::Lines() const {
    std::vector<std::string> lines;
    for (const std::string& call : Calls()) {
        if (StartsWith(call, kLog))
            lines.push_back(call.substr(std::char_traits<char>::length(kLog)));
        else if (StartsWith(call, kStatus))
            lines.push_back(call.substr(std::char_traits<char>::length(kStatus)));
    }
    return lines;
}

bool RecordingStatusUpdater::HasLine(const std::string& line) const {
    const std::vector<std::string> lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> RecordingStatusUpdater::TextsAfter(const std::string& prefix) const {
    std::vector<std::string> texts;
    for (const std::string& call : Calls()) {
        if (StartsWith(call, prefix)) texts.push_back(call.substr(prefix.size()));
    }
    return texts;
}

std::vector<std::string> RecordingStatusUpdater::Logged() const { return TextsAfter(kLog); }
std::vector<std::string> RecordingStatusUpdater::Statuses() const { return TextsAfter(kStatus); }

}  // namespace test_support
