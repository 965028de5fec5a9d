#pragma once
// The parts of RowWriters that only its own file and its tests use; not for
// other production code.

#include "WebReports/ReportCore/RowWriters.h"

// ExceptionPL "Trying to access a y-value that is not defined..." for a series the point lacks.
void PrintDataPointRow(const ReportTableContext& context, const DataPointRow& point);
