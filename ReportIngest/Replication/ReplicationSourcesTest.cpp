// Sources and next hops over graphs in memory, the server list's XML, and the
// two requests to the local root server against a loopback HTTP server.

#include <gtest/gtest.h>

#include <chrono>

#include "ReportIngest/Replication/ReplicationServerList.h"
#include "ReportIngest/Replication/ReplicationSources.h"
#include "ReportIngest/Replication/ReplicationTriggers.h"
#include "ReportIngest/Replication/ReplicationTriggersInternal.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/URL/URLErrors.h"

namespace {

using test_support::RequestBody;
using test_support::RequestHead;
using test_support::ScriptedHTTPPeer;
using test_support::StatusReply;

constexpr ReplicationServerID kServerA = 1, kServerB = 2, kServerC = 3, kServerD = 4;

ReplicationGraph Graph(std::initializer_list<std::tuple<ReplicationServerID, ReplicationServerID, int>> edges) {
    ReplicationGraph graph;
    for (ReplicationServerID id : {kServerA, kServerB, kServerC, kServerD})
        graph.Servers[id] = {"db", "http://s/", TimeInterval::Seconds(60)};
    for (const auto& [source, destination, weight] : edges) graph.Edges[{source, destination}].EdgeWeight = weight;
    return graph;
}

// Waits (flushing the router) until the line was logged.
bool WaitForLine(CapturedLines& record, const std::string& line, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 20) {
        LogManager::Instance().Flush();
        for (const std::string& logged : record.Lines()) {
            if (logged == line) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string ReadFile(const TemporaryFile& file) {
    return test_support::ReadWholeFile(file.GetLocation().GetSystemPath());
}

}  // namespace

TEST(ReplicationSources, DirectSourcesAreThoseWhoseBestRouteIsTheirOwnEdge) {
    ReplicationGraph graph = Graph({{kServerA, kServerC, 1}, {kServerB, kServerA, 1}, {kServerB, kServerC, 5}});
    EXPECT_EQ(GetReplicationSources(graph, kServerC), (std::set<ReplicationServerID>{kServerA}));
    EXPECT_EQ(GetReplicationNextHop(graph, kServerC, kServerB), kServerA);
    EXPECT_EQ(GetReplicationNextHop(graph, kServerC, kServerA), kServerA);
    EXPECT_EQ(GetReplicationNextHop(graph, kServerC, kServerC), kServerC);
    EXPECT_EQ(GetReplicationNextHop(graph, kServerC, kServerD), kServerD);  // no path: itself
    EXPECT_EQ(GetReplicationNextHop(graph, kServerC, 99), 99);

    graph.Edges[{kServerB, kServerC}].EdgeWeight = 1;
    EXPECT_EQ(GetReplicationSources(graph, kServerC), (std::set<ReplicationServerID>{kServerA, kServerB}));
    graph.Edges[{kServerA, kServerC}].EdgeWeight = 0;  // weight 0: no edge
    EXPECT_EQ(GetReplicationSources(graph, kServerC), (std::set<ReplicationServerID>{kServerB}));
    EXPECT_THROW(GetReplicationSources(graph, 99), ReplicationGraphException);
}

TEST(ReplicationServerList, KeepsTheFirstEntryAndWritesTheAttributesInOrder) {
    Replication::ReplicationServerList list;
    list.AddServer(2, "http://two.example:8080/", TimeInterval::Hours(1), 1);
    list.AddServer(1, "http://one.example/", TimeInterval::Hours(1), 1);
    list.AddServer(2, "http://again/", TimeInterval::Seconds(5), 9);
    list.SetConnected(2, false);
    list.SetConnected(7, true);  // never added: nothing
    ASSERT_EQ(list.GetEntries().size(), 2u);
    EXPECT_EQ(list.GetEntries().at(2).ServerURL, "http://two.example:8080/");
    EXPECT_EQ(list.GetEntries().at(2).port, 8080);
    EXPECT_EQ(list.GetEntries().at(1).port, 80);
    EXPECT_EQ(list.GetEntries().at(1).host, "one.example");
    EXPECT_THROW(list.AddServer(3, "http:///nohost", TimeInterval(), 3), InvalidURLInfoUse);
    EXPECT_EQ(list.GetEntries().size(), 2u);

    TemporaryFile file;
    list.WriteXML(file.GetLocation());
    const std::string xml = ReadFile(file);
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?>\r\n<ReplicationServerList>", 0), 0u) << xml;
    const std::size_t one = xml.find(
        "<ReplicationServer ServerID=\"1\" ServerURL=\"http://one.example/\" "
        "RefreshInterval=\"01:00:00\" LastUpdateTime=\"");
    const std::size_t two = xml.find("<ReplicationServer ServerID=\"2\"");
    ASSERT_NE(one, std::string::npos) << xml;
    ASSERT_NE(two, std::string::npos);
    EXPECT_LT(one, two);
    EXPECT_NE(xml.find("LastUpdateServerID=\"1\" Connected=\"No\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("8080\" "), std::string::npos);  // no host or port attributes

    Replication::ReplicationServerList empty;
    empty.WriteXML(file.GetLocation());
    EXPECT_EQ(ReadFile(file), "<?xml version=\"1.0\"?>\r\n<ReplicationServerList></ReplicationServerList>");
}

TEST(ReplicationTriggers, RequestsKeepSchemeHostAndPortAndReplaceThePath) {
    EXPECT_EQ(MakeTriggerReplicateURL("http://root.example:52311"),
              "http://root.example:52311/clientregister?RequestType=TriggerReplicate");
    EXPECT_EQ(MakeTriggerReplicateURL("https://root.example:52311/some/path?x=1"),
              "https://root.example:52311/clientregister?RequestType=TriggerReplicate");
    EXPECT_EQ(MakeSiteLoaderTriggerURL("http://root.example:52311/x"),
              "http://root.example:52311/VNTGatherMirrorNew/-triggersiteloader?forwardtrigger");
}

TEST(ReplicationTriggers, TheListIsPostedAndRefusalsAreLogged) {
    ScriptedHTTPPeer server({StatusReply(200, "Success")});
    Replication::ReplicationServerList list;
    list.AddServer(1, "http://one.example/", TimeInterval::Hours(1), 1);
    ReplicationRequest(list, MakeTriggerReplicateURL(server.URL()));
    std::vector<std::string> requests = server.WaitForRequests(1, std::chrono::milliseconds(10000));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(RequestHead(requests[0]).rfind("POST /clientregister?RequestType=TriggerReplicate HTTP/1.0", 0), 0u);
    EXPECT_NE(RequestBody(requests[0]).find("<ReplicationServer ServerID=\"1\""), std::string::npos);

    server.Script({StatusReply(500, "no")});
    try {
        ReplicationRequest(list, MakeTriggerReplicateURL(server.URL()));
        FAIL() << "a refusal was taken for success";
    } catch (const ExceptionPL& error) {
        EXPECT_STREQ(error.what(), "ReplicationRequest: Server returned status code 500.");
    }

    // The detached form logs its failure once.
    CapturedLines record;
    LogWriterRegistration registration(
        std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"critical"}));
    SendTriggerReplicate(list, server.URL());
    server.WaitForRequests(3, std::chrono::milliseconds(10000));
    const std::string expected = "Failed to send Replication request to server " +
                                 MakeTriggerReplicateURL(server.URL()) +
                                 ": ReplicationRequest: Server returned status code 500.";
    EXPECT_TRUE(WaitForLine(record, expected, 10000)) << expected;

    TriggerSiteLoader(server.URL());
    requests = server.WaitForRequests(4, std::chrono::milliseconds(10000));
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(RequestHead(requests[3]).rfind("GET /VNTGatherMirrorNew/-triggersiteloader?forwardtrigger HTTP/1.0", 0),
              0u);
    EXPECT_NE(requests[3].find("User-Agent: Vantrel Viravoziri Client\r\n"), std::string::npos);
    EXPECT_NE(requests[3].find("Pragma: no-cache\r\n"), std::string::npos);
}
