#pragma once
// Computer ID to the highest report number taken for it. Ordered by computer
// ID, which is the order of the sequence-update body.

#include <cstdint>
#include <map>

using ReportNumberMap = std::map<std::uint32_t, std::uint32_t>;

// Keeps the larger of the stored and the given number (unsigned comparison):
// the rule for numbers read from the database.
inline void MergeReportNumber(ReportNumberMap& map, std::uint32_t computerID, std::uint32_t reportNumber) {
    auto [it, inserted] = map.emplace(computerID, reportNumber);
    if (!inserted && it->second < reportNumber) it->second = reportNumber;
}
