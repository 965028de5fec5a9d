/*
 * Holds the parts of a scheduled activity that need more than a plain accessor: expiry and the
 * next attempt, typed reading of the option map, the archive folder and the display texts. Options
 * are kept as text, and the typed getters interpret it at each call, so a missing key and an odd
 * value both have a defined result.
 */
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"

#include <algorithm>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Files/RelativeLocation.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Text/DateTimeTexts.h"

std::string FormatActivityActions(const ScheduledActivity& activity) { return activity.GetOptionsText(); }

std::vector<std::int32_t> ParseActivityIDList(std::string_view text) {
    std::vector<std::int32_t> numbers;
    std::size_t start = 0;
    // Each number is closed by its dash. For "3-17-" the first dash gives "3" and moves the start
    // to 2, the next gives "17", and then no dash is left. An empty piece still adds an entry,
    // with the value 0.
    for (std::size_t dash = text.find('-'); dash != std::string_view::npos; dash = text.find('-', start)) {
        numbers.push_back(ParseLeadingInteger(ConstData(text.substr(start, dash - start))));
        start = dash + 1;
    }
    return numbers;
}

ScheduledActivity::ScheduledActivity(std::string creator, std::int32_t type, std::string typeParameters,
                                     std::int32_t startTime, std::int32_t endTime, bool disabled)
    : username_(std::move(creator)),
      startTime_(startTime),
      endTime_(endTime),
      nextAttempt_(startTime),
      type_(type),
      typeParameters_(std::move(typeParameters)),
      disabled_(disabled) {
    // Runs after the initializers because IsExpired reads the end time set there.
    if (IsExpired()) nextAttempt_ = 0;
}

void ScheduledActivity::SetScheduleInterval(std::int32_t seconds) {
    scheduleInterval_ = seconds;
    // An interval and running on change exclude each other here, so whoever wants both must call
    // SetRunOnChange afterwards. Zero or a negative interval leaves the option alone.
    if (seconds > 0) SetRunOnChange(false);
}

// An end time of 0 means no end. The end second itself still counts as running: with 100, the
// activity is expired from 101 on.
bool ScheduledActivity::IsExpired() const { return endTime_ > 0 && endTime_ < CurrentTimeInSeconds(); }

void ScheduledActivity::ResetNextAttempt() {
    // The end time plays no part, so an expired activity gets a new attempt time as well.
    nextAttempt_ = static_cast<std::int32_t>(std::max<std::int64_t>(startTime_, CurrentTimeInSeconds()));
}

std::string ScheduledActivity::GetOption(std::string_view key) const {
    // Looks the key up without creating it, so reading never adds an empty option to the map.
    const auto found = options_.find(std::string(key));
    return found == options_.end() ? std::string() : found->second;
}

bool ScheduledActivity::GetBoolOption(std::string_view key) const {
    const auto found = options_.find(std::string(key));
    // Any text but "0" counts as true, even an empty one or "false".
    return found != options_.end() && found->second != "0";
}

std::int32_t ScheduledActivity::GetIntOption(std::string_view key) const {
    return ParseLeadingInteger(ConstData(GetOption(key)));
}

bool ScheduledActivity::SetOptionIfDifferent(const std::string& key, const std::string& value) {
    // An absent option reads as "", so storing "" under a new key changes nothing and returns
    // false.
    if (GetOption(key) == value) return false;
    SetOption(key, value);
    return true;
}

FileLocation ScheduledActivity::GetArchiveFolderLocation(const FileLocation& archiveRoot) const {
    return ResolveRelativeLocation(archiveRoot, GetArchiveFolder().c_str());
}

FileLocation ScheduledActivity::GetArchiveFolderLocation() const {
    return GetArchiveFolderLocation(WebReportsConfiguration::Instance().GetArchivePath());
}

std::int32_t ScheduledActivity::GetRunWhenRelevance() const {
    const std::string mode = GetOption("RunWhenRelevance");
    if (mode == "change") return 1;
    if (mode == "changetrue") return 2;
    return 0;
}

void ScheduledActivity::SetRunWhenRelevance(std::int32_t mode) {
    static const char* const names[] = {"true", "change", "changetrue"};
    // The mode is the index into the names, and GetRunWhenRelevance maps them back to the same
    // numbers.
    if (mode >= 0 && mode <= 2)
        SetOption("RunWhenRelevance", names[mode]);
    else
        RemoveOption("RunWhenRelevance");
}

const char* ScheduledActivity::GetTypeName() const {
    static const char* const names[] = {"Action", "Stored Report", "Alert", "Overview"};
    return type_ >= 0 && type_ <= 3 ? names[type_] : "";
}

std::string ScheduledActivity::GetOptionsText() const {
    std::string text;
    const std::pair<bool, const char*> flags[] = {{email_, "Email"}, {archive_, "Archive"}, {custom_, "Custom"}};
    for (const auto& [set, name] : flags) {
        if (!set) continue;
        // The separator goes in only once some text is there, so e-mail and custom without archive
        // give "Email / Custom".
        if (!text.empty()) text += " / ";
        text += name;
    }
    return text;
}
