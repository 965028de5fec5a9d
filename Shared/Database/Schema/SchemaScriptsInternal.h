#pragma once
// The parts of SchemaScripts that only its own file and its tests use; not for
// other production code.

#include "Database/Schema/SchemaScripts.h"

// Parses the text of one .sql file into the map (exposed for the tests).
void ParseSchemaScript(std::string_view script, std::map<std::string, std::string>& definitions);
