#pragma once
// The parts of InstallationSettings that only its own file and its tests use; not for
// other production code.

#include "Diagnostics/Checks/InstallationSettings.h"

// The support server's address, without a trailing "/".
std::string GetSupportServer();
