/*
 * Fills an activity's text in two phases: first the three fixed names, one table entry after the
 * other, then the option placeholders, in rounds that search again from the front of the text. An
 * option's value can therefore bring in further option placeholders, while a fixed name inside an
 * option's value stays as typed.
 */
#include "WebReports/Pages/ActivityRuns/ActivityPlaceholders.h"

#include <string_view>

#include "WebReports/Base/BackgroundProcesses/BackgroundProcess.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"
#include "WebReports/Pages/ActivityRuns/ActivityNames.h"

namespace {

// An option whose value holds an option placeholder (its own, or one that
// leads back to it) would be expanded without end: the option placeholders
// are expanded this many times at most, and the text kept below a size.
constexpr int kMostOptionExpansions = 64;
// Tested before a round begins, so the round that crosses it is still completed and its text
// returned.
constexpr std::size_t kLargestExpandedText = 1024 * 1024;

// Every occurrence, left to right, without looking again at what was put in.
std::string ReplaceAll(const std::string& text, std::string_view from, std::string_view to) {
    // An empty search text would be found at the same position again and again, and the loop below
    // would not end.
    if (from.empty()) return text;
    std::string result;
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, start)) {
        result.append(text, start, found - start);
        result.append(to);
        start = found + from.size();
    }
    result.append(text, start, std::string::npos);
    return result;
}

}  // namespace

std::string ExpandActivityPlaceholders(const std::string& text, WebReportsDataContext& context,
                                       const WebReportsUser& user, const ScheduledActivity& activity,
                                       const std::string& reportFile, PlaceholderValues values) {
    const auto value = [values](std::string given) {
        return values == PlaceholderValues::QuoteSafe ? QuoteSafeArgument(given) : given;
    };
    // In byte order of their names.
    const std::pair<std::string_view, std::string> placeholders[] = {
        {"<activitycreator>", value(activity.GetUsername())},
        {"<activityname>", text.find("<activityname>") == std::string::npos
                               ? std::string()
                               : value(GetActivityName(context, user, activity))},
        {"<reportfile>", "\"" + value(reportFile) + "\""},
    };
    std::string result = text;
    for (const auto& [name, replacement] : placeholders) {
        if (replacement.empty()) {
            result = ReplaceAll(result, name, "");
        } else if (replacement.front() == '"') {
            // The quoted forms go first because the replacement brings its own quotes: replacing
            // the bare name first would leave the quotes already typed around it as a second pair.
            result = ReplaceAll(result, "\"" + std::string(name) + "\"", replacement);
            result = ReplaceAll(result, "'" + std::string(name) + "'", replacement);
            result = ReplaceAll(result, name, replacement);
        } else {
            result = ReplaceAll(result, name, replacement);
        }
    }
    constexpr std::string_view kOptionStart = "<activityoption-";
    for (int round = 0; round < kMostOptionExpansions && result.size() <= kLargestExpandedText; ++round) {
        const std::size_t start = result.find(kOptionStart);
        if (start == std::string::npos) break;
        const std::size_t end = result.find('>', start + kOptionStart.size());
        if (end == std::string::npos) break;
        const std::string placeholder = result.substr(start, end + 1 - start);
        // Drops the 16 characters of the start and the closing bracket: a placeholder of 23
        // characters for the option Region leaves the 6 characters from position 16.
        const std::string option =
            placeholder.substr(kOptionStart.size(), placeholder.size() - kOptionStart.size() - 1);
        // Fills every copy of this placeholder at once, so an option named several times in the
        // text costs one round.
        result = ReplaceAll(result, placeholder, value(activity.GetOption(option)));
    }
    return result;
}
