#pragma once
// The parts of ActionSiteEpoch that only its own file and its tests use; not for
// other production code.

#include "RootServer/RelaySettings/ActionSiteEpoch.h"

// The URL that the agent's action-site masthead names: "ActionSite.apxm" in
// the folder of the agent's App Paths entry. NoDeploymentMasthead on failure.
std::string ReadDeploymentMastheadURL();
