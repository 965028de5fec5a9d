#pragma once
// The parts of SearchFilter that only its own file and its tests use; not for
// other production code.

#include "Database/Targeting/SearchFilter.h"

// 0 "Computer Group", 1 "Action", 2 "Computer", 3 "Patchel", 4 "Task",
// 5 "Analysis", 6 "Baseline", 7 "Computer Group Search", 8 "User",
// 9 "Unmanaged Asset"; InvalidSearchFilterType otherwise.
std::uint32_t SearchTypeFromName(ConstData name);
std::string SearchTypeName(std::uint32_t type);
