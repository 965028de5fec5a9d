#pragma once
// What VNTAdmin setup refuses once the login is checked, before it writes
// anything: a server serves one deployment, so a --database other than the
// one this server is set up for (a typo is enough), or a server database
// gone under another name, would make a second deployment over the action
// site the root server serves; and the first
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
// go on depends on whether that database holds its deployment, and, when it
// holds none, whether --database holds the one this server's root server
// serves (the settings are pointed at it, never a new one made).
void RefuseAnotherDatabase(const SetupValues& setup, const std::string& password);

// SetupRefused when this installation's root server serves an action site
// already (it published a version of it) while the server database holds
// no deployment: a root server is never given a new deployment, whatever
// the settings say. The refusal names the database that holds the served
// site's deployment under another name (its masthead names the site) and
// the commands that point the settings at it, the reporting database kept;
// or, found nowhere, the way on.
void RefuseNewDeploymentOverServedSite(const SetupValues& setup, const std::string& password);

// SetupRefused when the installation is still to come (the server database
// holds no deployment) and the first administrator's key folder holds a key
// or certificate already.
void RefuseAdministratorKeysInTheWay(const SetupValues& setup, const std::string& password);
