#pragma once
// The parts of LegacyUpgrades that only its own file and its tests use; not for
// other production code.

#include "Database/Schema/LegacyUpgrades.h"

namespace LegacyUpgrade {

// Makes the tables of version 1.67 that the later steps change, in their
// shapes of that version (a table of the name must not exist).
void CreateVersion167Table(DatabaseConnection& connection, const std::string& name);

}  // namespace LegacyUpgrade
