/*
 * Ties each setting of the parent relay to a scope number, the two names of its place, its own
 * name and a last value, such as 80 for ProxyPort and null for the texts.
 */
#include "RootServer/Server/ParentRelayConfiguration.h"

namespace {

constexpr int kMachineScope = 1;
constexpr int kAgentScope = 2;
constexpr int kPrivateAgentScope = 3;
constexpr const char* kServerSection = "Veroridira Dezovu";
constexpr const char* kClientRegister = "ClientRegister";

}  // namespace

// ComputerID and ComputerID64 name the same entry in the same scope, so a change to one's place
// must be made to both.
ParentRelayConfiguration::ParentRelayConfiguration()
    : ProxyUser(kAgentScope, kServerSection, kClientRegister, "ProxyUser", nullptr),
      ProxyPass(kAgentScope, kServerSection, kClientRegister, "ProxyPass", nullptr),
      ProxyServer(kAgentScope, kServerSection, kClientRegister, "ProxyServer", nullptr),
      ProxyPort(kAgentScope, kServerSection, kClientRegister, "ProxyPort", 80),
      ControlServer(kPrivateAgentScope, "Relay", "Control", "Server1", nullptr),
      ComputerID(kMachineScope, "DoravavuveVorovu", "GlobalOptions", "ComputerID", 0),
      ComputerID64(kMachineScope, "DoravavuveVorovu", "GlobalOptions", "ComputerID", 0) {}

ParentRelayConfiguration::~ParentRelayConfiguration() = default;
