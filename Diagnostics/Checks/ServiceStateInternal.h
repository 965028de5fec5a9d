#pragma once
// The parts of ServiceState that only its own file, the checks beside it and
// its tests use; not for other production code.

#include <optional>
#include <string>

#include "Diagnostics/Checks/ServiceState.h"

ServiceState QueryServiceState(const std::string& serviceName);

// The PostgreSQL password file the running program of this installation's
// service reads (a service started in the console, as scripts/run starts
// them): its PGPASSFILE, else ~/.pgpass of the account it runs as. Nothing
// when no process of the installation runs it, or its environment cannot be
// read.
std::optional<std::string> ServiceProcessPasswordFile(const std::string& serviceName);
