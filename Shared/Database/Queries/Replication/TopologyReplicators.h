#pragma once
// The replication of the three topology tables, which the administration tool
// runs itself when a server joins a deployment (source: an existing server,
// destination: the new one) and the replication engine runs as three of its
// steps. Each returns the rows the destination applied; StopRequest when the
// interruptor asked to stop (after the sequences reached were recorded).

#include <sql.h>

#include <cstdint>

#include "Database/Queries/Replication/ReplicationGraph.h"
#include "Sharewell/Threads/Interruptor.h"

// A replicate function of one table step.
using TableReplicateFunction = std::uint32_t (*)(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                                 ReplicationServerID destinationID, Interruptor& interruptor);

std::uint32_t ReplicateReplicationServers(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                          ReplicationServerID destinationID, Interruptor& interruptor);
std::uint32_t ReplicateReplicationEdgeWeights(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                              ReplicationServerID destinationID, Interruptor& interruptor);
std::uint32_t ReplicateReplicationEdgeConnectivity(SQLHDBC source, SQLHDBC destination, ReplicationServerID sourceID,
                                                   ReplicationServerID destinationID, Interruptor& interruptor);
