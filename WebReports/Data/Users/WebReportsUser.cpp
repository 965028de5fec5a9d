/*
 * Fills a user record with default settings and answers questions about it from one map of text
 * values. Numbers and switches are read from that text at each call, so a changed setting counts
 * at once. The web-reports configuration supplies URLs and paths and can turn read-only users off;
 * where it cannot be read, built-in values take its place. The settings cursor is a key and not an
 * iterator, which is why it stays good in a copied record.
 */
#include "WebReports/Data/Users/WebReportsUser.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"

namespace {

// The configuration when it can be read; a record is still made without one
// (tools and tests that have no web-reports settings).
const WebReportsConfiguration* TryConfiguration() {
    // Any exception becomes a null pointer, which callers must test for.
    try {
        return &WebReportsConfiguration::Instance();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

WebReportsUser::WebReportsUser() { SetDefaultSettings(); }

WebReportsUser WebReportsUser::ForName(std::string name) {
    WebReportsUser user;
    // Set after the constructor has run, because SetDefaultSettings clears the name.
    user.name_ = std::move(name);
    return user;
}

WebReportsUser WebReportsUser::ForNameAndAdmin(std::string name, bool administrator) {
    WebReportsUser user = ForName(std::move(name));
    user.administrator_ = administrator;
    return user;
}

// The console users, the store key, the saved-report flag and the settings cursor keep their
// values.
void WebReportsUser::SetDefaultSettings() {
    name_.clear();
    administrator_ = false;
    const WebReportsConfiguration* configuration = TryConfiguration();
    const std::string stylesURL = configuration ? configuration->GetStylesURL() : "/css/vntreports/ENU/";
    settings_["DisableGraph"] = "0";
    settings_["IncludeDB"] = "0";
    settings_["HideComputers"] = "0";
    settings_["SkipHour"] = "24";
    settings_["SkipUndefined"] = "0";
    settings_["ResultsPerPage"] = "100";
    settings_["ShowPatchels"] = "0";
    settings_["GraphType"] = "pie";
    settings_["StartPage"] = "Overview";
    // Joined without a separator, so the styles URL has to end in "/": the built-in one gives
    // "/css/vntreports/ENU/layout.css".
    settings_["Stylesheet"] = stylesURL + "layout.css";
    settings_["MinimizeFilter"] = "0";
    smallChartHeight_ = 300;
    smallChartWidth_ = 300;
    largeChartHeight_ = 600;
    largeChartWidth_ = 600;
    graphsURL_ = configuration ? configuration->GetGraphsURL() : "/images/VNTReports/Graphs";
    graphsPath_ = configuration ? configuration->GetGraphsPath() : "/images/VNTReports/Graphs";
    imagesURL_ = configuration ? configuration->GetImagesURL() : "/images/vntreports/ENU/";
}

std::string WebReportsUser::GetSetting(std::string_view key) const {
    // The map's default comparison looks up by std::string only, hence the copy of the key.
    const auto found = settings_.find(std::string(key));
    return found == settings_.end() ? std::string() : found->second;
}

std::int32_t WebReportsUser::GetIntSetting(std::string_view key) const {
    // Leading digits count and the rest is dropped, so "50abc" gives 50; an absent key reads as
    // empty text and gives 0.
    return ParseLeadingInteger(ConstData(GetSetting(key)));
}

bool WebReportsUser::IsSettingOn(std::string_view key) const { return GetSetting(key) == "1"; }

bool WebReportsUser::SetSettingIfChanged(const std::string& key, const std::string& value) {
    const auto found = settings_.find(key);
    // An absent key is a change even when the new value is empty, since HasSetting answers
    // differently afterwards.
    if (found != settings_.end() && found->second == value) return false;
    settings_[key] = value;
    return true;
}

void WebReportsUser::RewindSettings() {
    settingsCursor_.reset();
    // With no settings the cursor stays unset, and HasMoreSettings is false at once.
    if (!settings_.empty()) settingsCursor_ = settings_.begin()->first;
}

bool WebReportsUser::HasMoreSettings() const {
    return settingsCursor_.has_value() && settings_.lower_bound(*settingsCursor_) != settings_.end();
}

// The cursor moves to the following key before the entry is returned. With "DisableGraph" just
// given and "GraphType" next, a key "Foo" added now is passed over, since it sorts before the
// cursor. Giving the last entry clears the cursor, so a key added after that is met only after a
// rewind.
std::pair<std::string, std::string> WebReportsUser::NextSetting() {
    if (!settingsCursor_) return {};
    auto at = settings_.lower_bound(*settingsCursor_);
    if (at == settings_.end()) {
        settingsCursor_.reset();
        return {};
    }
    std::pair<std::string, std::string> entry = *at;
    ++at;
    if (at == settings_.end())
        settingsCursor_.reset();
    else
        settingsCursor_ = at->first;
    return entry;
}

bool WebReportsUser::IsReadOnly() const {
    const WebReportsConfiguration* configuration = TryConfiguration();
    // Without a configuration the user's own setting decides alone.
    if (configuration != nullptr && !configuration->GetAllowReadOnlyUsers()) return false;
    return IsSettingOn("ReadOnlyUser");
}

std::string WebReportsUser::GetTypeText() const {
    // Tested first, so restrictions and the read-only setting do not show for an administrator.
    if (administrator_) return LocalizeText("Administrator");
    // Either a console operator or a saved user filter is enough to make the user restricted.
    const bool restricted = !consoleUsers_.empty() || !GetSavedUserFilter().empty();
    if (restricted) return LocalizeText(IsReadOnly() ? "Restricted (Read-Only)" : "Restricted");
    return LocalizeText(IsReadOnly() ? "Normal (Read-Only)" : "Normal");
}

bool WebReportsUser::IsPatchelColumnOn(int column) const {
    static const char* const keys[] = {
        "PPCategory",        "PPDownload Size", "PPSource", "PPSource ID", "PPSource Release Date",
        "PPSource Severity", "PPCVE",           "PPSANS"};
    // Keeps the index within the eight keys: column 3 is entry 0, "PPCategory", and column 10 is
    // entry 7, "PPSANS".
    if (column < 3 || column > 10) return false;
    return IsSettingOn(keys[column - 3]);
}

bool WebReportsUser::ApplyPatchelColumnChoices(const std::vector<std::string>& checkedValues) {
    std::set<std::string> unchecked;
    // Starts from every "PP" setting the record holds; those the form names are struck off below,
    // and the rest are switched off. With "PPCVE" and "PPSANS" both "1" and only "PPCVE" checked,
    // "PPSANS" becomes "0" and the result is true.
    for (const auto& [key, value] : settings_)
        if (key.starts_with("PP")) unchecked.insert(key);
    bool changed = false;
    for (const std::string& value : checkedValues) {
        // `|=` always makes the call; a short-circuiting `||` with `changed` first would stop
        // storing values after the first change.
        changed |= SetSettingIfChanged(value, "1");
        unchecked.erase(value);
    }
    for (const std::string& key : unchecked) changed |= SetSettingIfChanged(key, "0");
    return changed;
}

bool SameUserName(std::string_view a, std::string_view b) {
    // Equal sizes also keep b[i] within range in the loop.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}
