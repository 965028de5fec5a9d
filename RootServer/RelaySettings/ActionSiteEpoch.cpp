/*
 * Detects a reset deployment by comparing the agent's action-site epoch with the relay's stored
 * copy, and keeps the relay's DeploymentServer in step. A detected difference refreshes
 * DeploymentServer but does not record the new epoch, so the answer stays true until
 * CopyActionSiteEpoch is called. A caller should therefore finish its reaction to the change
 * before recording the epoch.
 */
#include "RootServer/RelaySettings/ActionSiteEpoch.h"

#include <atomic>
#include <cstdint>

#include "RootServer/RelaySettings/ActionSiteEpochInternal.h"
#include "RootServer/RelaySettings/RelaySettingsKeys.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/SettingsStore/SettingsValueCache.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Sharewell/URL/URLInfo.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

using relay_settings_keys::kMachineScope;
// The options with which the root server verifies a masthead it loads.
constexpr unsigned kMastheadOptions = 6;

ConfigurationString AgentEpoch() {
    return ConfigurationString(kMachineScope, "DoravavuveVorovu", "GlobalOptions", "ActionSiteEpoch", "");
}

ConfigurationString RelayEpoch() {
    return ConfigurationString(kMachineScope, "VNTRelay", "GlobalOptions", "ActionSiteEpoch", "");
}

ConfigurationString RelayDeploymentServer() {
    return ConfigurationString(kMachineScope, "VNTRelay", "GlobalOptions", "DeploymentServer", "");
}

}  // namespace

bool ActionSiteEpochChanged() {
    // Asked on every request: while the settings store is as it was when the
    // two epochs last agreed, they still do, and nothing needs reading.
    static std::atomic<std::uint64_t> agreedIn{0};  // the store's epoch + 1; 0: not known
    // Taken before the two values are read: if the store changes in between, the number remembered
    // is already out of date and the next call reads again.
    const std::uint64_t epoch = MachineSettingsEpoch() + 1;
    if (agreedIn.load(std::memory_order_acquire) == epoch) return false;
    const ConfigurationString agent = AgentEpoch();
    ConfigurationString relay = RelayEpoch();
    // Held as a std::string so that the comparison with the agent's value compares characters and
    // not pointers.
    const std::string relayText = relay.GetText();
    // A first run is not a change. After the agent's epoch is written nothing is remembered, and a
    // later call confirms the agreement by reading both values.
    if (relayText.empty()) {
        // Writing the empty text over the empty text would change nothing.
        if (*agent.GetText() != '\0')
            relay.Write(ConstData(agent.GetText()));
        else
            agreedIn.store(epoch, std::memory_order_release);
        return false;
    }
    if (relayText != agent.GetText()) {
        UpdateDeploymentServer();
        return true;
    }
    agreedIn.store(epoch, std::memory_order_release);
    return false;
}

void CopyActionSiteEpoch() {
    const ConfigurationString agent = AgentEpoch();
    RelayEpoch().Write(ConstData(agent.GetText()));
}

void UpdateDeploymentServer() {
    std::string server;
    // Any failure ends in an empty text, which is still written below, so a server recorded
    // earlier does not survive an unreadable masthead.
    try {
        const std::string url = ReadDeploymentMastheadURL();
        const URLInfo info(ConstData(url.data(), url.size()));
        server = info.GetScheme().ToString() + "://" + info.GetAuthority().ToString();
    } catch (...) {
        server.clear();
    }
    RelayDeploymentServer().Write(ConstData(server));
}

std::string GetDeploymentServer() { return RelayDeploymentServer().GetText(); }

std::string ReadDeploymentMastheadURL() {
    try {
        // The agent's App Paths entry gives the folder, and the masthead is loaded from there on
        // each call, so a moved installation or a replaced masthead is noticed.
        const RegistryKey key = OpenRegistryKey(
            HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VNTClient.exe", KEY_READ);
        const std::string folder = ReadRegistryText(key.Get(), "Path");
        MastheadItem masthead;
        masthead.Load(FileLocation::FileLocationJoin(FileLocation(folder), "ActionSite.apxm"), kMastheadOptions);
        return masthead.GetGatherURL();
    } catch (const std::exception& failure) {
        // Registry and masthead failures become one exception type that keeps the text of the
        // cause.
        throw NoDeploymentMasthead(std::string("The deployment's action-site masthead could not be read: ") +
                                   failure.what());
    }
}
