#pragma once
// The client register's settings, read once when the object is built. All but
// two are agent-style settings of section "Veroridira Dezovu", subsection
// "ClientRegister" (key "_Veroridira Dezovu_ClientRegister_<name>", decimal
// text for numbers); "RegistrationList Location" and "DebugOut" are values of
// the server key "Software\Vantrel\Veroridira Dezovu\ClientRegister". A
// missing or unparsable value keeps the default.
//
// Every request builds its own copy, so a change takes effect with the next
// request; the registration list keeps the copy it was created with.

#include <cstdint>
#include <memory>
#include <string>

#include "RootServer/RelaySettings/ParentRelayConfiguration.h"
#include "Sharewell/Settings/Configuration.h"

inline constexpr const char* kClientRegisterSection = "Veroridira Dezovu";
inline constexpr const char* kClientRegisterSubsection = "ClientRegister";

// The program version sent in the client register's replies.
inline constexpr const char* kClientRegisterVersion = "7.0.9.110";

class ClientRegisterConfiguration {
public:
    ClientRegisterConfiguration();
    ClientRegisterConfiguration(const ClientRegisterConfiguration&) = default;
    ClientRegisterConfiguration& operator=(const ClientRegisterConfiguration&) = default;

    // The registration list file: the setting, "RegistrationList.txt" in the
    // current directory when it is empty.
    std::string GetRegistrationListPath() const;
    // The replication server list file: the setting, or
    // "ReplicationServerList.xml" beside the registration list when empty.
    std::string GetReplicationServerListPath() const;
    // The agent's computer id on this machine (the 32-bit reading, the 64-bit
    // one when that gives 0): the parent of computers that name none, and the
    // id this server appends to relay paths.
    std::uint64_t GetOwnComputerID() const;

    std::uint32_t PingRequestPort;
    std::uint32_t UDPMessagePort;
    std::string ParentRelayURL;
    std::string RegistrationListLocation;
    std::string ReplicationServerListLocation;
    std::uint32_t BatchCount;
    std::uint32_t BatchDelay;
    std::uint32_t RegistrationListWritePeriod;
    std::string DebugOut;
    std::uint32_t IsDescendantExpirationAge;
    std::uint32_t DisableCollisionDetection;
    std::uint32_t MaxRelayPathLength;
    std::uint32_t ClientRegistrationExpirationPeriod;
    std::uint32_t MaxChildCount;
    std::uint32_t MaxChildRelayCount;
    std::uint32_t ChildCountTestPeriod;
    std::uint32_t ChildRelayCountTestPeriod;
    std::uint32_t MinHopEstimateLimit;
    std::uint32_t MaxHopEstimateLimit;
    std::uint32_t UseRelayTreeForPings;
    std::uint32_t StoreCommandHistory;
    std::uint32_t DisableChildUDPMessages;
    std::uint32_t ThisServerID;
    std::uint32_t PingRepetitionCount;
    std::uint32_t PermanentExpirationPeriodDays;
    std::uint64_t ThisServerSequence;
    // The bound on registrations that make a record, per address: at most
    // NewRegistrationsPerAddress (0: no bound) in NewRegistrationPeriod
    // seconds (NewRegistrationLimit.h).
    std::uint32_t NewRegistrationsPerAddress;
    std::uint32_t NewRegistrationPeriod;
    // Of those, the ones that declare a relay: at most
    // NewRelayRegistrationsPerAddress (0: no bound of their own) in the same
    // period.
    std::uint32_t NewRelayRegistrationsPerAddress;
    // How often a relay registers again with its parent, in seconds
    // (ParentRegistration.h).
    std::uint32_t ParentRegistrationPeriod;

    // Who may send the server-to-server and notification requests besides
    // loopback: addresses or host names separated by blanks, commas or
    // semicolons. Empty (the default): the hosts of the replication server
    // list and the parent relay.
    std::string AllowedServerPeers;

    // Proxy settings of notification forwarding and the agent's computer id.
    std::string ProxyUser;
    std::string ProxyPass;
    std::string ProxyServer;
    std::uint32_t ProxyPort;
    std::uint64_t OwnComputerID;
};

// The settings as the registry holds them now. Reading all of them costs
// about a millisecond, so the last reading is kept and read again only when
// anything under HKEY_LOCAL_MACHINE changed since (one change-counter query
// per call); a change still takes effect with the next request.
std::shared_ptr<const ClientRegisterConfiguration> CurrentClientRegisterConfiguration();

// The ThisServerID setting as the registry holds it now.
std::uint32_t ReadThisServerID();
// Stores the list's change counter as the ThisServerSequence setting.
void WriteThisServerSequence(std::uint64_t sequence);
// The agent's computer id on this machine as the registry holds it now.
std::uint64_t ReadOwnComputerID();
// The agent setting "__Relay_Control_RootServer" ("" when absent): the
// gather URL this server names in its Version reply.
std::string ReadRelayRootServer();
// The parent relay this server gathers from when it runs as a relay:
// "_VNTGather_Comm_ParentRelayURL", or "" when it has none.
std::string ReadParentRelayURL();
