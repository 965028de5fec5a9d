#pragma once
// The parts of ActionFlags that only its own file and its tests use; not for
// other production code.

#include "Database/Queries/Objects/ActionFlags.h"

// Marks the flags row deleted with a new version vector and a local origin;
// an action without a row is left as it is.
void DeleteActionFlags(DatabaseConnection& connection, ActionID action);
