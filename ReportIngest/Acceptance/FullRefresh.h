#pragma once
// Full refreshes within one fill pass. A message whose range starts at 0
// reports everything again; Patchel results queued from earlier reports of
// the same computer in the same pass are superseded by it, and relevant
// results it did not report are set to not relevant after the write.

#include <cstdint>
#include <map>
#include <vector>

#include "ReportIngest/Message/ResultsMessage.h"
#include "Sharewell/Log/LogManager.h"

// Computer ID to the highest range end among its accepted full refreshes of
// the pass.
using FullRefreshMap = std::map<std::uint32_t, std::uint32_t>;

// Records an accepted message when it is a full refresh (range start 0).
void RecordFullRefresh(FullRefreshMap& map, const ResultsMessage& message);

// True when a queued Patchel result (computer, report number) is to be
// dropped before writing: its computer sent a full refresh in this pass with
// a higher range end. Report numbers are compared unsigned.
bool IsSupersededByFullRefresh(const FullRefreshMap& map, std::uint32_t computerID, std::uint32_t reportNumber);

// Removes the superseded rows; Row needs ComputerID and ReportNumber fields
// (the report number as stored in the row, compared by its low 32 bits).
template <typename Row>
std::size_t DropSupersededPatchelResults(std::vector<Row>& rows, const FullRefreshMap& map) {
    if (map.empty()) return 0;
    const auto before = rows.size();
    std::erase_if(rows, [&map](const Row& row) {
        return IsSupersededByFullRefresh(map, static_cast<std::uint32_t>(row.ComputerID),
                                         static_cast<std::uint32_t>(row.ReportNumber));
    });
    return before - rows.size();
}

// The "debug" lines for Patchel results set to not relevant after a full
// refresh: nothing for an empty list or when the log is off; otherwise the
// warning line and one line per result. Result needs SiteID, PatchelID and
// ComputerID fields.
void LogFalsingWarning();
void LogFalsedPatchelResult(std::int32_t siteID, std::int32_t patchelID, std::int32_t computerID);

template <typename Result>
void LogFalsedPatchelResults(const std::vector<Result>& results) {
    if (results.empty() || !LogManager::IsLogEnabled("debug")) return;
    LogFalsingWarning();
    for (const Result& result : results) LogFalsedPatchelResult(result.SiteID, result.PatchelID, result.ComputerID);
}
