#pragma once
// The parts of Replicate that only its own file and its tests use; not for
// other production code.

#include "ReportIngest/Replication/Replicate.h"

// The time of the last server-list notification (process-wide); for tests.
void ResetReplicationNotificationTime();
