#pragma once
// The parts of ActionResults that only its own file and its tests use; not for
// other production code.

#include "Database/Queries/Results/ActionResults.h"

void GetChangedPatchelResults(SQLHDBC connection, PatchelResultsRowReceiver& receiver, std::uint64_t lastSequence,
                              std::uint64_t upperBound, std::uint64_t partRows = kPatchelResultPartRows);
