/*
 * Keeps the highest full-refresh range end per computer, tells from it whether a queued result is
 * outdated, and writes the debug lines for falsed results.
 */
#include "ReportIngest/Acceptance/FullRefresh.h"

#include "Sharewell/Log/LogStream.h"

void RecordFullRefresh(FullRefreshMap& map, const ResultsMessage& message) {
    if (message.ReportSequenceRangeStart != 0) return;
    auto [it, inserted] = map.emplace(message.ComputerID, message.ReportSequenceRangeEnd);
    if (!inserted && it->second < message.ReportSequenceRangeEnd) it->second = message.ReportSequenceRangeEnd;
}

bool IsSupersededByFullRefresh(const FullRefreshMap& map, std::uint32_t computerID, std::uint32_t reportNumber) {
    const auto it = map.find(computerID);
    // Strictly below: with 9 recorded, a row numbered 6 is superseded, while one numbered 9 came
    // with the refresh itself and stays.
    return it != map.end() && reportNumber < it->second;
}

void LogFalsingWarning() {
    LogStream("debug") << "WARNING: Falsing Patchel results which were not reported during full refresh.";
}

void LogFalsedPatchelResult(std::int32_t siteID, std::int32_t patchelID, std::int32_t computerID) {
    LogStream("debug") << "Falsing Patchel Result for (site:" << siteID << ", patchel:" << patchelID
                       << ", computerID:" << computerID << ").";
}
