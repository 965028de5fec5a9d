#pragma once
// The parts of FillPass that only its own file and its tests use; not for
// other production code.

#include "ReportIngest/Batches/FillPass.h"

// Inside a catch handler: true when the database refused the rows for what
// they hold (a data exception, a constraint, a refusal raised by a routine)
// rather than for its own state (lost connection, deadlock, time-out,
// missing object), so that the same rows would be refused again.
bool IsContentRefusal();
