#pragma once
// The parts of MigrationSteps that only its own file and its tests use; not for
// other production code.

#include "Database/Schema/MigrationSteps.h"

// Makes a column INTEGER NOT NULL, keeping its values; the column loses its
// identity property and its default. Callers drop the table's constraints first.
void ChangeColumnToInteger(const std::string& column, DatabaseConnection& connection, const std::string& table);
