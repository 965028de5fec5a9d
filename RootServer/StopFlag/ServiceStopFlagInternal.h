#pragma once
// The parts of ServiceStopFlag that only its own file and its tests use; not
// for other production code.

#include "RootServer/StopFlag/ServiceStopFlag.h"

// Lowers the flag again, for tests that run several services in one process.
void ClearServiceStoppingForTests();
