#pragma once
// History for the charts: computers over time, relevant Patchels over time by
// severity, and the statistical bins of one retrieved property merged into
// one series.

#include <sql.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Database/Queries/History/StatisticalBins.h"
#include "Sharewell/Time/Instant.h"

struct HistoricalPatchelCount {
    Instant Time;
    // By severity (byte order; a NULL severity is "").
    std::map<std::string, std::int32_t> Counts;

    friend bool operator==(const HistoricalPatchelCount&, const HistoricalPatchelCount&) = default;
};

// Times are taken as UTC; a later row of one time replaces an earlier one.
void FetchHistoricalComputerCounts(SQLHDBC connection, std::map<Instant, std::uint32_t>& counts);
void FetchHistoricalPatchelCounts(SQLHDBC connection, std::map<Instant, HistoricalPatchelCount>& counts);

// Appends the merged series of the property's bins. Values at or beyond the
// largest finite double read as infinities. A NULL value counts as absent:
// it takes the value of an empty bin for its column; a row without its start
// or duration is left out.
void FetchStatisticalBins(SQLHDBC connection, const RetrievedPropertyID& property,
                          std::vector<TimedStatisticalBin>& series);
