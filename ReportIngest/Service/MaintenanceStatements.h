#pragma once
// The statements of the fill cycle itself: the daily upkeep of the server
// database (the report numbers it reads are ReportNumberLookup.h's).

#include <sql.h>

#include <cstdint>

// Whether HISTORICAL_COMPUTER_COUNTS already has a row of the database
// server's current local day.
bool HistoricalCountsDoneToday(SQLHDBC connection);
// "{call update_historical_counts}".
void UpdateHistoricalCounts(SQLHDBC connection);
// Marks deleted the computers that have not reported for the number of days.
void MarkStaleComputersDeleted(SQLHDBC connection, std::uint32_t days);
