#pragma once
// The parts of UnitFile that only its own file and its tests use; not for
// other production code.

#include "Platform/ServiceControl/UnitFile.h"

// The text of the unit file. Throws ServiceControlError for a field that a
// unit file cannot carry (line breaks, a relative executable, ...).
std::string FormatServiceUnit(const ServiceUnit& unit);

bool IsServiceUnitInstalled(const std::string& serviceName);
