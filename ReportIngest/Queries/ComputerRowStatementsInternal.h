#pragma once
// The parts of ComputerRowStatements that only its own file and its tests use; not for
// other production code.

#include "ReportIngest/Queries/ComputerRowStatements.h"

// Run a statement with two parameters once per row (one array execute). An
// empty list touches nothing.
void ExecuteIDPairArray(SQLHDBC connection, const std::string& statementText, const std::vector<IDPairRow>& rows);
void ExecuteRelayFlagArray(SQLHDBC connection, const std::string& statementText, const std::vector<RelayFlagRow>& rows);
