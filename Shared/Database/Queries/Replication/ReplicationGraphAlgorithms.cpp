/*
 * Translates a replication graph into a Boost graph and runs the library's algorithms on it. Boost
 * numbers vertices from 0, so VertexIndex and ServerAt convert between server IDs and positions in
 * the ordered server map. Both directions rely on the same map order, so the map must not change
 * during a call. The graph is built anew on every call and nothing is kept between calls.
 */
#include "Database/Queries/Replication/ReplicationGraphAlgorithms.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/graph/strong_components.hpp>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using Digraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                      boost::property<boost::edge_weight_t, std::int32_t>>;

// Vertex index of a server: its position in the ordered server map.
std::size_t VertexIndex(const ReplicationGraph& graph, ReplicationServerID id) {
    // With servers 2, 5 and 9 the indices are 0, 1 and 2, so gaps between IDs make no unused
    // vertices.
    std::size_t index = 0;
    for (const auto& entry : graph.Servers) {
        if (entry.first == id) return index;
        ++index;
    }
    throw ReplicationGraphException();
}

// The inverse of VertexIndex; the index must be below the number of servers, as nothing here
// checks it.
ReplicationServerID ServerAt(const ReplicationGraph& graph, std::size_t index) {
    auto it = graph.Servers.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    return it->first;
}

// Addition that saturates at the largest distance instead of overflowing.
struct SaturatingPlus {
    std::int32_t infinity;
    std::int32_t operator()(std::int32_t a, std::int32_t b) const {
        if (a == infinity || b == infinity) return infinity;
        // Compares before adding, so the sum cannot overflow: for a = 2147483000 and b = 1000 only
        // 647 is left, and the result is infinity.
        if (b > 0 && infinity - a < b) return infinity;
        return a + b;
    }
};

}  // namespace

bool IsStronglyConnected(const ReplicationGraph& graph) {
    // An empty graph has no components, so the count below would be 0 and the answer false.
    if (graph.Servers.empty()) return true;
    Digraph digraph(graph.Servers.size());
    for (const auto& [key, edge] : graph.Edges) {
        // Skipped before its ends are looked up, so an edge of weight 0 to an unknown server
        // throws nothing.
        if (edge.EdgeWeight == 0) continue;
        boost::add_edge(VertexIndex(graph, key.SrcServerID), VertexIndex(graph, key.DstServerID), edge.EdgeWeight,
                        digraph);
    }
    std::vector<int> component(graph.Servers.size());
    const int count = boost::strong_components(
        digraph, boost::make_iterator_property_map(component.begin(), boost::get(boost::vertex_index, digraph)));
    // Only the number of components matters. A single server without edges is one component and
    // gives true.
    return count == 1;
}

std::map<ReplicationServerID, ReplicationServerID> GetShortestPathTree(const ReplicationGraph& graph,
                                                                       ReplicationServerID root) {
    const std::size_t rootIndex = VertexIndex(graph, root);
    // Reversed view: each usable edge is walked from its destination back to
    // its source, so distances are those of chains leading into the root.
    Digraph digraph(graph.Servers.size());
    for (const auto& [key, edge] : graph.Edges) {
        if (edge.EdgeWeight == 0 || !edge.IsConnected) continue;
        // The ends are swapped here. With edges 1 to 2 and 2 to 3 and root 3, the search walks 3,
        // 2, 1.
        boost::add_edge(VertexIndex(graph, key.DstServerID), VertexIndex(graph, key.SrcServerID), edge.EdgeWeight,
                        digraph);
    }
    std::vector<std::size_t> predecessor(graph.Servers.size());
    std::vector<std::int32_t> distance(graph.Servers.size());
    const std::int32_t infinity = std::numeric_limits<std::int32_t>::max();
    // Each vertex starts as its own predecessor and changes only when a smaller distance is found.
    // A server that is not reached, or whose distance saturates at infinity, therefore keeps
    // itself.
    boost::dijkstra_shortest_paths(
        digraph, rootIndex,
        boost::predecessor_map(
            boost::make_iterator_property_map(predecessor.begin(), boost::get(boost::vertex_index, digraph)))
            .distance_map(boost::make_iterator_property_map(distance.begin(), boost::get(boost::vertex_index, digraph)))
            .distance_inf(infinity)
            .distance_zero(0)
            .distance_compare(std::less<std::int32_t>())
            .distance_combine(SaturatingPlus{infinity}));
    std::map<ReplicationServerID, ReplicationServerID> tree;
    for (std::size_t index = 0; index < predecessor.size(); ++index) {
        // A predecessor in the reversed graph is the next server towards the root in the real one:
        // in the example above 1 maps to 2, 2 to 3 and 3 to itself.
        tree[ServerAt(graph, index)] = ServerAt(graph, predecessor[index]);
    }
    return tree;
}
