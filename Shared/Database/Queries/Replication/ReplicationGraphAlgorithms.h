#pragma once
// The two questions asked of a replication graph, answered with the Boost
// Graph Library: whether every server reaches every other one along some
// chain of edges, and the tree of shortest routes towards one server.
//
// Only usable edges count: weight not 0, and for the shortest paths also
// IsConnected. An edge whose end is not a server of the graph, or a root that
// is not one, throws ReplicationGraphException.

#include <map>

#include "Database/Queries/Replication/ReplicationGraph.h"

// True for an empty graph; otherwise whether all edges of non-zero weight
// (connected or not) make one strongly connected component.
bool IsStronglyConnected(const ReplicationGraph& graph);

// For every server, the next server on its lightest chain of usable edges
// towards the root (the destination of the chain's first edge); the root and
// every server without such a chain map to themselves. Weights add with
// saturation at 2147483647; a negative weight throws boost::negative_edge
// ("The graph may not contain an edge with negative weight."). Of several
// equally light chains the one found first stays.
std::map<ReplicationServerID, ReplicationServerID> GetShortestPathTree(const ReplicationGraph& graph,
                                                                       ReplicationServerID root);
