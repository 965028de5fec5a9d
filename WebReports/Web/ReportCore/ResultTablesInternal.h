#pragma once
// The parts of ResultTables that only its own file and its tests use; not for
// other production code.

#include "WebReports/Web/ReportCore/ResultTables.h"

// A row of the label in bold and the number.
void WriteLabelNumberRow(WebReportsHTML& writer, const Html& label, std::int32_t number);
