#pragma once
// The parts of ReportAcceptance that only its own file and its tests use; not for
// other production code.

#include "ReportIngest/Acceptance/ReportAcceptance.h"

ReportDecision DecideReport(const ReportHeader& header, std::optional<std::uint32_t> storedNumber,
                            std::string_view expectedEpoch, bool ignoreSequenceNumbers);
