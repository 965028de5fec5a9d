#pragma once
// The computers' report numbers as COMPUTERS holds them: what the fill
// cycle checks each report's range against, read whole at the start and by
// row version afterwards.

#include <sql.h>

#include <cstdint>

#include "ReportIngest/Acceptance/ReportNumberMap.h"

// Adds every COMPUTERS row whose row version lies between last + 1 (0 when
// last is 0) and the current row version, keeping the larger number for a
// computer already present; returns the current row version.
std::int64_t LoadReportNumbers(SQLHDBC connection, ReportNumberMap& map, std::int64_t lastRowVersion);
