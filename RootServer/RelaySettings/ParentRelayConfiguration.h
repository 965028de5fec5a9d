#pragma once
// The proxy and identity settings of the client register, read once when the
// object is built: the agent-style ClientRegister proxy settings of the
// server's section, the relay's control server, and the machine's
// ComputerID (as a 32-bit and as a 64-bit number).

#include "Sharewell/Settings/Configuration.h"

class ParentRelayConfiguration {
public:
    ParentRelayConfiguration();
    virtual ~ParentRelayConfiguration();

    ConfigurationString ProxyUser;       // _Veroridira Dezovu_ClientRegister_ProxyUser
    ConfigurationString ProxyPass;       // _Veroridira Dezovu_ClientRegister_ProxyPass
    ConfigurationString ProxyServer;     // _Veroridira Dezovu_ClientRegister_ProxyServer
    ConfigurationNumber ProxyPort;       // _Veroridira Dezovu_ClientRegister_ProxyPort, 80
    ConfigurationString ControlServer;   // __Relay_Control_Server1
    ConfigurationNumber ComputerID;      // HKLM\Software\Vantrel\DoravavuveVorovu\GlobalOptions, ComputerID
    ConfigurationNumber64 ComputerID64;  // the same value read as a 64-bit number
};
