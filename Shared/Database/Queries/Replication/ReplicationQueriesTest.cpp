// Topology queries, table replication between two server databases on the
// private instance, and the graph view settings.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Database/Interface/ODBCStatement.h"
#include "Database/Locks/ReplicationLock.h"
#include "Database/Queries/Replication/ReplicationGraphView.h"
#include "Database/Queries/Replication/ReplicationTestSupport.h"
#include "Database/Queries/Replication/ReplicationTopology.h"
#include "Database/Queries/Replication/TableReplicator.h"
#include "Database/Queries/Replication/TopologyReplicators.h"

namespace {

// The IDs run from first to first + count - 1, so (3) gives 1, 2 and 3, and (1, 2) gives server 2
// alone. Counting in int keeps the end test independent of the range of the ID type.
ReplicationServerMap SomeServers(int count, int first = 1) {
    ReplicationServerMap servers;
    for (int id = first; id < first + count; ++id) {
        servers[static_cast<ReplicationServerID>(id)] = ReplicationServer{
            "db" + std::to_string(id), "http://s" + std::to_string(id) + ":52311/", TimeInterval::Seconds(300)};
    }
    return servers;
}

// Stops the work at its first question.
class StopAtOnce : public Interruptor {
public:
    // The count is raised before the throw, so a test can still see how many questions were asked
    // after the exception has ended the pass.
    void Check() override {
        ++checks;
        throw StopRequest();
    }
    int checks = 0;
};

// Googletest builds a new fixture for each test, so each one starts with two fresh databases with
// the server IDs 1 and 2. Passes that should run to their end are given never_.
class ReplicationQueriesTest : public ::testing::Test {
protected:
    ServerDatabase source_{1};
    ServerDatabase destination_{2};
    Interruptor never_;
};

}  // namespace

TEST_F(ReplicationQueriesTest, TopologyReadsWhatWasWrittenAndOnlyLiveEdgesOfWeight) {
    ReplicationGraph graph;
    graph.Servers = SomeServers(3);
    graph.Edges[{1, 2}].EdgeWeight = 1;
    graph.Edges[{2, 3}].EdgeWeight = 5;
    // This edge is written like the others, but the reading query leaves out weight 0, so two of
    // the three come back.
    graph.Edges[{3, 1}].EdgeWeight = 0;
    UpdateReplicationGraph(source_.Handle(), graph);

    ReplicationGraph read = GetReplicationGraph(source_.Handle());
    ASSERT_EQ(read.Servers.size(), 3u);
    EXPECT_EQ(read.GetServer(2).DNS, "db2");
    EXPECT_EQ(read.GetServer(2).Interval, TimeInterval::Seconds(300));
    EXPECT_EQ(read.Edges.size(), 2u);  // weight 0 is no edge
    const ReplicationEdge& edge = read.GetEdge({2, 3});
    EXPECT_EQ(edge.EdgeWeight, 5);
    EXPECT_TRUE(edge.IsConnected);  // no connectivity row yet
    EXPECT_EQ(edge.LastError, "");
    EXPECT_FALSE(edge.LastReplicationTime);
    EXPECT_EQ(source_.QueryText("select IntervalSeconds from REPLICATION_SERVERS where ServerID = 2"), "300");

    // A deleted server hides its edges; writing it again revives it.
    source_.Execute("update REPLICATION_SERVERS set IsDeleted = 1 where ServerID = 3");
    // Deleting server 3 hides the edge 2 to 3 and leaves 1 to 2. The weight row itself stays,
    // which is why writing only the servers again is enough to bring the edge back.
    EXPECT_EQ(GetReplicationGraph(source_.Handle()).Edges.size(), 1u);
    UpdateReplicationServers(source_.Handle(), graph.Servers);
    EXPECT_EQ(GetReplicationGraph(source_.Handle()).Edges.size(), 2u);

    // The weights in this map are left at their default. Writing connectivity does not send them,
    // so the stored weights survive.
    ReplicationEdgeMap states;
    states[{1, 2}].IsConnected = false;
    // An error of this length shows that the text is neither cut on the way in nor on the way out.
    states[{1, 2}].LastError = std::string(20000, 'e');
    states[{1, 2}].LastReplicationTime = ZonedTime{2024, 5, 6, 7, 8, 9, 0};
    states[{2, 3}].LastError = "Completed Table Users (4 of 35): 3 rows in 5 ms";
    UpdateEdgeConnectivity(source_.Handle(), states);
    read = GetReplicationGraph(source_.Handle());
    EXPECT_FALSE(read.GetEdge({1, 2}).IsConnected);
    EXPECT_EQ(read.GetEdge({1, 2}).LastError.size(), 20000u);
    ASSERT_TRUE(read.GetEdge({1, 2}).LastReplicationTime);
    EXPECT_EQ(read.GetEdge({1, 2}).LastReplicationTime->hour, 7);
    EXPECT_TRUE(read.GetEdge({2, 3}).IsConnected);
    EXPECT_FALSE(read.GetEdge({2, 3}).LastReplicationTime);  // NULL, not a zero date
    EXPECT_EQ(read.GetEdge({2, 3}).LastError, (states[{2, 3}].LastError));
}

