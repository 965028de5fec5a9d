#pragma once
// The action-site epoch and the deployment server. The agent on the same
// machine records the epoch of its action site; when it changes, the
// deployment was reset, and the relay drops its cached downloads. The relay
// keeps the epoch it last acted on and the scheme and authority of the
// deployment's action site in its own GlobalOptions key.

#include <string>

#include "Sharewell/Base/Exceptions.h"

// The agent's action-site masthead could not be found or read.
class NoDeploymentMasthead : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// When the relay has no epoch yet, records the agent's and gives false; when
// the two differ, updates the deployment server and gives true.
// ConfigurationStringWriteError when a write is refused.
bool ActionSiteEpochChanged();
// Records the agent's epoch as the relay's.
void CopyActionSiteEpoch();
// Records the scheme and authority of the agent's action-site masthead URL
// ("" when it cannot be read) as the relay's DeploymentServer.
void UpdateDeploymentServer();
// The relay's DeploymentServer text.
std::string GetDeploymentServer();
