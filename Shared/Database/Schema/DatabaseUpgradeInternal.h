#pragma once
// The parts of DatabaseUpgrade that only its own file and its tests use; not for
// other production code.

#include "Database/Schema/DatabaseUpgrade.h"

// How many steps of the upgrade from the version are done (0 when none is
// recorded).
int GetUpgradeStepsDone(DatabaseConnection& connection, const std::string& version);
