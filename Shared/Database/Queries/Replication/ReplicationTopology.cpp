/*
 * Moves the replication topology between its tables and the graph records. Weights and connection
 * states live in separate tables: reading joins them into one edge, while writing has a function
 * for each. Readers run plain selects, and writers prepare one procedure call and execute it again
 * for each map entry. Entries missing from a map are not touched in the database, so a writer
 * removes nothing by leaving something out.
 */
#include "Database/Queries/Replication/ReplicationTopology.h"

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTimeStamp.h"

namespace {

constexpr const char* kServersQuery =
    "select ServerID, DNS, URL, IntervalSeconds from REPLICATION_SERVERS where IsDeleted = 0 ";

// The outer join keeps an edge that has a weight but no connectivity row yet; its last three
// columns are then NULL. Both ends must be servers that are not deleted, so deleting a server
// hides its edges without changing their rows.
constexpr const char* kEdgesQuery =
    "select Weights.SrcServerID,\t\t\t\t\t\t\t\t\n"
    "\t\tWeights.DstServerID,\t\t\t\t\t\t\t\t\n"
    "\t\tWeights.EdgeWeight,\t\t\t\t\t\t\t\t\t\n"
    "\t\tConnectivity.IsConnected,\t\t\t\t\t\t\t\n"
    "\t\tConnectivity.LastReplicationTime,\t\t\t\t\t\n"
    "\t\tConnectivity.LastError\t\t\t\t\t\t\t\t\n"
    "from   REPLICATION_EDGE_WEIGHTS Weights LEFT OUTER JOIN\t\n"
    "\t\tREPLICATION_EDGE_CONNECTIVITY Connectivity\t\t\t\n"
    "on   ( Weights.SrcServerID = Connectivity.SrcServerID\t\t\n"
    "\tand Weights.DstServerID\t= Connectivity.DstServerID )\t\n"
    " where Weights.EdgeWeight != 0\t\t\t\t\t\t\t\t\n"
    "   and Weights.DstServerID in ( select ServerID from REPLICATION_SERVERS where IsDeleted = 0 ) \n"
    "\tand Weights.SrcServerID in ( select ServerID from REPLICATION_SERVERS where IsDeleted = 0 ) \n";

}  // namespace

ReplicationServerMap GetReplicationServers(SQLHDBC connection) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect(kServersQuery);
    ODBCColumnReader columns(statement);
    ReplicationServerMap servers;
    while (columns.Fetch()) {
        // The calls on the reader follow the order of the select list, here and in the edge reader
        // below.
        const ReplicationServerID id = columns.TinyInteger();
        ReplicationServer server;
        server.DNS = columns.Text().substr(0, 256);
        server.URL = columns.Text().substr(0, 256);
        // IntervalSeconds holds an unsigned 32-bit number of seconds.
        const auto seconds = static_cast<std::uint32_t>(columns.Integer());
        // The interval counts microseconds, so 300 seconds become 300000000. The number is widened
        // to 64 bits before multiplying, as a 32-bit product would overflow from 4295 seconds on.
        server.Interval = TimeInterval(static_cast<std::int64_t>(seconds) * 1000000);
        servers[id] = std::move(server);
    }
    return servers;
}

void UpdateReplicationServers(SQLHDBC connection, const ReplicationServerMap& servers) {
    ODBCStatement statement(connection);
    statement.Prepare("{ call update_replication_servers( ?, ?, ?, ? ) }");
    for (const auto& [id, server] : servers) {
        // The statement is prepared once and used for each server, so the bindings of the previous
        // one must go before new ones are added from the first question mark.
        statement.ResetParameters();
        ODBCParameters parameters(statement);
        parameters.TinyInteger(id);
        parameters.Text(server.DNS, 256);
        parameters.Text(server.URL, 256);
        // Only whole seconds are stored, so 1500000 microseconds become 1. The two casts keep the
        // bits of the unsigned number in a signed column: 3000000000 goes in as -1294967296, and
        // the reader's cast turns it back.
        parameters.Integer(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(server.Interval.GetMicroseconds() / 1000000)));
        statement.Execute();
        statement.CloseCursor();
    }
}

