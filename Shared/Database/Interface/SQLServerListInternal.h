#pragma once
// The parts of SQLServerList that only its own file and its tests use; not for
// other production code.

#include "Database/Interface/SQLServerList.h"

// The names in a browse result: the text between "Server={" and the next "}",
// split at every comma; none when either is missing.
std::vector<std::string> ParseBrowsedServerNames(std::string_view browseOutput);