TEST_F(ReplicationQueriesTest, TableRowsReachTheDestinationOnceWithTheirOrigin) {
    ReplicationGraph graph;
    graph.Servers = SomeServers(3);
    graph.Edges[{1, 2}].EdgeWeight = 1;
    UpdateReplicationGraph(source_.Handle(), graph);
    ReplicationEdgeMap states;
    // The text is 70000 letters and one character of two bytes, 70002 bytes in all. It must cross
    // between the databases without being cut or having its last character split.
    states[{1, 2}].LastError = std::string(70000, 'x') + "\xc3\xa9";
    states[{1, 2}].LastReplicationTime = ZonedTime{2024, 5, 6, 7, 8, 9, 0};
    UpdateEdgeConnectivity(source_.Handle(), states);
    // The time written above has whole seconds, so the fraction is set by SQL. The copy must keep
    // the .123, which a conversion to whole seconds would lose.
    source_.Execute("update REPLICATION_EDGE_CONNECTIVITY set LastReplicationTime = '2024-05-06 07:08:09.123'");

    // The result is the number of rows applied at the destination: three servers, one weight and
    // one connectivity row.
    EXPECT_EQ(ReplicateReplicationServers(source_.Handle(), destination_.Handle(), 1, 2, never_), 3u);
    EXPECT_EQ(ReplicateReplicationEdgeWeights(source_.Handle(), destination_.Handle(), 1, 2, never_), 1u);
    EXPECT_EQ(ReplicateReplicationEdgeConnectivity(source_.Handle(), destination_.Handle(), 1, 2, never_), 1u);

    ReplicationGraph copied = GetReplicationGraph(destination_.Handle());
    // Differs ignores connection states, so this covers servers and weights only; the error and
    // the time are compared by the lines that follow.
    EXPECT_FALSE(copied.Differs(graph));
    EXPECT_EQ(copied.GetEdge({1, 2}).LastError, (states[{1, 2}].LastError));
    EXPECT_EQ(destination_.QueryText("select LastReplicationTime from REPLICATION_EDGE_CONNECTIVITY"),
              "2024-05-06 07:08:09.123");
    // Each received row names server 1 as its origin. That mark lets the pass in the other
    // direction leave these rows out.
    EXPECT_EQ(destination_.QueryText("select count(*) from REPLICATION_SERVERS where OriginServerID = 1"), "3");
    // The source's own rows are recorded as received up to its newest one.
    EXPECT_EQ(ReadReplicationSequence(destination_.Handle(), "REPLICATION_SERVERS", 1, 2),
              std::stoll(source_.QueryText("select max(Sequence) from REPLICATION_SERVERS")));

    // Nothing new: nothing applied, and nothing travels back.
    EXPECT_EQ(ReplicateReplicationServers(source_.Handle(), destination_.Handle(), 1, 2, never_), 0u);
    EXPECT_EQ(ReplicateReplicationServers(destination_.Handle(), source_.Handle(), 2, 1, never_), 0u);

    // A newer version on the source wins; an older one does not.
    UpdateReplicationServers(source_.Handle(), SomeServers(1, 2));
    // Server 2 was written again with the same values, and still one row is applied: the version
    // decides, not the content.
    EXPECT_EQ(ReplicateReplicationServers(source_.Handle(), destination_.Handle(), 1, 2, never_), 1u);
    // The zero version makes this change older than the row already copied, and the null origin
    // makes it a row of the source itself. The pass must apply nothing, so the destination keeps
    // db3.
    source_.Execute(
        "update REPLICATION_SERVERS set DNS = 'old', ManyVersion = '\\x00000000'::bytea, "
        "OriginServerID = NULL, OriginSequence = NULL where ServerID = 3");
    EXPECT_EQ(ReplicateReplicationServers(source_.Handle(), destination_.Handle(), 1, 2, never_), 0u);
    EXPECT_EQ(destination_.QueryText("select DNS from REPLICATION_SERVERS where ServerID = 3"), "db3");
}

