#pragma once
// What VNTAdmin setup refuses once the login is checked, before it writes
// anything: a server serves one deployment, so a --database other than the
// one this server is set up for (a typo is enough) would make a second
// deployment over the action site the root server serves; and the first
// administrator's key goes into a folder that holds no key, so that the key
// an operator signs with is never replaced.

#include <stdexcept>
#include <string>

#include "AdminTool/VNTAdmin/SetupValues.h"

// The run is refused with nothing written: status 2, the sentence only.
class SetupRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// SetupRefused when the settings name another server database than
// --database (the setting Database\Database of an earlier run): the way to
// go on depends on whether that database holds its deployment.
void RefuseAnotherDatabase(const SetupValues& setup, const std::string& password);

// SetupRefused when the installation is still to come (the server database
// holds no deployment) and the first administrator's key folder holds a key
// or certificate already.
void RefuseAdministratorKeysInTheWay(const SetupValues& setup, const std::string& password);
