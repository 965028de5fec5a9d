#pragma once
// The parts of ColumnSorting that only its own file and its tests use; not for
// other production code.

#include "WebReports/Base/ReportProgress/ColumnSorting.h"

// The columns of an order text, primary first: "-4-0-2" gives 2, 0, 4.
std::vector<std::int32_t> ParseColumnOrder(std::string_view text);
