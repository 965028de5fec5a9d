#include "RootServer/MirrorRequest/DownloadMirrorSettings.h"

#include "RootServer/Settings/ClientSettings.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Settings/Configuration.h"

namespace {

constexpr std::uint32_t kMax = 0xFFFFFFFFu;

std::uint32_t Number(const char* name, std::uint32_t minimum, std::uint32_t maximum, std::uint32_t fallback) {
    std::uint32_t value = fallback;
    GetClientSettingNumber(name, value, minimum, maximum, fallback);
    return value;
}

bool Flag(const char* name, bool fallback) { return Number(name, 0, 1, fallback ? 1 : 0) != 0; }

// A flag read as a number of the whole range: any value but 0 is true.
bool WideFlag(const char* name, bool fallback) { return Number(name, 0, kMax, fallback ? 1 : 0) != 0; }

std::string GatherServiceText(const char* name, const std::string& fallback) {
    return ConfigurationString(1, "Veroridira Dezovu", "GatherService", name, fallback.c_str()).GetText();
}

}  // namespace

bool DownloadMirrorSettings::UseUrlMoniker() { return Flag("_VNTGather_Comm_UseUrlMoniker", true); }
bool DownloadMirrorSettings::UseDownloadService() { return Flag("_VNTGather_Comm_UseDownloadService", false); }
bool DownloadMirrorSettings::HasSha1Index() { return Flag("_VNTGather_Download_HasSha1Index", false); }
bool DownloadMirrorSettings::HasUrlIndex() { return Flag("_VNTGather_Download_HasUrlIndex", false); }
bool DownloadMirrorSettings::CheckParent() { return Flag("_VNTGather_Download_CheckParentFlag", true); }
bool DownloadMirrorSettings::CheckInternet() { return Flag("_VNTGather_Download_CheckInternetFlag", true); }
std::uint32_t DownloadMirrorSettings::CacheLimitMB() {
    return Number("_VNTGather_Download_CacheLimitMB", 0, kMax, 1024);
}
std::uint32_t DownloadMirrorSettings::RetryMinutes() { return Number("_VNTGather_Download_RetryMinutes", 0, kMax, 1); }
std::uint32_t DownloadMirrorSettings::MaxRetryMinutes() {
    return Number("_VNTGather_Download_MaxRetryMinutes", 0, kMax, 10);
}
std::uint32_t DownloadMirrorSettings::RetryLimit() { return Number("_VNTGather_Download_RetryLimit", 0, kMax, 432); }
std::uint32_t DownloadMirrorSettings::ChannelThreshold() {
    return Number("_VNTGather_Download_ChannelThreshold", 0, kMax, 500000);
}
std::uint32_t DownloadMirrorSettings::LimitBytesPerSecond() {
    return Number("_VNTGather_Download_LimitBytesPerSecond", 0, kMax, 0);
}
std::string DownloadMirrorSettings::ThrottleGroup() {
    char buffer[1024];
    bool found = false;
    if (GetClientSettingText("_VNTGather_Download_ThrottleGroup", buffer, sizeof buffer, found)) return buffer;
    return found ? std::string() : std::string("ipaddress");
}
bool DownloadMirrorSettings::DynamicThrottleEnabled() {
    return WideFlag("_VNTGather_Download_DynamicThrottleEnabled", false);
}
std::uint32_t DownloadMirrorSettings::DynamicThrottleMax() {
    return Number("_VNTGather_Download_DynamicThrottleMaxBytesPerSecond", 0, kMax, kMax);
}
std::uint32_t DownloadMirrorSettings::DynamicThrottleMin() {
    return Number("_VNTGather_Download_DynamicThrottleMinBytesPerSecond", 0, kMax, 0);
}
std::uint32_t DownloadMirrorSettings::DynamicThrottlePercentage() {
    return Number("_VNTGather_Download_DynamicThrottlePercentage", 0, 100, 0);
}
std::uint32_t DownloadMirrorSettings::InactivityTimeout() {
    return Number("_VNTGather_Download_InactivityTimeout", 0, kMax, 30);
}
std::uint32_t DownloadMirrorSettings::MaxDownloadJobs() {
    return Number("_VNTGather_Download_MaxDownloadJobs", 0, kMax, kMax);
}
std::string DownloadMirrorSettings::DownloadMirrorURL() { return GatherServiceText("DownloadMirror URL", ""); }
std::string DownloadMirrorSettings::URLMonAuthName() { return GatherServiceText("URLMonAuthName", ""); }
std::string DownloadMirrorSettings::URLMonAuthPhrase() { return GatherServiceText("URLMonAuthPhrase", ""); }
std::string DownloadMirrorSettings::LogLocation() {
    return GatherServiceText("LogLocation", InstallationPath("Mirror Server/VNTGather.log"));
}
bool DownloadMirrorSettings::LogVerbose() { return WideFlag("_VNTGather_Log_VerboseFlag", false); }
std::uint32_t DownloadMirrorSettings::LogFileSizeLimit() {
    return Number("_VNTGather_Log_FileSizeLimit", 0, kMax, 10485760);
}
std::string DownloadMirrorSettings::RequestAllowList() {
    char buffer[1024];
    bool found = false;
    return GetClientSettingText("_VNTGather_Download_RequestAllowList", buffer, sizeof buffer, found) ? buffer : "";
}