ReplicationEdgeMap GetReplicationEdges(SQLHDBC connection) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect(kEdgesQuery);
    ODBCColumnReader columns(statement);
    ReplicationEdgeMap edges;
    while (columns.Fetch()) {
        ReplicationEdgeKey key;
        key.SrcServerID = columns.TinyInteger();
        key.DstServerID = columns.TinyInteger();
        ReplicationEdge edge;
        edge.EdgeWeight = columns.Integer();
        const std::optional<std::int16_t> connected = columns.OptionalSmallInteger();
        // With no connectivity row the value is NULL, and the edge counts as connected until a
        // failure is recorded. Otherwise any number but 0 means connected.
        edge.IsConnected = !connected || *connected != 0;
        const std::optional<TIMESTAMP_STRUCT> time = columns.OptionalTimestamp();
        // A NULL time leaves the field empty, which means no replication has been recorded, and
        // not a zero date.
        if (time) edge.LastReplicationTime = ConvertFromSQLTimeStamp(*time);
        edge.LastError = columns.OptionalText().value_or("");
        edges[key] = std::move(edge);
    }
    return edges;
}

// A weight of 0 is written like any other. As the reader skips such rows, this is how an edge is
// taken out of the graph.
void UpdateReplicationEdgeWeights(SQLHDBC connection, const ReplicationEdgeMap& edges) {
    ODBCStatement statement(connection);
    statement.Prepare("{ call update_replication_edge_weights( ?, ?, ? ) }");
    for (const auto& [key, edge] : edges) {
        statement.ResetParameters();
        ODBCParameters parameters(statement);
        parameters.TinyInteger(key.SrcServerID);
        parameters.TinyInteger(key.DstServerID);
        parameters.Integer(edge.EdgeWeight);
        statement.Execute();
        statement.CloseCursor();
    }
}

ReplicationGraph GetReplicationGraph(SQLHDBC connection) {
    ReplicationGraph graph;
    graph.Edges = GetReplicationEdges(connection);
    graph.Servers = GetReplicationServers(connection);
    return graph;
}

// The states, times and errors held in the graph's edges are not written here; they need
// UpdateEdgeConnectivity.
void UpdateReplicationGraph(SQLHDBC connection, const ReplicationGraph& graph) {
    UpdateReplicationServers(connection, graph.Servers);
    UpdateReplicationEdgeWeights(connection, graph.Edges);
}

void UpdateEdgeConnectivity(SQLHDBC connection, const ReplicationEdgeMap& edges) {
    ODBCStatement statement(connection);
    statement.Prepare("{ call update_replication_edge_connectivity( ?, ?, ?, ?, ? ) }");
    for (const auto& [key, edge] : edges) {
        statement.ResetParameters();
        ODBCParameters parameters(statement);
        parameters.TinyInteger(key.SrcServerID);
        parameters.TinyInteger(key.DstServerID);
        parameters.TinyInteger(static_cast<std::uint8_t>(edge.IsConnected ? 1 : 0));
        if (edge.LastReplicationTime) {
            // The edge is const and the conversion changes the time, so it works on a copy. The
            // column has no offset, so the time is stored at offset 0: 08:00 at an offset of 3600
            // seconds goes in as 07:00.
            ZonedTime time = *edge.LastReplicationTime;
            time.ConvertToOffset(0);
            parameters.Timestamp(time);
        } else {
            // An empty optional binds NULL, so the parameter count stays at five and the reader
            // gets back an edge without a time.
            parameters.Timestamp(std::optional<TIMESTAMP_STRUCT>());
        }
        parameters.LongText(edge.LastError);
        statement.Execute();
        statement.CloseCursor();
    }
}
