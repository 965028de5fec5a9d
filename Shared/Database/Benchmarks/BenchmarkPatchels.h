#pragma once
// The Patchels of the benchmarks' action site, as the site loader stores
// them: a title, a relevance clause, a description and a few headers each.

#include <cstddef>
#include <string>
#include <vector>

// The statements that insert Patchels 1 to count of the action site
// (LOCAL_OBJECT_DEFS and VERSIONS), to run in order.
std::vector<std::string> ActionSitePatchelStatements(std::size_t count);
