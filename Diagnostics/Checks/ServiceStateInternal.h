#pragma once
// The parts of ServiceState that only its own file and its tests use; not for
// other production code.

#include "Diagnostics/Checks/ServiceState.h"

ServiceState QueryServiceState(const std::string& serviceName);
