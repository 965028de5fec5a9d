#pragma once
// The Patchels of the benchmarks' action site, as the site loader stores
// them: a title, a relevance clause, a description and a few headers each.

#include <cstddef>
#include <string>
#include <vector>
