#pragma once
// The parts of SchemaWriter that only its own file and its tests use; not for
// other production code.

#include "Database/Schema/SchemaWriter.h"

// Names from the list that have no definition yet.
std::vector<std::string> MissingSchemaDefinitions();
