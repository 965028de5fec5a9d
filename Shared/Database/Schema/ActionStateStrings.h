#pragma once
// The display texts of action states and the defaults a new deployment's
// main server needs (the public "Policy" action preset and the two editable
// unmanaged-asset field types).

#include "Database/Interface/DatabaseConnection.h"

// Rewrites ACTIONSTATESTRINGS and, on server 0, seeds the defaults that are
// missing. Each statement runs on its own; the first failure propagates.
void InitializeActionStateStrings(DatabaseConnection& connection);
