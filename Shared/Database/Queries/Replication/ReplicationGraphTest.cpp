// The graph records and algorithms on graphs built in memory.

#include <gtest/gtest.h>

#include <boost/config.hpp>
#include <boost/graph/exception.hpp>

#include "Database/Queries/Replication/ReplicationGraph.h"
#include "Database/Queries/Replication/ReplicationGraphAlgorithms.h"
#include "Sharewell/Time/Clock.h"

namespace {

// Each ID yields a name made from it, so 2 gives the DNS name db2. The graph has no edges yet, and
// each server's interval is 600 seconds.
ReplicationGraph Servers(std::initializer_list<ReplicationServerID> ids) {
    ReplicationGraph graph;
    for (ReplicationServerID id : ids) {
        graph.Servers[id] = ReplicationServer{"db" + std::to_string(id), "http://s" + std::to_string(id) + ":52311/",
                                              TimeInterval::Seconds(600)};
    }
    return graph;
}

// The whole record is assigned, so a second call for the same pair replaces weight and state and
// clears any error or time set before. The ends are not checked against Servers; a test below
// relies on that to build an edge to an unknown server.
void AddEdge(ReplicationGraph& graph, ReplicationServerID source, ReplicationServerID destination, std::int32_t weight,
             bool connected = true) {
    ReplicationEdge edge;
    edge.EdgeWeight = weight;
    edge.IsConnected = connected;
    graph.Edges[{source, destination}] = edge;
}

constexpr ReplicationServerID A = 1, B = 2, C = 3;

}  // namespace

TEST(ReplicationGraph, DiffersOnlyInWhatTheToolWrites) {
    ReplicationGraph one = Servers({A, B});
    AddEdge(one, A, B, 1);
    ReplicationGraph two = one;
    // The connection state and the last error are changed together, and neither may count as a
    // difference.
    two.Edges[{A, B}].IsConnected = false;
    two.Edges[{A, B}].LastError = "down";
    EXPECT_FALSE(one.Differs(two));
    two.Edges[{A, B}].EdgeWeight = 2;
    EXPECT_TRUE(one.Differs(two));
    // Starting again from a copy of the first graph lets each check see a single kind of change: a
    // weight, a server field, or an added edge.
    two = one;
    two.Servers[B].URL = "http://other/";
    EXPECT_TRUE(one.Differs(two));
    two = one;
    AddEdge(two, B, A, 1);
    EXPECT_TRUE(one.Differs(two));
}

// The two operations run in opposite directions: the first takes states and leaves weights, the
// second takes weights and brings in new edges.
TEST(ReplicationGraph, CopyConnectivityKeepsWeightsAndMergeEdgesKeepsStates) {
    ReplicationGraph edited = Servers({A, B, C});
    AddEdge(edited, A, B, 7);
    ReplicationGraph reading = Servers({A, B, C});
    AddEdge(reading, A, B, 1, false);
    reading.Edges[{A, B}].LastError = "refused";
    reading.Edges[{A, B}].LastReplicationTime = ZonedTime::FromInstant(Instant(1000000), 0);
    AddEdge(reading, B, C, 3);
    edited.CopyConnectivity(reading);
    // B to C exists in the reading alone, so a count of one shows that copying connectivity adds
    // no edge.
    EXPECT_EQ(edited.Edges.size(), 1u);
    EXPECT_EQ(edited.GetEdge({A, B}).EdgeWeight, 7);
    EXPECT_FALSE(edited.GetEdge({A, B}).IsConnected);
    EXPECT_EQ(edited.GetEdge({A, B}).LastError, "refused");
    ASSERT_TRUE(edited.GetEdge({A, B}).LastReplicationTime);

    edited.MergeEdges(reading);
    // After the merge the reading's weight 1 has replaced the edited 7, and its edge B to C has
    // come along.
    EXPECT_EQ(edited.GetEdge({A, B}).EdgeWeight, 1);
    EXPECT_EQ(edited.GetEdge({B, C}).EdgeWeight, 3);
    EXPECT_THROW(edited.GetEdge({C, A}), NoSuchReplicationEdge);
    EXPECT_THROW(edited.GetServer(9), NoSuchReplicationServer);
}

TEST(ReplicationGraph, StrongConnectivityCountsEveryEdgeOfWeight) {
    // Without a pair of servers to join there is nothing to fail, so an empty graph and a lone
    // server both count as connected.
    EXPECT_TRUE(IsStronglyConnected(ReplicationGraph()));
    EXPECT_TRUE(IsStronglyConnected(Servers({A})));
    ReplicationGraph graph = Servers({A, B});
    AddEdge(graph, A, B, 1);
    EXPECT_FALSE(IsStronglyConnected(graph));
    AddEdge(graph, B, A, 1, false);  // a failed edge still joins the servers
    EXPECT_TRUE(IsStronglyConnected(graph));
    graph.Edges[{B, A}].EdgeWeight = 0;  // weight 0: no edge
    EXPECT_FALSE(IsStronglyConnected(graph));
    AddEdge(graph, A, 9, 1);  // an end that is no server
    EXPECT_THROW(IsStronglyConnected(graph), ReplicationGraphException);
}

