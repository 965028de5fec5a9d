#pragma once
// The parts of IssueCountTree that only its own file and its tests use; not
// for other production code.

#include <cstdint>

#include "WebReports/Pages/IssueReports/IssueCountTree.h"

// How the trees were served so far: made by a walk of the results, or
// served from the kept tree.
struct IssueCountTreeCounts {
    std::uint64_t made = 0;
    std::uint64_t served = 0;
};
IssueCountTreeCounts GetIssueCountTreeCounts();