TEST_F(ReplicationQueriesTest, AnInterruptedPassRecordsWhatItWroteAndResumes) {
    UpdateReplicationServers(source_.Handle(), SomeServers(250));
    StopAtOnce stop;
    // Every row is applied, so the question comes after the hundredth.
    EXPECT_THROW(ReplicateReplicationServers(source_.Handle(), destination_.Handle(), 1, 2, stop), StopRequest);
    EXPECT_EQ(stop.checks, 1);
    // The rows before the stop stay written. Throwing them away would make a pass that is often
    // interrupted start over each time.
    EXPECT_EQ(destination_.QueryText("select count(*) from REPLICATION_SERVERS"), "100");
    // An offset of 99 skips the first 99 rows, so this is the sequence of the hundredth row, the
    // last one written.
    const std::string hundredth =
        source_.QueryText("select Sequence from REPLICATION_SERVERS order by Sequence offset 99 limit 1");
    EXPECT_EQ(ReadReplicationSequence(destination_.Handle(), "REPLICATION_SERVERS", 1, 2), std::stoll(hundredth));

    // The second pass goes on after the recorded sequence, which leaves 250 - 100 = 150 rows. A
    // result of 250 or 0 would mean the record was missing or too far ahead.
    EXPECT_EQ(ReplicateReplicationServers(source_.Handle(), destination_.Handle(), 1, 2, never_), 150u);
    EXPECT_EQ(destination_.QueryText("select count(*) from REPLICATION_SERVERS"), "250");
}

TEST_F(ReplicationQueriesTest, ARowThatChangesNothingIsFollowedByAQuestion) {
    UpdateReplicationServers(source_.Handle(), SomeServers(5));
    EXPECT_EQ(ReplicateReplicationServers(source_.Handle(), destination_.Handle(), 1, 2, never_), 5u);
    // Forget the sequence: the rows come again and change nothing, so the
    // question follows the first of them.
    destination_.Execute("delete from REPLICATION_SEQUENCES");
    StopAtOnce stop;
    // All five rows are already at the destination. The question therefore comes after one row
    // here, and not after a hundred as when rows are applied.
    EXPECT_THROW(ReplicateReplicationServers(source_.Handle(), destination_.Handle(), 1, 2, stop), StopRequest);
    EXPECT_EQ(stop.checks, 1);
    const std::string first = source_.QueryText("select min(Sequence) from REPLICATION_SERVERS");
    // The recorded sequence is that of the first row, although it changed nothing. A row that was
    // only looked at counts as received, so the next pass need not read it again.
    EXPECT_EQ(ReadReplicationSequence(destination_.Handle(), "REPLICATION_SERVERS", 1, 2), std::stoll(first));
}

TEST_F(ReplicationQueriesTest, ReplicationLocksAreNotWaitedFor) {
    UpdateReplicationServers(source_.Handle(), SomeServers(2));
    // Another replicator into the destination holds the table.
    std::unique_ptr<DatabaseConnection> other = destination_.Connect();
    // The lock belongs to a second connection to the destination, so the pass meets it as a
    // stranger's. It lasts until the reset below.
    auto held = ReplicationLock::Exclusive(other->GetODBCHandle(), "REPLICATION_SERVERS");
    try {
        ReplicateReplicationServers(source_.Handle(), destination_.Handle(), 1, 2, never_);
        FAIL() << "the lock was granted twice";
    } catch (const NonDumpableExceptionPL& error) {
        // The message names the table and the kind of lock, which shows that a pass asks for an
        // exclusive lock at its destination.
        EXPECT_STREQ(error.what(), "A replication lock request for REPLICATION_SERVERS (Exclusive) timed out.");
    }
    held.reset();
    // The refused attempt left no lock behind on the source.
    auto sourceExclusive = ReplicationLock::Exclusive(source_.Handle(), "REPLICATION_SERVERS");
    sourceExclusive.reset();

    // A table being replicated out of a database cannot come in at once.
    auto outgoing = ReplicationLock::Shared(other->GetODBCHandle(), "REPLICATION_SERVERS");
    // Even a shared lock on the destination stops the pass, since the exclusive one it needs there
    // cannot stand beside it.
    EXPECT_THROW(ReplicateReplicationServers(source_.Handle(), destination_.Handle(), 1, 2, never_),
                 NonDumpableExceptionPL);
    outgoing.reset();
    // Both rows arrive once the locks are gone, so the refused attempts neither applied a row nor
    // recorded a sequence.
    EXPECT_EQ(ReplicateReplicationServers(source_.Handle(), destination_.Handle(), 1, 2, never_), 2u);
}

