#pragma once
// Reading the replication topology from a server database and writing it
// back: the servers that are not deleted, the edges of non-zero weight between
// them with their connectivity rows, and the administration tool's writes of
// servers and weights. No transaction of their own: each statement runs in
// the connection's current mode.

#include <sql.h>

#include "Database/Queries/Replication/ReplicationGraph.h"

// REPLICATION_SERVERS rows with IsDeleted = 0, by ID.
ReplicationServerMap GetReplicationServers(SQLHDBC connection);
// "{ call update_replication_servers( ?, ?, ?, ? ) }" per entry, in ID order:
// inserts or updates each row and clears its deletion mark; servers not in the
// map stay as they are.
void UpdateReplicationServers(SQLHDBC connection, const ReplicationServerMap& servers);

// The edges of REPLICATION_EDGE_WEIGHTS of non-zero weight between servers
// that are not deleted, joined with their connectivity rows: no row (or a
// NULL IsConnected) reads as connected, a NULL LastError as "", a NULL time
// as absent.
ReplicationEdgeMap GetReplicationEdges(SQLHDBC connection);
// "{ call update_replication_edge_weights( ?, ?, ? ) }" per entry, in key
// order; only the weights are written.
void UpdateReplicationEdgeWeights(SQLHDBC connection, const ReplicationEdgeMap& edges);

// Edges, then servers, on the same connection.
ReplicationGraph GetReplicationGraph(SQLHDBC connection);
// The servers, then the weights (the edge table's keys need both ends).
void UpdateReplicationGraph(SQLHDBC connection, const ReplicationGraph& graph);

// Writes edge states back: "{ call update_replication_edge_connectivity( ?, ?, ?, ?, ? ) }"
// per entry in key order, with the connected flag, the last replication
// time (NULL when absent) and the last error text; the weight is not written.
// The procedure counts each as a change made on this server. Stops at the
// first failing execution; the ones before it stay.
void UpdateEdgeConnectivity(SQLHDBC connection, const ReplicationEdgeMap& edges);
