#pragma once
// The record of one web-reports user for one request, list row or scheduled
// run: name, administrator flag, the user's settings (defaults put in by every
// constructor, stored rows laid over them), the console operators that
// restrict what the user sees, and per-user copies of chart settings.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class WebReportsUser {
public:
    // Default settings, empty name, not an administrator.
    WebReportsUser();
    static WebReportsUser ForName(std::string name);
    static WebReportsUser ForNameAndAdmin(std::string name, bool administrator);

    // Puts back the eleven default settings (other keys stay), the chart sizes
    // and the configuration copies; the name becomes empty and the flag off.
    void SetDefaultSettings();

    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    bool IsAdmin() const { return administrator_; }
    void SetAdmin(bool administrator) { administrator_ = administrator; }

    // The request acts for the user through a saved-report code (a mailed
    // link), not through the browser's own login: the browser may hold the
    // session of another user, so what runs in the page is not the user's.
    bool IsLoginBySavedReportCode() const { return loginBySavedReportCode_; }
    void SetLoginBySavedReportCode(bool byCode) { loginBySavedReportCode_ = byCode; }

    // The key of the user's cached visible data: the login's session token.
    const std::string& GetStoreKey() const { return storeKey_; }
    void SetStoreKey(std::string key) { storeKey_ = std::move(key); }

    std::string GetSetting(std::string_view key) const;
    // atoi of the value; 0 when absent.
    std::int32_t GetIntSetting(std::string_view key) const;
    // The value is exactly "1".
    bool IsSettingOn(std::string_view key) const;
    bool HasSetting(std::string_view key) const { return settings_.count(std::string(key)) != 0; }
    void SetSetting(const std::string& key, std::string value) { settings_[key] = std::move(value); }
    // Adds or replaces; whether the map changed.
    bool SetSettingIfChanged(const std::string& key, const std::string& value);

    // The settings cursor walks the settings in key order: RewindSettings
    // puts it on the first entry, NextSetting gives the entry it stands on
    // and moves on, HasMoreSettings says whether one is left. A new record's
    // cursor stands nowhere (nothing left until it is rewound). The cursor
    // holds the key it stands on, so a copied record walks on where the
    // original stood, and a setting added meanwhile is met when its key
    // sorts after the cursor's.
    void RewindSettings();
    bool HasMoreSettings() const;
    // The entry at the cursor; an empty pair when none is left.
    std::pair<std::string, std::string> NextSetting();

    void AddConsoleUser(const std::string& name) { consoleUsers_.insert(name); }
    const std::set<std::string>& GetConsoleUsers() const { return consoleUsers_; }

    // Read-only when the server allows read-only users and "ReadOnlyUser" is "1".
    bool IsReadOnly() const;
    // "Administrator", "Normal", "Normal (Read-Only)", "Restricted" or
    // "Restricted (Read-Only)", in the page language.
    std::string GetTypeText() const;
    // The default Patchel-list column of the number (3 to 10) is switched on.
    bool IsPatchelColumnOn(int column) const;
    std::int32_t GetResultsPerPage() const { return GetIntSetting("ResultsPerPage"); }
    std::int32_t GetSkipHour() const { return GetIntSetting("SkipHour"); }
    bool IsSkipUndefined() const { return IsSettingOn("SkipUndefined"); }
    // Charts are off: the setting "DisableGraph" is exactly "1".
    bool IsGraphDisabled() const { return IsSettingOn("DisableGraph"); }
    // The Patchel-list column check boxes of the preferences form: every
    // setting named by a value of the parameter becomes "1", every other
    // setting whose name begins with "PP" "0"; whether anything changed.
    bool ApplyPatchelColumnChoices(const std::vector<std::string>& checkedValues);
    std::string GetSavedUserFilter() const { return GetSetting("SavedUserFilter"); }
    // "Overview", "Reports", ... ("" when unset).
    std::string GetStartPage() const { return GetSetting("StartPage"); }

    std::int32_t GetSmallChartHeight() const { return smallChartHeight_; }
    std::int32_t GetSmallChartWidth() const { return smallChartWidth_; }
    std::int32_t GetLargeChartHeight() const { return largeChartHeight_; }
    std::int32_t GetLargeChartWidth() const { return largeChartWidth_; }
    const std::string& GetGraphsURL() const { return graphsURL_; }
    const std::string& GetGraphsPath() const { return graphsPath_; }
    const std::string& GetImagesURL() const { return imagesURL_; }

    // a's name sorts before b's, byte by byte.
    static bool LessByName(const WebReportsUser& a, const WebReportsUser& b) { return a.name_ < b.name_; }

private:
    std::map<std::string, std::string> settings_;
    // The key of the entry the settings cursor stands on.
    std::optional<std::string> settingsCursor_;
    std::set<std::string> consoleUsers_;
    std::string name_;
    bool administrator_ = false;
    bool loginBySavedReportCode_ = false;
    std::int32_t smallChartHeight_ = 300;
    std::int32_t smallChartWidth_ = 300;
    std::int32_t largeChartHeight_ = 600;
    std::int32_t largeChartWidth_ = 600;
    std::string graphsURL_;
    std::string graphsPath_;
    std::string imagesURL_;
    std::string storeKey_;
};

// User names compared as the user pages compare them: same length, and the
// same bytes once ASCII letters are lower-cased.
bool SameUserName(std::string_view a, std::string_view b);
