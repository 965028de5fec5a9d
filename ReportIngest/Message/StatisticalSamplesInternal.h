#pragma once
// The parts of StatisticalSamples that only its own file and its tests use; not for
// other production code.

#include "ReportIngest/Message/StatisticalSamples.h"

// "boolean", "integer" and "floating point", exactly.
bool IsStatisticalSampleType(std::string_view typeName);

// Decimal number with optional sign, fraction, exponent; blanks among the
// digits count for nothing. NotAFloatingPoint otherwise (also for inf/nan).
double ParseDecimalFloat(std::string_view text);
