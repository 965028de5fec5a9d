#pragma once
// The parts of TopologyReplicators that only its own file and its tests use; not for
// other production code.

#include "Database/Queries/Replication/TopologyReplicators.h"

// One table step over the common row loop: the replicator, its run, and the
// rows and recorded sequences committed together in one destination
// transaction (nested in the caller's when there is one).
std::uint32_t ReplicateTableStep(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                 ReplicationServerID destinationID, Interruptor& interruptor, const char* tableName,
                                 const char* columnList);
