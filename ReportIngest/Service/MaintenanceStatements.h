#pragma once
// The statements of the fill cycle itself: the report numbers of the
// computers, and the daily upkeep of the server database.

#include <sql.h>

#include <cstdint>

#include "ReportIngest/Acceptance/ReportNumberMap.h"

// Adds every COMPUTERS row whose row version lies between last + 1 (0 when
// last is 0) and the current row version, keeping the larger number for a
// computer already present; returns the current row version.
std::int64_t LoadReportNumbers(SQLHDBC connection, ReportNumberMap& map, std::int64_t lastRowVersion);

// Whether HISTORICAL_COMPUTER_COUNTS already has a row of the database
// server's current local day.
bool HistoricalCountsDoneToday(SQLHDBC connection);
// "{call update_historical_counts}".
void UpdateHistoricalCounts(SQLHDBC connection);
// Marks deleted the computers that have not reported for the number of days.
void MarkStaleComputersDeleted(SQLHDBC connection, std::uint32_t days);
