#pragma once
// The parts of BenchmarkPatchels that only its own file and its tests use; not for
// other production code.

#include "Database/Benchmarks/BenchmarkPatchels.h"

// The statements that insert Patchels 1 to count of the action site
// (LOCAL_OBJECT_DEFS and VERSIONS), to run in order.
std::vector<std::string> ActionSitePatchelStatements(std::size_t count);
