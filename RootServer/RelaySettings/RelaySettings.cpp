/*
 * Looks up the relay's download, inbox and log settings, each with a default for when none is
 * stored. Every call builds a new configuration object, and no result is kept here between calls.
 */
#include "RootServer/RelaySettings/RelaySettings.h"

#include "RootServer/RelaySettings/RelaySettingsKeys.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Settings/Configuration.h"

namespace {

using relay_settings_keys::kAgentScope;
using relay_settings_keys::kMachineScope;
using relay_settings_keys::kServerSection;

constexpr const char* kGatherService = "GatherService";

// Returns a copy, because the configuration object that supplies the text is gone when the
// function ends.
std::string GatherServiceText(const char* name, const std::string& fallback) {
    return ConfigurationString(kMachineScope, kServerSection, kGatherService, name, fallback.c_str()).GetText();
}

}  // namespace

std::string GetDownloadContentLocation() {
    return GatherServiceText("DownloadContentLocation", InstallationPath("wwwrootvnt/vnmirror/downloads"));
}

std::string GetInboxLocation() { return GatherServiceText("InboxLocation", InstallationPath("Mirror Server/Inbox")); }

// This default is relative, unlike the two locations above, which are joined with the installation
// root.
std::string GetDownloadCachePath() { return GatherServiceText("CachePath", "vnmirror/downloads/sha1"); }

std::uint32_t GetRelayLogVerbose() { return ConfigurationNumber(kAgentScope, "VNTRelay", "Log", "Verbose", 0); }

std::uint32_t GetDownloadCacheLimitMB() {
    return ConfigurationNumber(kAgentScope, "VNTGather", "Download", "CacheLimitMB", 1024);
}

// Read from the VNTRelay section, while the cache limit above comes from VNTGather, though both
// use the key "Download".
std::uint32_t GetInboxRequestLimit() {
    return ConfigurationNumber(kAgentScope, "VNTRelay", "Download", "InboxRequestLimit", 1000);
}
