/*
 * Looks up, compares and merges replication graphs and decides when a server has to pull again.
 * The work rests on two ordered maps, so two graphs can be compared by walking them side by side.
 * Edge weights and edge states travel separately: MergeEdges brings weights, CopyConnectivity
 * brings states.
 */
#include "Database/Queries/Replication/ReplicationGraph.h"

#include "Sharewell/Time/Clock.h"

ReplicationServer& ReplicationGraph::GetServer(ReplicationServerID id) {
    const auto found = Servers.find(id);
    // Throws instead of inserting an empty server, as the map's operator[] would do.
    if (found == Servers.end()) throw NoSuchReplicationServer();
    return found->second;
}

const ReplicationServer& ReplicationGraph::GetServer(ReplicationServerID id) const {
    const auto found = Servers.find(id);
    if (found == Servers.end()) throw NoSuchReplicationServer();
    return found->second;
}

ReplicationEdge& ReplicationGraph::GetEdge(const ReplicationEdgeKey& key) {
    const auto found = Edges.find(key);
    if (found == Edges.end()) throw NoSuchReplicationEdge();
    return found->second;
}

const ReplicationEdge& ReplicationGraph::GetEdge(const ReplicationEdgeKey& key) const {
    const auto found = Edges.find(key);
    if (found == Edges.end()) throw NoSuchReplicationEdge();
    return found->second;
}

bool ReplicationGraph::Differs(const ReplicationGraph& other) const {
    // Also guards the loops below, which test only the end of this graph's maps while stepping
    // through both.
    if (Edges.size() != other.Edges.size() || Servers.size() != other.Servers.size()) return true;
    for (auto a = Edges.begin(), b = other.Edges.begin(); a != Edges.end(); ++a, ++b) {
        if (a->first != b->first || a->second.EdgeWeight != b->second.EdgeWeight) return true;
    }
    for (auto a = Servers.begin(), b = other.Servers.begin(); a != Servers.end(); ++a, ++b) {
        if (a->first != b->first || !(a->second == b->second)) return true;
    }
    return false;
}

void ReplicationGraph::CopyConnectivity(const ReplicationGraph& newer) {
    for (const auto& [key, edge] : newer.Edges) {
        const auto mine = Edges.find(key);
        // An edge known only to the newer graph is passed over, so the set of edges stays as it
        // was.
        if (mine == Edges.end()) continue;
        mine->second.IsConnected = edge.IsConnected;
        mine->second.LastError = edge.LastError;
        mine->second.LastReplicationTime = edge.LastReplicationTime;
    }
}

void ReplicationGraph::MergeEdges(const ReplicationGraph& other) {
    for (const auto& [key, edge] : other.Edges) {
        const auto [mine, inserted] = Edges.emplace(key, edge);
        // emplace leaves an existing edge untouched, so only its weight is replaced and its state
        // stays; a new edge arrives with its state.
        if (!inserted) mine->second.EdgeWeight = edge.EdgeWeight;
    }
}

bool ReplicationGraph::IsReplicationDue(ReplicationServerID id) const {
    return IsReplicationDue(id, GetCurrentInstant());
}

bool ReplicationGraph::IsReplicationDue(ReplicationServerID id, Instant now) const {
    std::optional<ZonedTime> latest;
    for (const auto& [key, edge] : Edges) {
        // An incoming edge that has no time yet is passed over, so it does not make the server due
        // while another edge has a recent time.
        if (key.DstServerID != id || !edge.LastReplicationTime) continue;
        if (!latest || latest->IsBefore(*edge.LastReplicationTime)) latest = edge.LastReplicationTime;
    }
    if (!latest) return true;
    ZonedTime latestAtZero = *latest;
    latestAtZero.ConvertToOffset(0);
    // Scaled to microseconds like the interval: with an interval of 60 seconds, 59 elapsed give
    // 59000000, less than 60000000, so not due; 60 are due.
    const std::int64_t elapsed = ZonedTime::FromInstant(now, 0).SecondsSince(latestAtZero) * 1000000;
    return elapsed >= GetServer(id).Interval.GetMicroseconds();
}
