#pragma once
// The replication topology of a deployment as records: the servers (vertices),
// the weighted edges between them and, on each edge, the last known state of
// replication along it. An edge (source, destination) means that the
// destination pulls rows from the source. The graph is a plain value: copied,
// compared and passed by reference.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/ZonedTime.h"

// Server IDs are the TINYINT ServerID of the schema.
using ReplicationServerID = std::uint8_t;

struct ReplicationServer {
    std::string DNS;        // host of the server's database server (at most 256 characters)
    std::string URL;        // address of the server's root server (at most 256 characters)
    TimeInterval Interval;  // IntervalSeconds x 1,000,000: how often the server replicates

    friend bool operator==(const ReplicationServer&, const ReplicationServer&) = default;
};

struct ReplicationEdgeKey {
    ReplicationServerID SrcServerID = 0;
    ReplicationServerID DstServerID = 0;

    friend auto operator<=>(const ReplicationEdgeKey&, const ReplicationEdgeKey&) = default;
};

struct ReplicationEdge {
    std::int32_t EdgeWeight = 1;                   // 0: no connection (never read into a graph)
    bool IsConnected = true;                       // whether the last replication along the edge succeeded
    std::string LastError;                         // last error, progress or interruption text
    std::optional<ZonedTime> LastReplicationTime;  // offset 0; absent when NULL
};

using ReplicationServerMap = std::map<ReplicationServerID, ReplicationServer>;
using ReplicationEdgeMap = std::map<ReplicationEdgeKey, ReplicationEdge>;

// Lookup failures and an inconsistent graph; no text of their own.
VNT_DECLARE_EXCEPTION(NoSuchReplicationServer, DebuggableException);
VNT_DECLARE_EXCEPTION(NoSuchReplicationEdge, DebuggableException);
VNT_DECLARE_EXCEPTION(ReplicationGraphException, DebuggableException);

class ReplicationGraph {
public:
    ReplicationServerMap Servers;
    ReplicationEdgeMap Edges;

    // NoSuchReplicationServer / NoSuchReplicationEdge when absent.
    ReplicationServer& GetServer(ReplicationServerID id);
    const ReplicationServer& GetServer(ReplicationServerID id) const;
    ReplicationEdge& GetEdge(const ReplicationEdgeKey& key);
    const ReplicationEdge& GetEdge(const ReplicationEdgeKey& key) const;

    // True when the graphs differ in what the administration tool writes:
    // edge keys (in order) and weights, and the servers. Edge states are not
    // compared.
    bool Differs(const ReplicationGraph& other) const;
    // Copies IsConnected, LastError and LastReplicationTime of every edge of
    // the newer reading that this graph has too; weights stay.
    void CopyConnectivity(const ReplicationGraph& newer);
    // Inserts the other graph's edges this graph lacks and copies the weight
    // of the others. Servers are not touched.
    void MergeEdges(const ReplicationGraph& other);

    // Whether replication into the server is due: no incoming edge has a last
    // replication time, or the most recent one is at least the server's
    // interval before now. NoSuchReplicationServer when a time exists and the
    // server does not.
    bool IsReplicationDue(ReplicationServerID id) const;
    bool IsReplicationDue(ReplicationServerID id, Instant now) const;
};
