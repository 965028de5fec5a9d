/*
 * Binds each member to its scope, section, key, name and default in the constructor's initializer
 * list, so a built object needs no further setup.
 */
#include "RootServer/RelaySettings/ParentRelayConfiguration.h"

#include "RootServer/RelaySettings/RelaySettingsKeys.h"

namespace {

using relay_settings_keys::kAgentScope;
using relay_settings_keys::kMachineScope;
using relay_settings_keys::kPrivateAgentScope;
using relay_settings_keys::kServerSection;

constexpr const char* kClientRegister = "ClientRegister";

}  // namespace

// The texts default to null, the port to 80 and the identity to 0. ComputerID and ComputerID64
// name the same stored value, so their arguments must be changed together.
ParentRelayConfiguration::ParentRelayConfiguration()
    : ProxyUser(kAgentScope, kServerSection, kClientRegister, "ProxyUser", nullptr),
      ProxyPass(kAgentScope, kServerSection, kClientRegister, "ProxyPass", nullptr),
      ProxyServer(kAgentScope, kServerSection, kClientRegister, "ProxyServer", nullptr),
      ProxyPort(kAgentScope, kServerSection, kClientRegister, "ProxyPort", 80),
      ControlServer(kPrivateAgentScope, "Relay", "Control", "Server1", nullptr),
      ComputerID(kMachineScope, "DoravavuveVorovu", "GlobalOptions", "ComputerID", 0),
      ComputerID64(kMachineScope, "DoravavuveVorovu", "GlobalOptions", "ComputerID", 0) {}

ParentRelayConfiguration::~ParentRelayConfiguration() = default;
