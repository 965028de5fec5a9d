#pragma once
// What the replication engine decides with the graph: which servers this one
// pulls from directly, and through which of them each other server's rows
// reach it. Both follow the shortest paths of the graph towards this server.

#include <set>

#include "Database/Queries/Replication/ReplicationGraph.h"

// The servers whose lightest route into the server is their own edge.
std::set<ReplicationServerID> GetReplicationSources(const ReplicationGraph& graph, ReplicationServerID id);

// The direct source of the server through which the target's rows arrive;
// the target itself for the server, for a server that cannot reach it, for a
// direct source on its own edge, and for an ID that is no server.
ReplicationServerID GetReplicationNextHop(const ReplicationGraph& graph, ReplicationServerID id,
                                          ReplicationServerID target);
