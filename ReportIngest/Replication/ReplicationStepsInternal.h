#pragma once
// The parts of ReplicationSteps that only its own file and its tests use; not for
// other production code.

#include "ReportIngest/Replication/ReplicationSteps.h"

// Step 32: moves the destination's database epoch forward to the source's;
// 1 when it moved, else 0 (also for a source without an epoch).
std::uint32_t ReplicateDatabaseEpoch(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                     ReplicationServerID destinationID, Interruptor& interruptor);
