#pragma once
// The parts of ComputerTable that only its own file and its tests use; not for
// other production code.

#include "WebReports/Pages/ComputerTable/ComputerTable.h"

// Computer Name (kind 4), Computer ID (5), Database (2), Last Report Time
// (6) and, for a non-empty title, the extra column (36); all sortable.
void BuildComputerTableColumns(ReportColumnList& columns, std::string_view extraTitle);

const ComputerTable& ComputerColumns();
