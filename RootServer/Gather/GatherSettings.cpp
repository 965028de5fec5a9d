/*
 * Turns stored settings into typed values: numbers, flags, texts, minute intervals and folder
 * locations. The agent-style names go through ReadGatherNumber and ReadGatherText, which add the
 * _VNTGather_ prefix, while the other values are read by scope, section and name. Nothing is kept
 * here between calls, so a caller that needs a stable value must hold its own copy. One
 * process-wide mutex guards the accesses; it is not recursive, so a function either takes it or
 * calls a helper that does, never both.
 */
#include "RootServer/Gather/GatherSettings.h"

#include <mutex>

#include "RootServer/RelaySettings/RelaySettings.h"
#include "RootServer/Settings/ClientSettings.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Settings/Configuration.h"

namespace {

constexpr int kMachineScope = 1;
constexpr int kAgentScope = 2;
constexpr const char* kServerSection = "Veroridira Dezovu";
constexpr const char* kGatherService = "GatherService";
constexpr std::int64_t kMicrosecondsPerMinute = 60'000'000;

// A function-local static is built on first use, so settings can be read even while static objects
// of other files are being constructed.
std::mutex& SettingsLock() {
    static std::mutex lock;
    return lock;
}

std::string SettingName(const char* name) { return std::string("_VNTGather_") + name; }

// The fallback arrives ready-made, so the callers' InstallationPath runs before the lock is taken.
std::string GatherServiceText(const char* name, const std::string& fallback) {
    std::lock_guard<std::mutex> hold(SettingsLock());
    return ConfigurationString(kMachineScope, kServerSection, kGatherService, name, fallback.c_str()).GetText();
}

TimeInterval Minutes(std::uint32_t minutes) {
    // The cast comes before the multiplication, since 1440 minutes are 86,400,000,000
    // microseconds, far more than 32 bits hold.
    return TimeInterval(static_cast<std::int64_t>(minutes) * kMicrosecondsPerMinute);
}

TimeInterval GatherMinutes(const char* subsection, const char* name, std::uint32_t defaultValue) {
    std::lock_guard<std::mutex> hold(SettingsLock());
    return Minutes(ConfigurationNumber(kAgentScope, "VNTGather", subsection, name, defaultValue).GetValue());
}

}  // namespace

std::uint32_t ReadGatherNumber(const char* name, std::uint32_t minimum, std::uint32_t maximum,
                               std::uint32_t defaultValue) {
    std::lock_guard<std::mutex> hold(SettingsLock());
    std::uint32_t value = defaultValue;
    // The result comes back through value, which already holds the default in case the call leaves
    // it untouched.
    GetClientSettingNumber(SettingName(name).c_str(), value, minimum, maximum, defaultValue);
    return value;
}

bool ReadGatherFlag(const char* name, std::uint32_t maximum, bool defaultValue) {
    // The default becomes 1 or 0, and the range starts at 0 so that a stored 0 stays a valid
    // false. For Log_GatherFailedAsError a stored 5 reads as true.
    return ReadGatherNumber(name, 0, maximum, defaultValue ? 1 : 0) != 0;
}

std::string ReadGatherText(const char* name, bool& found) {
    std::lock_guard<std::mutex> hold(SettingsLock());
    char buffer[1024];
    // Cleared before the read, so a caller's old value cannot pass for an answer; a failed read
    // gives an empty text.
    found = false;
    if (!GetClientSettingText(SettingName(name).c_str(), buffer, sizeof buffer, found)) return std::string();
    return buffer;
}

// For callers that treat a missing setting and an empty one alike.
std::string ReadGatherText(const char* name) {
    bool found = false;
    return ReadGatherText(name, found);
}

