#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"

#include <unistd.h>

#include <climits>
#include <mutex>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/SettingsStore/SettingsStore.h"

namespace {

constexpr int kServerScope = 1;
constexpr int kAgentScope = 2;
constexpr int kPrivateAgentScope = 3;

std::uint32_t Number(const char* name, std::uint32_t fallback) {
    return ConfigurationNumber(kAgentScope, kClientRegisterSection, kClientRegisterSubsection, name, fallback);
}

std::string Text(int scope, const char* name, const char* fallback) {
    return ConfigurationString(scope, kClientRegisterSection, kClientRegisterSubsection, name, fallback).GetText();
}

std::string DefaultRegistrationListPath() { return InstallationPath("ClientRegisterData/registrationlist.txt"); }

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

}  // namespace

ClientRegisterConfiguration::ClientRegisterConfiguration()
    : PingRequestPort(Number("PingRequestPort", 0)),
      UDPMessagePort(Number("UDPMessagePort", 52311)),
      ParentRelayURL(
          Text(kAgentScope, "ParentRelayURL", "http://127.0.0.1:52311/cgi-bin/vivazododuvo/ClientRegister.exe")),
      RegistrationListLocation(Text(kServerScope, "RegistrationList Location", DefaultRegistrationListPath().c_str())),
      ReplicationServerListLocation(Text(kAgentScope, "ReplicationServerList Location", "")),
      BatchCount(Number("BatchCount", 100)),
      BatchDelay(Number("BatchDelay", 1000)),
      RegistrationListWritePeriod(Number("RegistrationListWritePeriod", 300)),
      DebugOut(Text(kServerScope, "DebugOut", "")),
      IsDescendantExpirationAge(Number("IsDescendantExpirationAge", 259200)),
      DisableCollisionDetection(Number("DisableCollisionDetection", 0)),
      MaxRelayPathLength(Number("MaxRelayPathLength", 32)),
      ClientRegistrationExpirationPeriod(Number("ClientRegistrationExpirationPeriod", 1440)),
      MaxChildCount(Number("MaxChildCount", 0)),
      MaxChildRelayCount(Number("MaxChildRelayCount", 0)),
      ChildCountTestPeriod(Number("ChildCountTestPeriod", 300)),
      ChildRelayCountTestPeriod(Number("ChildRelayCountTestPeriod", 300)),
      MinHopEstimateLimit(Number("MinHopEstimateLimit", 0)),
      MaxHopEstimateLimit(Number("MaxHopEstimateLimit", 0)),
      UseRelayTreeForPings(Number("UseRelayTreeForPings", 1)),
      StoreCommandHistory(Number("StoreCommandHistory", 1)),
      DisableChildUDPMessages(Number("DisableChildUDPMessages", 0)),
      ThisServerID(Number("ThisServerID", 0)),
      PingRepetitionCount(Number("PingRepetitionCount", 1)),
      PermanentExpirationPeriodDays(Number("PermanentExpirationPeriodDays", 0)),
      ThisServerSequence(static_cast<std::uint64_t>(
          ConfigurationNumber64(kAgentScope, kClientRegisterSection, kClientRegisterSubsection, "ThisServerSequence", 0)
              .GetValue())),
      NewRegistrationsPerAddress(Number("NewRegistrationsPerAddress", 100)),
      NewRegistrationPeriod(Number("NewRegistrationPeriod", 60)),
      NewRelayRegistrationsPerAddress(Number("NewRelayRegistrationsPerAddress", 20)),
      ParentRegistrationPeriod(Number("ParentRegistrationPeriod", 3600)),
      AllowedServerPeers(Text(kAgentScope, "AllowedServerPeers", "")) {
    const ParentRelayConfiguration parent;
    ProxyUser = parent.ProxyUser.GetText();
    ProxyPass = parent.ProxyPass.GetText();
    ProxyServer = parent.ProxyServer.GetText();
    ProxyPort = parent.ProxyPort;
    OwnComputerID = parent.ComputerID != 0 ? parent.ComputerID.GetValue()
                                           : static_cast<std::uint64_t>(parent.ComputerID64.GetValue());
}

std::string ClientRegisterConfiguration::GetRegistrationListPath() const {
    if (RegistrationListLocation.empty())
        return FileLocation::FileLocationJoin(FileLocation(CurrentDirectory()), "RegistrationList.txt").str();
    return RegistrationListLocation;
}

std::string ClientRegisterConfiguration::GetReplicationServerListPath() const {
    if (!ReplicationServerListLocation.empty()) return ReplicationServerListLocation;
    return FileLocation::FileLocationJoin(FileLocation(GetRegistrationListPath()).GetDirectory(),
                                          "ReplicationServerList.xml")
        .str();
}

std::uint64_t ClientRegisterConfiguration::GetOwnComputerID() const { return OwnComputerID; }

std::shared_ptr<const ClientRegisterConfiguration> CurrentClientRegisterConfiguration() {
    static std::mutex mutex;
    static std::shared_ptr<const ClientRegisterConfiguration> current;
    static std::string currentRoot;
    static std::uint64_t currentStamp = 0;

    // The stamp is taken before the reading, so a change made while the
    // settings are read makes the next call read them again.
    std::uint64_t stamp = 0;
    const bool stamped = SettingsKey::localMachine.ChangeStamp(true, stamp) == SettingsResult::Success;
    const std::string root = InstallationRoot();
    std::lock_guard<std::mutex> lock(mutex);
    if (!stamped || !current || stamp != currentStamp || root != currentRoot) {
        current = std::make_shared<const ClientRegisterConfiguration>();
        currentStamp = stamp;
        currentRoot = root;
        if (!stamped) currentRoot.clear();  // no stamp: read again next time
    }
    return current;
}

std::uint32_t ReadThisServerID() { return CurrentClientRegisterConfiguration()->ThisServerID; }

void WriteThisServerSequence(std::uint64_t sequence) {
    ConfigurationNumber64(kAgentScope, kClientRegisterSection, kClientRegisterSubsection, "ThisServerSequence", 0)
        .Write(static_cast<std::int64_t>(sequence));
}

std::uint64_t ReadOwnComputerID() { return CurrentClientRegisterConfiguration()->OwnComputerID; }

std::string ReadRelayRootServer() {
    return ConfigurationString(kPrivateAgentScope, "Relay", "Control", "RootServer", "").GetText();
}

std::string ReadParentRelayURL() {
    return ConfigurationString(kAgentScope, "VNTGather", "Comm", "ParentRelayURL", "").GetText();
}
