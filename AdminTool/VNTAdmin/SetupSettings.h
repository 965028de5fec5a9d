#pragma once
// The settings VNTAdmin setup writes into the settings store: the database
// login of the filling service, site loader and root server (never its
// password), the web-reports server's reporting database and how often it
// reads the databases again, the host name the installer and the gather
// mirror use, and the ports when options name them. A value already set is
// never written over: setup says it is kept (and warns when it differs).

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "AdminTool/VNTAdmin/SetupValues.h"

// A port option that applied over another port set before: the service
// listening there takes the new one only when it starts again.
struct PortChange {
    std::string unit;  // the service's unit
    unsigned before = 0;
    unsigned after = 0;
};

// The settings; the port options that changed a port set before.
std::vector<PortChange> SetUpSettings(const SetupValues& setup, std::ostream& out, std::ostream& err);

// One text value of the machine's settings (the key's path below
// HKEY_LOCAL_MACHINE) written as the setup's own settings are: unless it is
// set, or, when an option gave it (givenBy names the option), unless it is
// set to that value; the line says which. The value it replaced, if any.
std::optional<std::string> WriteMachineSetting(const std::string& key, const std::string& name,
                                               const std::string& value, const char* givenBy, std::ostream& out,
                                               std::ostream& err);

// ExceptionPL naming the settings store's file of the machine's settings and
// saying to run setup as root, when this account may not read and write it
// (or, while there is none, create it).
void CheckSettingsAccess();

// A text value of the product's settings below its key (the empty subkey:
// the key itself); empty when it is not set.
std::string ProductSetting(const std::string& subkey, const std::string& name);

// The ports the settings give the root server and the web-reports server
// (the package's defaults when unset).
unsigned RootServerPort();
unsigned WebReportsPort();
// The gather forwarding service's (52310 when unset).
unsigned GatherServicePort();