bool GetGatherFailedAsError() { return ReadGatherFlag("Log_GatherFailedAsError", kGatherSettingMaximum, true); }
std::string GetParentRelayURL() { return ReadGatherText("Comm_ParentRelayURL"); }
std::uint32_t GetDiffCacheLimitMB() {
    return ReadGatherNumber("Download_DiffCacheLimitMB", 0, kGatherSettingMaximum, 4);
}
std::uint32_t GetListingLimitMB() { return ReadGatherNumber("Download_ListingLimitMB", 1, 2047, 64); }
std::uint32_t GetGatherTimeLimitSeconds() {
    return ReadGatherNumber("Download_GatherTimeLimitSeconds", 1, 604800, 3600);
}
std::uint32_t GetNumVersionsToServe() {
    return ReadGatherNumber("Download_NumVersionsToServe", 0, kGatherSettingMaximum, 7);
}
std::string GetIndexerTriggerPath() { return ReadGatherText("Indexer_TriggerPath"); }
std::uint32_t GetIndexerWaitTime() { return ReadGatherNumber("Indexer_WaitTime", 0, kGatherSettingMaximum, 32); }

TimeInterval GetConnectivitySuccessInterval() { return GatherMinutes("ConnectivityTest", "SuccessInterval", 10); }
TimeInterval GetConnectivityFailureInterval() { return GatherMinutes("ConnectivityTest", "FailureInterval", 1); }
TimeInterval GetPreGatherThreshold() { return GatherMinutes("Mirror", "PreGatherThresholdMinutes", 1440); }

FileLocation GetGatherInboxLocation() {
    // The lock is taken here because GetInboxLocation is called directly. GetContentLocation and
    // GetRevocationLocation must not take it: GatherServiceText does, and locking a std::mutex
    // twice on one thread is undefined behaviour and can hang.
    std::lock_guard<std::mutex> hold(SettingsLock());
    return FileLocation(GetInboxLocation());
}
FileLocation GetContentLocation() {
    return FileLocation(GatherServiceText("ContentLocation", InstallationPath("wwwrootvnt/vnmirror/vnsites")));
}
FileLocation GetRevocationLocation() {
    return FileLocation(
        GatherServiceText("RevocationLocation", InstallationPath("Mirror Server/RevocationList/RevocationList.pem")));
}
FileLocation GetGatherDownloadContentLocation() {
    std::lock_guard<std::mutex> hold(SettingsLock());
    return FileLocation(GetDownloadContentLocation());
}
std::string GetHttpContentLocation() {
    return GatherServiceText("HttpContentLocation", "http://127.0.0.1:52311/vnmirror/vnsites");
}

bool WriteConnectivityTestResult(std::uint32_t result) {
    // The write shares the readers' lock, so no read through these functions overlaps it.
    std::lock_guard<std::mutex> hold(SettingsLock());
    return WriteConfigurationNumber(kMachineScope, kServerSection, kGatherService, "ConnectivityTestResult", result);
}

TimeInterval GetUpstreamCheckPeriod() {
    std::lock_guard<std::mutex> hold(SettingsLock());
    return Minutes(ConfigurationNumber(kAgentScope, "VNTRelay", "GatherMirror", "UpstreamCheckPeriodMinutes", 360));
}

std::uint32_t GetResolveVersionConflicts() {
    std::lock_guard<std::mutex> hold(SettingsLock());
    return ConfigurationNumber(kAgentScope, "VNTRelay", "GatherMirror", "ResolveVersionConflicts", 1).GetValue();
}

FileLocation GetClientActionSiteFolder() {
    std::lock_guard<std::mutex> hold(SettingsLock());
    const std::string fallback = InstallationPath("VNT Client/__VNTData/actionsite");
    return FileLocation(
        ConfigurationString(kAgentScope, "VNTRelay", "GatherMirror", "ClientActionSiteFolder", fallback.c_str())
            .GetText());
}

FileLocation GetSiteLoaderDataDirectory() {
    std::lock_guard<std::mutex> hold(SettingsLock());
    const std::string fallback = InstallationPath("SiteLoaderData");
    return FileLocation(
        ConfigurationString(kMachineScope, kServerSection, "SiteLoader", "DataDirectoryPath", fallback.c_str())
            .GetText());
}

FileLocation GetPropServerConfigDirectory() {
    std::lock_guard<std::mutex> hold(SettingsLock());
    const std::string fallback = InstallationPath("PropServerData/Config");
    return FileLocation(
        ConfigurationString(kMachineScope, kServerSection, "PropServer", "ConfigDirectoryPath", fallback.c_str())
            .GetText());
}
