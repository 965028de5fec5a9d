#pragma once
// The parts of DatabaseMaintenance that only its own file and its tests use; not for
// other production code.

#include "Database/Schema/DatabaseMaintenance.h"

// The admin fields whose names begin with "Z:", without that prefix, ordered.
std::map<std::string, std::string> GetAdvancedOptions(DatabaseConnection& connection);