// The result maps each server to its next hop on the way to the root. The root, and a server with
// no route, map to themselves.
TEST(ReplicationGraph, ShortestPathTreeLeadsTowardsTheRoot) {
    ReplicationGraph graph = Servers({A, B, C});
    AddEdge(graph, A, B, 1);
    AddEdge(graph, B, C, 100);
    AddEdge(graph, A, C, 10000);
    auto tree = GetShortestPathTree(graph, C);
    // From A the way through B costs 1 + 100 = 101 against 10000 for the direct edge, so the next
    // hop is B.
    EXPECT_EQ(tree[A], B);
    EXPECT_EQ(tree[B], C);
    EXPECT_EQ(tree[C], C);
    tree = GetShortestPathTree(graph, A);  // no edge leads into A
    EXPECT_EQ(tree[B], B);
    EXPECT_EQ(tree[C], C);
    EXPECT_EQ(tree[A], A);

    // A disconnected edge is no route; one of weight 0 neither.
    graph.Edges[{B, C}].IsConnected = false;
    tree = GetShortestPathTree(graph, C);
    // With B to C down, A falls back on its direct edge of 10000, while B has no way left and
    // stands for itself.
    EXPECT_EQ(tree[A], C);
    EXPECT_EQ(tree[B], B);
    graph.Edges[{A, C}].EdgeWeight = 0;
    EXPECT_EQ(GetShortestPathTree(graph, C)[A], A);

    EXPECT_THROW(GetShortestPathTree(graph, 9), ReplicationGraphException);
}

TEST(ReplicationGraph, ShortestPathSaturatesAndRefusesNegativeWeights) {
    ReplicationGraph graph = Servers({A, B, C});
    // The chain from A adds up to 2147483600 + 100 = 2147483700, which is 53 above the largest
    // signed 32-bit number. A must then count as unreachable instead of wrapping round to a small
    // or negative distance.
    AddEdge(graph, A, B, 2147483600);
    AddEdge(graph, B, C, 100);  // A's chain would exceed the largest distance
    auto tree = GetShortestPathTree(graph, C);
    EXPECT_EQ(tree[B], C);
    EXPECT_EQ(tree[A], A);

    AddEdge(graph, A, C, -1);
    try {
        GetShortestPathTree(graph, C);
        FAIL() << "a negative weight was accepted";
    } catch (const boost::negative_edge& error) {
        EXPECT_STREQ(error.what(), "The graph may not contain an edge with negative weight.");
    }
}

TEST(ReplicationGraph, ReplicationIsDueByTheMostRecentIncomingTime) {
    // One instant serves both the stored times and the questions, so the check at the exact
    // boundary does not depend on how long the test takes.
    const Instant now = GetCurrentInstant();
    ReplicationGraph graph = Servers({A, B, C});
    graph.Servers[C].Interval = TimeInterval::Seconds(600);
    AddEdge(graph, A, C, 1);
    AddEdge(graph, B, C, 1);
    EXPECT_TRUE(graph.IsReplicationDue(C, now));  // never replicated into

    // Ten minutes are the 600 seconds of the interval, so this fails if the comparison becomes a
    // strict one.
    graph.Edges[{A, C}].LastReplicationTime = ZonedTime::FromInstant(now - TimeInterval::Minutes(10), 0);
    EXPECT_TRUE(graph.IsReplicationDue(C, now));  // exactly the interval counts

    graph.Servers[C].Interval = TimeInterval::Hours(1);
    graph.Edges[{A, C}].LastReplicationTime = ZonedTime::FromInstant(now - TimeInterval::Hours(2), 0);
    // The latest time is given at another offset: the same instant counts.
    ZonedTime recent = ZonedTime::FromInstant(now - TimeInterval::Minutes(5), 3600);
    // A's time of two hours ago alone would make C due under the one-hour interval; B's of five
    // minutes ago is later and decides.
    graph.Edges[{B, C}].LastReplicationTime = recent;
    EXPECT_FALSE(graph.IsReplicationDue(C, now));

    // The edges into C are still there, but without the server record there is no interval to
    // compare with.
    graph.Servers.erase(C);
    EXPECT_THROW(graph.IsReplicationDue(C, now), NoSuchReplicationServer);
}