TEST_F(ReplicationQueriesTest, GraphViewNodesAndSettings) {
    EXPECT_EQ(GetReplicationGraphViewNode(source_.Handle(), 4), "");
    // The length 6 is given because the data begins with a zero byte; taken as a C string it would
    // be empty. The last byte is not valid UTF-8, so the column must be handled as bytes and not
    // as text.
    UpdateReplicationGraphViewNode(source_.Handle(), 4, std::string("\0node\xff", 6));
    EXPECT_EQ(GetReplicationGraphViewNode(source_.Handle(), 4), std::string("\0node\xff", 6));

    ReplicationGraphViewSettings settings;
    // No setter has run yet, so the row found here is the one made with the schema, with no image
    // in it.
    ASSERT_TRUE(GetReplicationGraphViewSettings(source_.Handle(), settings));
    EXPECT_EQ(settings.backgroundImage, "");
    SetReplicationGraphViewBackgroundImage(source_.Handle(), "png bytes");
    SetReplicationGraphViewBackgroundColor(source_.Handle(), 10, 20, 255);
    ASSERT_TRUE(GetReplicationGraphViewSettings(source_.Handle(), settings));
    EXPECT_EQ(settings.red, 10);
    EXPECT_EQ(settings.blue, 255);
    EXPECT_EQ(settings.backgroundImage, "png bytes");
    SetReplicationGraphViewBackgroundImage(source_.Handle(), "");
    ASSERT_TRUE(GetReplicationGraphViewSettings(source_.Handle(), settings));
    EXPECT_EQ(settings.backgroundImage, "");
    // Clearing the image left the colour alone: green is still the 20 set before it.
    EXPECT_EQ(settings.green, 20);
}

// Rows without bytes columns are read as the server's record text: every
// value the server writes into one reads back as itself, NULL and the empty
// text apart.
TEST_F(ReplicationQueriesTest, RecordTextsReadBackAsTheirValues) {
    // The hard cases are those where the record text could be misread: the word NULL against a
    // real NULL, quotes and backslashes, commas and brackets, and blanks at either end.
    const std::vector<std::optional<std::string>> values = {std::nullopt,
                                                            "",
                                                            "plain",
                                                            "two words",
                                                            "NULL",
                                                            "\"",
                                                            "\\",
                                                            "\"\"",
                                                            "a\"b\\c",
                                                            "(x,y)",
                                                            ",",
                                                            ")",
                                                            "(",
                                                            " lead",
                                                            "trail ",
                                                            "tab\there",
                                                            "line\nend\r\n",
                                                            "{1,2}",
                                                            "Gr\u00fc\u00dfe \u2713",
                                                            std::string(9000, 'L'),
                                                            "ends with quote\"",
                                                            "\\\"mixed\\\"",
                                                            "2024-05-01 01:02:03.125"};
    // The values become one ROW expression, so the server itself writes the record text that the
    // parser has to read.
    std::string row;
    for (const std::optional<std::string>& value : values) {
        // Dollar quoting takes the value as it stands, so quotes, backslashes and line ends need
        // no escaping. This holds as long as no value contains the mark $v$ itself. The cast gives
        // NULL a type like the other fields.
        row += (row.empty() ? "" : ", ") + (value ? "$v$" + *value + "$v$::text" : std::string("NULL::text"));
    }
    const std::string text = source_.QueryText("select ROW(" + row + ")::text");
    // The parser takes the number of fields it expects from the size of this vector, so it must be
    // sized before the call.
    std::vector<std::optional<std::string>> read(values.size());
    ASSERT_TRUE(ParseRecordText(text, read)) << text;
    for (std::size_t index = 0; index < values.size(); ++index) EXPECT_EQ(read[index], values[index]) << index;

    // Other numbers of fields and texts that are not records are refused.
    std::vector<std::optional<std::string>> two(2);
    // One field and three fields are refused because the vector holds two. The others lack a
    // bracket or a closing quote, or go on after the end; in the last one the backslash takes the
    // bracket as a plain character, so the quote never closes.
    for (const char* wrong : {"", "(", "(a)", "(a,b,c)", "(a,b", "a,b)", "(\"a,b)", "(a,b)x", "(a,\"b\\)"}) {
        EXPECT_FALSE(ParseRecordText(wrong, two)) << wrong;
    }
    EXPECT_TRUE(ParseRecordText("(,\"\")", two));
    // Nothing before the comma means NULL, while a pair of quotes means the empty text. Both must
    // stay apart, or a copied row would change its meaning.
    EXPECT_EQ(two[0], std::nullopt);
    EXPECT_EQ(two[1], std::optional<std::string>(""));
}
