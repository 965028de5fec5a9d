#include "ReportIngest/Replication/ReplicationSources.h"

#include "Database/Queries/Replication/ReplicationGraphAlgorithms.h"

std::set<ReplicationServerID> GetReplicationSources(const ReplicationGraph& graph, ReplicationServerID id) {
    std::set<ReplicationServerID> sources;
    for (const auto& [server, next] : GetShortestPathTree(graph, id)) {
        if (next == id && server != id) sources.insert(server);
    }
    return sources;
}

ReplicationServerID GetReplicationNextHop(const ReplicationGraph& graph, ReplicationServerID id,
                                          ReplicationServerID target) {
    const auto tree = GetShortestPathTree(graph, id);
    ReplicationServerID v = target;
    // A chain of the tree is at most one step per server long.
    for (std::size_t steps = 0; steps <= tree.size(); ++steps) {
        const auto found = tree.find(v);
        if (found == tree.end()) return target;
        const ReplicationServerID p = found->second;
        if (p == v) return target;
        if (p == id) return v;
        v = p;
    }
    return target;
}
