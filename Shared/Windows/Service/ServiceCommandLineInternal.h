#pragma once
// The parts of ServiceCommandLine that only its own file and its tests use; not for
// other production code.

#include "Windows/Service/ServiceCommandLine.h"

// The usage text for a program and its service.
std::string ServiceUsageText(const std::string& programName, const std::string& displayName);
