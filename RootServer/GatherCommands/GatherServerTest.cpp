// Site gathering in the running VNTRootServer: a site published upstream by
// an HTTP server of the test is subscribed from its masthead, gathered,
// verified, committed and served to agents (listing, full site, diff), and
// bad content, a foreign signature and an outage leave the served version
// as it was.

#include <gtest/gtest.h>

#include <filesystem>

#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/ClientRegister/NotificationPacket.h"
#include "RootServer/ClientRegister/NotificationPacketInternal.h"
#include "RootServer/ClientRegister/PingTypes.h"
#include "RootServer/FileSets/ApplyFileSets.h"
#include "RootServer/Gather/SiteURLForms.h"
#include "RootServer/Testing/GatherTestSupport.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/Trust/STDFileList.h"
#include "Windows/ClientNotification/SiteURLChecksum.h"

namespace {

using namespace gather_test;
using rootserver_program_test::RunningRootServer;

class GatherServerTest : public ::testing::Test {
protected:
    GatherServerTest() : upstream_(folder_.Path("upstream")), publisher_(upstream_, "content") {}

    // Subscribes the site and commits its first gathered version, as the
    // site loader does.
    void SubscribeAndCommit(GatherServer& server, std::uint32_t version) {
        const http_test::ParsedResponse started = server.Subscribe(publisher_);
        ASSERT_EQ(started.Header("x-vnt-gather-mirror-status"), "2,0") << started.body;
        ASSERT_EQ(server.SettledStatus(publisher_.GatherURL()), "3," + std::to_string(version)) << server.Log();
        const http_test::ParsedResponse committed = server.Commit(publisher_.GatherURL());
        ASSERT_EQ(committed.Header("x-vnt-gather-mirror-status"), "1,0");
        ASSERT_EQ(server.Status(publisher_.GatherURL()), "4," + std::to_string(version));
    }

    // The files a full site holds, by name.
    static SiteFiles FullSiteFiles(const std::string& bytes) {
        const TemporaryFile file;
        WriteText(file.GetLocation().GetSystemPath(), bytes);
        return FileSetMembers(file.GetLocation());
    }

    test_support::TemporaryFolder folder_;
    Upstream upstream_;
    SitePublisher publisher_;
};

TEST_F(GatherServerTest, ANewVersionReachesAnAgentWholeAndThenAsADiff) {
    publisher_.Publish(1, MakeSiteFiles(1));
    GatherServer server(publisher_);
    ASSERT_TRUE(server.Program().IsRunning());
    SubscribeAndCommit(server, 1);
    EXPECT_EQ(server.Get("/VNTGatherMirrorNew/-triggersiteloader?check").body.find("true") != std::string::npos, true);

    // The first request of an agent: the signed listing, as published.
    const std::string directory =
        "http://127.0.0.1:" + std::to_string(server.Port()) + "/vnmirror/vnsites/reredurerezudave_1_1/";
    const std::string listing1 = ReadWholeFile(publisher_.VersionFolder(1) + "/__sdirlistc");
    http_test::ParsedResponse reply = server.AgentGather(publisher_.GatherURL());
    ASSERT_EQ(reply.status, 200) << reply.head << reply.body << server.Log();
    EXPECT_EQ(reply.head.rfind("HTTP/1.1 200\r\nDate: ", 0), 0u) << reply.head;
    EXPECT_NE(reply.head.find("\r\nMIME-Version: 1.0\r\nExpires: 0\r\nPragma: no-cache\r\nCache-Control: private\r\n"
                              "Cache-Control: no-cache\r\nContent-type: text/plain\r\nx-vnt-http-local-addr: " +
                              directory + "\r\nx-vnt-gather-mirror-status: 1,1\r\nx-vantrel-directory-server-date: "),
              std::string::npos)
        << reply.head;
    EXPECT_NE(reply.head.find("\r\ncontent-length: " + std::to_string(listing1.size()) + "\r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(reply.body, listing1);
    // Its full site, from this server's site directory.
    EXPECT_EQ(FullSiteFiles(server.Fetch(directory + "__fullsite")), publisher_.Files(1));

    // Holding version 1: up to date.
    reply = server.AgentGather(publisher_.GatherURL(),
                               "x-vantrel-client-site-version: 1\r\nx-vantrel-client-valid: true\r\n");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1,1");
    EXPECT_EQ(reply.Header("content-length"), "0");
    EXPECT_TRUE(reply.body.empty());
    {
        // An agent's requests one after another on one connection.
        http_test::TestClient client(server.Port());
        const std::string request =
            "GET /cgi-bin/vivazododuvo/VNTGatherMirror.exe?url=" + Escaped(publisher_.GatherURL()) +
            " HTTP/1.1\r\nHost: x\r\n" + kAgentHeaders;
        client.Send(request + "x-vantrel-client-site-version: 1\r\nx-vantrel-client-valid: true\r\n\r\n");
        EXPECT_EQ(client.ReceiveResponse().Header("x-vnt-gather-mirror-status"), "1,1");
        client.Send(request + "\r\n");
        EXPECT_EQ(client.ReceiveResponse().body, listing1);
        // A listing replaced on the disk is served as it is now, then as before.
        const std::string served = server.Root() + "/wwwrootvnt/vnmirror/vnsites/reredurerezudave_1_1/__sdirlistc";
        for (const std::string& bytes : {std::string("replaced listing"), listing1}) {
            WriteText(served + ".new", bytes);
            std::filesystem::rename(served + ".new", served);
            client.Send(request + "\r\n");
            EXPECT_EQ(client.ReceiveResponse().body, bytes);
        }
    }

    // Version 2 upstream, with a diff site from version 1.
    publisher_.Publish(2, MakeSiteFiles(2), PublishOptions{{1}, false, ""});
    SubscribeAndCommit(server, 2);
    const std::string directory2 =
        "http://127.0.0.1:" + std::to_string(server.Port()) + "/vnmirror/vnsites/reredurerezudave_1_2/";
    reply = server.AgentGather(publisher_.GatherURL(),
                               "x-vantrel-client-site-version: 1\r\nx-vantrel-client-valid: true\r\n");
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1,2");
    EXPECT_EQ(reply.Header("x-vnt-http-local-addr"), directory2);
    EXPECT_EQ(reply.body, ReadWholeFile(publisher_.VersionFolder(2) + "/__sdirlistc"));
    // The agent applies the diff site to its version 1 and has version 2.
    const test_support::TemporaryFolder agent;
    for (const auto& [name, content] : publisher_.Files(1)) WriteText(agent.Path("v1/" + name), content);
    WriteText(agent.Path("diff"), server.Fetch(directory2 + "__diffsite1"));
    WriteText(agent.Path("listing"), reply.body);
    STDFileList list;
    ReadSiteFileList(FileLocation(agent.Path("listing")), list);
    std::filesystem::create_directories(agent.Path("v2"));
    ApplyDiffSite(FileLocation(agent.Path("diff")), FileLocation(agent.Path("v1")), FileLocation(agent.Path("v2")),
                  list);
    for (const auto& [name, content] : publisher_.Files(2)) EXPECT_EQ(ReadWholeFile(agent.Path("v2/" + name)), content);
    // The diff site was applied here too: the log names no full-site download.
    EXPECT_EQ(server.Log().find("Unable to LoadContentFrom"), std::string::npos) << server.Log();
}

TEST_F(GatherServerTest, BadContentAForeignSignerAndAnOutageLeaveTheServedVersion) {
    publisher_.Publish(1, MakeSiteFiles(1));
    GatherServer server(publisher_);
    SubscribeAndCommit(server, 1);
    const std::string served = ReadWholeFile(publisher_.VersionFolder(1) + "/__sdirlistc");
    const auto stillServed = [&] {
        const http_test::ParsedResponse reply = server.AgentGather(publisher_.GatherURL());
        EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1,1");
        EXPECT_EQ(reply.body, served);
    };

    // A file changed after it was listed: its SHA-1 no longer matches.
    publisher_.Publish(2, MakeSiteFiles(2));
    WriteText(publisher_.VersionFolder(2) + "/file0.fxf", "tampered");
    {
        SiteFiles tampered = publisher_.Files(2);
        tampered["file0.fxf"] = "tampered";
        TimeTable times;
        for (const auto& [name, content] : tampered) times.Add(name, FormatInstant(SitePublisher::kTime, 0));
        WriteDirectoryFileSet(FileLocation(publisher_.VersionFolder(2)),
                              FileLocation(publisher_.VersionFolder(2) + "/__fullsite"), times, FileSetForm::FullSite);
    }
    server.Subscribe(publisher_);
    std::string status = server.SettledStatus(publisher_.GatherURL());
    EXPECT_EQ(status, "18,1") << server.Log();
    EXPECT_NE(server.Get("/VNTGatherMirrorNew/-status?" + publisher_.GatherURL())
                  .body.find("Discarding invalidly signed content - Unable to get site content (failed to pass sha1 "
                             "hash value checks)."),
              std::string::npos);
    stillServed();

    // A listing signed by a certificate the masthead does not name.
    publisher_.Publish(3, MakeSiteFiles(3), PublishOptions{{}, true, ""});
    server.Subscribe(publisher_);
    EXPECT_EQ(server.SettledStatus(publisher_.GatherURL()), "18,1");
    EXPECT_NE(server.Get("/VNTGatherMirrorNew/-status?" + publisher_.GatherURL())
                  .body.find("Gather failed - No Authorized Signature Error: " + publisher_.GatherURL()),
              std::string::npos);
    stillServed();

    // The upstream goes away: the gather fails, and once it is back the next
    // request gathers the newest version.
    publisher_.Publish(4, MakeSiteFiles(4));
    upstream_.Stop();
    server.Subscribe(publisher_);
    EXPECT_EQ(server.SettledStatus(publisher_.GatherURL()), "18,1");
    stillServed();
    upstream_.Start();
    server.Subscribe(publisher_);
    EXPECT_EQ(server.SettledStatus(publisher_.GatherURL()), "3,4") << server.Log();
    stillServed();  // until it is committed
    server.Commit(publisher_.GatherURL());
    EXPECT_EQ(server.AgentGather(publisher_.GatherURL()).body,
              ReadWholeFile(publisher_.VersionFolder(4) + "/__sdirlistc"));
}

// What the gather command takes from its query and its headers: "listnew"
// serves the newest gathered version only on a server without a parent
// relay; the "localVersion" query key wins over the header; the client-valid
// header counts only as exactly "true"; a differing "expectedVersion" is
// noted unless "ResolveVersionConflicts" is 0.
TEST_F(GatherServerTest, TheGatherCommandsKeysAndHeaders) {
    publisher_.Publish(1, MakeSiteFiles(1));
    const std::string listing = ReadWholeFile(publisher_.VersionFolder(1) + "/__sdirlistc");
    const std::string command = "/cgi-bin/vivazododuvo/VNTGatherMirror.exe?url=" + Escaped(publisher_.GatherURL());
    const auto gather = [&](GatherServer& server, const std::string& query, const std::string& headers) {
        return server.Get(command + query, kAgentHeaders + headers);
    };

    // Gathered, not yet committed: only "listnew" reaches that version.
    GatherServer root(publisher_);
    ASSERT_EQ(root.Subscribe(publisher_).Header("x-vnt-gather-mirror-status"), "2,0");
    ASSERT_EQ(root.SettledStatus(publisher_.GatherURL()), "3,1") << root.Log();
    http_test::ParsedResponse reply = gather(root, "&listnew=1", "");
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1,1") << reply.body;
    EXPECT_EQ(reply.body, listing);
    EXPECT_EQ(gather(root, "", "").Header("x-vnt-gather-mirror-status"), "19");
    ASSERT_EQ(root.Commit(publisher_.GatherURL()).Header("x-vnt-gather-mirror-status"), "1,0");

    // A relay whose parent is that root server ignores "listnew".
    GatherServer relay(publisher_, root.GatherMirrorURL());
    ASSERT_EQ(relay.Subscribe(publisher_).Header("x-vnt-gather-mirror-status"), "2,0");
    ASSERT_EQ(relay.SettledStatus(publisher_.GatherURL()), "3,1") << relay.Log();
    reply = gather(relay, "&listnew=1", "");
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "19") << reply.body;
    EXPECT_NE(reply.body.find("Site not yet available: initiating first gather of site.(19)"), std::string::npos);

    struct Case {
        const char* what;
        const char* query;
        const char* headers;
        bool upToDate;
    };
    const Case cases[] = {
        {"the header's version, valid", "", "x-vantrel-client-site-version: 1\r\nx-vantrel-client-valid: true\r\n",
         true},
        {"valid in capitals is not valid", "", "x-vantrel-client-site-version: 1\r\nx-vantrel-client-valid: TRUE\r\n",
         false},
        {"the query key wins over the header", "&localVersion=2",
         "x-vantrel-client-site-version: 1\r\nx-vantrel-client-valid: true\r\n", false},
        {"the query key wins the other way too", "&LOCALVERSION=1",
         "x-vantrel-client-site-version: 2\r\nx-vantrel-client-valid: true\r\n", true},
        {"headers with underscores", "", "x_vantrel_client_site_version: 1\r\nx_vantrel_client_valid: true\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reply = gather(root, c.query, c.headers);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1,1");
        EXPECT_EQ(reply.Header("content-length"), c.upToDate ? "0" : std::to_string(listing.size()));
        EXPECT_EQ(reply.body, c.upToDate ? "" : listing);
    }

    // An expected version that differs from the server's is noted and
    // served; 0 expects nothing.
    EXPECT_EQ(gather(root, "&expectedVersion=9", "").body, listing);
    EXPECT_EQ(gather(root, "&expectedVersion=0", "").body, listing);
    const std::string noted = "Request for version 9 of site " + publisher_.GatherURL() + ", but server has version 1.";
    http_test::WaitFor([&] { return root.Log().find(noted) != std::string::npos; }, std::chrono::seconds(30));
    EXPECT_NE(root.Log().find(noted), std::string::npos) << root.Log();
    EXPECT_EQ(root.Log().find("Request for version 0 "), std::string::npos);

    // With "ResolveVersionConflicts" 0 the expected version is not looked at.
    GatherServer lenient(publisher_, "",
                         [] { GatherServer::Agent("VNTRelay", "GatherMirror", "ResolveVersionConflicts", "0"); });
    SubscribeAndCommit(lenient, 1);
    EXPECT_EQ(gather(lenient, "&expectedVersion=9", "").body, listing);
    EXPECT_EQ(gather(lenient, "&expectedVersion=8", "").body, listing);
    // The requests after it are logged, the expected version never.
    EXPECT_EQ(lenient.Log().find("Request for version "), std::string::npos) << lenient.Log();
}

TEST_F(GatherServerTest, ARelayGathersFromItsRootServer) {
    publisher_.Publish(1, MakeSiteFiles(1));
    GatherServer root(publisher_);
    SubscribeAndCommit(root, 1);
    GatherServer relay(publisher_, root.GatherMirrorURL());
    SubscribeAndCommit(relay, 1);
    const http_test::ParsedResponse reply = relay.AgentGather(publisher_.GatherURL());
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1,1");
    EXPECT_EQ(reply.body, ReadWholeFile(publisher_.VersionFolder(1) + "/__sdirlistc"));
    EXPECT_EQ(FullSiteFiles(relay.Fetch(reply.Header("x-vnt-http-local-addr") + "__fullsite")), publisher_.Files(1));
    // The relay asked its parent, never the site's own location.
    EXPECT_NE(relay.Log().find("Beginning gather of site " + publisher_.GatherURL()), std::string::npos);
}

TEST_F(GatherServerTest, AKillDuringAGatherLeavesTheCommittedVersionServed) {
    publisher_.Publish(1, MakeSiteFiles(1));
    GatherServer server(publisher_);
    SubscribeAndCommit(server, 1);
    const std::string listing1 = ReadWholeFile(publisher_.VersionFolder(1) + "/__sdirlistc");

    // Version 2's listing files and full site come from a peer that sends
    // the listing, then part of the full site, and then holds the
    // connection: the server is killed in the middle of the gather.
    const auto served = [](const std::string& content) {
        return test_support::Reply("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(content.size()) + "\r\n\r\n" +
                                   content);
    };
    test_support::ScriptedReply stalled;
    stalled.pieces = {"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n", std::string(5000, 'x')};
    stalled.closeAfter = false;
    test_support::ScriptedHTTPPeer version2({}, std::chrono::seconds(120));
    PublishOptions options;
    options.fullSiteURL = version2.URL("/__fullsite");
    publisher_.Publish(2, MakeSiteFiles(2), options);
    const std::string listing2 = ReadWholeFile(publisher_.VersionFolder(2) + "/__sdirlistc");
    version2.Script({served(listing2), stalled});
    server.Subscribe(publisher_);
    // (The peer tells of a request only after its reply when asked to wait.)
    http_test::WaitFor([&] { return version2.Requests().size() >= 2; }, std::chrono::seconds(60));
    const std::vector<std::string> requests = version2.Requests();
    ASSERT_EQ(requests.size(), 2u) << server.Log();
    EXPECT_EQ(requests[1].rfind("GET /__fullsite ", 0), 0u) << requests[1];
    server.Kill();

    // Started again, it serves the committed version from its state file.
    const std::string state = ReadWholeFile(server.Root() + "/Mirror Server/Inbox/GatherState.xml");
    EXPECT_NE(state.find("<SiteStatus SiteID=\"1\" "), std::string::npos) << state;
    EXPECT_NE(state.find(" CommittedVersion=\"1\" "), std::string::npos) << state;
    version2.Script({served(listing2), served(ReadWholeFile(publisher_.VersionFolder(2) + "/__fullsite"))});
    server.Start();
    ASSERT_TRUE(server.Program().IsRunning());
    http_test::ParsedResponse reply = server.AgentGather(publisher_.GatherURL());
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1,1") << server.Log();
    EXPECT_EQ(reply.body, listing1);
    EXPECT_EQ(FullSiteFiles(server.Fetch(reply.Header("x-vnt-http-local-addr") + "__fullsite")), publisher_.Files(1));

    // The gather the kill cut short is done again over what it left.
    server.Subscribe(publisher_);
    ASSERT_EQ(server.SettledStatus(publisher_.GatherURL()), "3,2") << server.Log();
    server.Commit(publisher_.GatherURL());
    reply = server.AgentGather(publisher_.GatherURL());
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1,2");
    EXPECT_EQ(FullSiteFiles(server.Fetch(reply.Header("x-vnt-http-local-addr") + "__fullsite")), publisher_.Files(2));
}

TEST_F(GatherServerTest, AVersionThatCannotBePlacedWholeLeavesTheCommittedVersionWhole) {
    publisher_.Publish(1, MakeSiteFiles(1, 40));
    GatherServer server(publisher_);
    SubscribeAndCommit(server, 1);
    const std::string versions = server.Root() + "/wwwrootvnt/vnmirror/vnsites/";
    const std::string listing1 = ReadWholeFile(versions + "reredurerezudave_1_1/__sdirlistc");

    // Version 2's folder holds a folder where one of its files must go: the
    // other files are placed and flushed, that one cannot take its name, and
    // the gather fails half way through the commit of the version.
    publisher_.Publish(2, MakeSiteFiles(2, 40));
    std::filesystem::create_directories(versions + "reredurerezudave_1_2/file3.fxf/inner");
    server.Subscribe(publisher_);
    EXPECT_EQ(server.SettledStatus(publisher_.GatherURL()), "18,1") << server.Log();

    // Version 1 is still the one served, every file of it as published.
    const http_test::ParsedResponse reply = server.AgentGather(publisher_.GatherURL());
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1,1");
    EXPECT_EQ(reply.body, listing1);
    EXPECT_EQ(FullSiteFiles(server.Fetch(reply.Header("x-vnt-http-local-addr") + "__fullsite")), publisher_.Files(1));
    for (const auto& [name, content] : publisher_.Files(1)) {
        EXPECT_EQ(ReadWholeFile(versions + "reredurerezudave_1_1/" + name), content) << name;
    }
    // Nothing of version 2 is left under a temporary name.
    for (const auto& entry : std::filesystem::directory_iterator(versions + "reredurerezudave_1_2")) {
        EXPECT_NE(entry.path().filename().string().rfind("__t", 0), 0u) << entry.path();
    }
}

TEST_F(GatherServerTest, AnArchivedSiteIsInstalledOnlyWhenItsSignedListingVouchesForIt) {
    publisher_.Publish(1, MakeSiteFiles(1));
    GatherServer server(publisher_);
    SubscribeAndCommit(server, 1);
    const std::string url = publisher_.GatherURL();
    const std::string inbox = server.Root() + "/Mirror Server/Inbox/";
    // An archive appears in the inbox whole (written beside it, then
    // renamed), and the service takes it away once it has dealt with it.
    const auto drop = [&](const std::string& name, const SiteFiles& members) {
        WriteBundle(inbox + "writing", members);
        std::filesystem::rename(inbox + "writing", inbox + name);
        http_test::WaitFor([&] { return !std::filesystem::exists(inbox + name); }, std::chrono::seconds(60));
        ASSERT_FALSE(std::filesystem::exists(inbox + name)) << server.Log();
    };
    const auto archiveOf = [&](std::uint32_t version) {
        SiteFiles members = publisher_.Files(version);
        members["__sdirlist"] = ReadWholeFile(publisher_.VersionFolder(version) + "/__sdirlist");
        members["Manifest"] = "1\r\n" + std::to_string(version) + "\r\n" + url + "\r\n";
        return members;
    };

    // A member changed after the listing was signed: refused.
    publisher_.Publish(2, MakeSiteFiles(2));
    SiteFiles tampered = archiveOf(2);
    tampered["file1.fxf"] = "tampered";
    drop("archive_tampered", tampered);
    EXPECT_NE(server.Log().find("does not hold file1.fxf as its listing names it"), std::string::npos) << server.Log();
    // A Manifest naming another version than the listing: refused.
    SiteFiles misnamed = archiveOf(2);
    misnamed["Manifest"] = "1\r\n5\r\n" + url + "\r\n";
    drop("archive_misnamed", misnamed);
    EXPECT_NE(server.Log().find("names another version than its Manifest"), std::string::npos);
    EXPECT_EQ(server.Status(url), "4,1");

    // The archive as its publisher made it: installed, and served once
    // committed, like a gathered version.
    drop("archive_site", archiveOf(2));
    ASSERT_EQ(server.SettledStatus(url), "3,2") << server.Log();
    server.Commit(url);
    const http_test::ParsedResponse reply = server.AgentGather(url);
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1,2") << reply.head << reply.body << server.Log();
    EXPECT_EQ(reply.body, ReadWholeFile(publisher_.VersionFolder(2) + "/__sdirlistc"));
    for (const auto& [name, content] : publisher_.Files(2))
        EXPECT_EQ(server.Fetch(reply.Header("x-vnt-http-local-addr") + name), content) << name;
    EXPECT_EQ(FullSiteFiles(server.Fetch(reply.Header("x-vnt-http-local-addr") + "__fullsite")), publisher_.Files(2));
    // What the listing does not name stays out of the site's directory.
    const std::string directory = reply.Header("x-vnt-http-local-addr");
    EXPECT_EQ(server.Get(directory.substr(directory.find("/vnmirror/")) + "Manifest").status, 404);

    // A listing signed by a certificate the masthead does not name: refused.
    publisher_.Publish(3, MakeSiteFiles(3), PublishOptions{{}, true, ""});
    drop("archive_stranger", archiveOf(3));
    EXPECT_NE(server.Log().find("No Authorized Signature Error: " + url), std::string::npos);
    // An older version than the one held changes nothing.
    drop("archive_older", archiveOf(1));
    EXPECT_EQ(server.Status(url), "4,2");
    EXPECT_EQ(server.AgentGather(url).Header("x-vnt-gather-mirror-status"), "1,2");
}

TEST_F(GatherServerTest, ARequestedVersionOrVersionCRCGoesToTheParentRelay) {
    publisher_.Publish(1, MakeSiteFiles(1));
    // The parent answers every gather request with "not found": only what
    // the relay asked for matters here. (The relay's registration with its
    // parent comes to the same address, and is left out.)
    test_support::ScriptedHTTPPeer parent({test_support::Reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")},
                                          std::chrono::seconds(120));
    const std::string gatherPath = "/cgi-bin/vivazododuvo/VNTGatherMirror.exe";
    const auto gathers = [&parent, &gatherPath](std::size_t count) {
        std::vector<std::string> asked;
        http_test::WaitFor(
            [&] {
                asked.clear();
                for (const std::string& request : parent.Requests())
                    if (request.rfind("GET " + gatherPath, 0) == 0) asked.push_back(request);
                return asked.size() >= count;
            },
            std::chrono::seconds(60));
        return asked;
    };
    GatherServer relay(publisher_, parent.URL(gatherPath));
    ASSERT_EQ(relay.Subscribe(publisher_).Header("x-vnt-gather-mirror-status"), "2,0");
    std::vector<std::string> requests = gathers(1);
    ASSERT_EQ(requests.size(), 1u) << relay.Log();
    EXPECT_EQ(relay.SettledStatus(publisher_.GatherURL()).rfind("18,", 0), 0u);
    const std::string target =
        "GET /cgi-bin/vivazododuvo/VNTGatherMirror.exe?url=" + Escaped(publisher_.GatherURL()) + "&ManyVersionSHA1=";
    EXPECT_EQ(requests[0].rfind(target, 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("&Expect404Flag=true"), std::string::npos) << requests[0];

    // The version or version CRC of -gatherversion is what the relay asks
    // its parent for.
    struct Case {
        const char* query;
        const char* version;
        const char* asked;
    };
    for (const Case& item :
         std::vector<Case>{{"&version=7", "7", "&ExpectedVersion=7"},
                           {"&version=8&useCRC=0", "8", "&ExpectedVersion=8"},
                           {"&version=3405691582&useCRC=1", "3405691582", "&ExpectedManyVersionCRC=3405691582"}}) {
        const std::size_t before = gathers(0).size();
        const http_test::ParsedResponse reply =
            relay.Get("/VNTGatherMirrorNew/-gatherversion?url=" + Escaped(publisher_.GatherURL()) + item.query);
        EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1,0") << item.query;
        EXPECT_NE(reply.body.find("Requested version " + std::string(item.version) + " of site \"" +
                                  publisher_.GatherURL() + "\"."),
                  std::string::npos)
            << reply.body;
        requests = gathers(before + 1);
        ASSERT_EQ(requests.size(), before + 1) << item.query << relay.Log();
        EXPECT_EQ(requests.back().rfind(target, 0), 0u) << requests.back();
        EXPECT_NE(requests.back().find(item.asked), std::string::npos) << item.query << "\n" << requests.back();
        EXPECT_EQ(requests.back().find("Expect404Flag"), std::string::npos) << requests.back();
        EXPECT_EQ(relay.SettledStatus(publisher_.GatherURL()).rfind("18,", 0), 0u);
    }
}

// A listing from upstream larger than the limit is refused while it
// arrives, whether it announces its length or not; the refusal is logged and
// becomes the site's status, and the server answers meanwhile.
TEST_F(GatherServerTest, AListingFromUpstreamPastTheLimitIsRefused) {
    publisher_.Publish(1, MakeSiteFiles(1));
    const std::string listing(3 << 20, 'l');
    test_support::ScriptedHTTPPeer parent({test_support::Reply("HTTP/1.1 200 OK\r\nContent-Length: " +
                                                               std::to_string(listing.size()) + "\r\n\r\n" + listing)},
                                          std::chrono::seconds(120));
    GatherServer relay(publisher_, parent.URL("/cgi-bin/vivazododuvo/VNTGatherMirror.exe"),
                       [] { GatherServer::Agent("VNTGather", "Download", "ListingLimitMB", "1"); });
    const std::string refusal =
        "Directory listing refused: larger than _VNTGather_Download_ListingLimitMB (1 MB) from ";
    // The fetch's own line in the gather log (the failed gather repeats the text).
    const std::string logged = "- ERROR: " + refusal;
    const auto refusals = [&] {
        const std::string log = relay.Log();
        std::size_t count = 0;
        for (std::size_t at = log.find(logged); at != std::string::npos; at = log.find(logged, at + 1)) ++count;
        return count;
    };

    ASSERT_EQ(relay.Subscribe(publisher_).Header("x-vnt-gather-mirror-status"), "2,0");
    EXPECT_EQ(relay.SettledStatus(publisher_.GatherURL()).rfind("18,", 0), 0u);
    EXPECT_NE(relay.Get("/VNTGatherMirrorNew/-status?" + publisher_.GatherURL()).body.find(refusal), std::string::npos);
    EXPECT_EQ(refusals(), 1u) << relay.Log();
    EXPECT_EQ(relay.Get("/index.html").body, "hello");

    // Without a length: cut off once the bytes pass the limit.
    parent.Script({test_support::Reply("HTTP/1.0 200 OK\r\n\r\n" + listing)});
    EXPECT_EQ(relay.Get("/VNTGatherMirrorNew/-gatherlatest?url=" + Escaped(publisher_.GatherURL()))
                  .Header("x-vnt-gather-mirror-status"),
              "1,0");
    EXPECT_TRUE(http_test::WaitFor([&] { return refusals() == 2; }, std::chrono::seconds(60))) << relay.Log();
    EXPECT_EQ(relay.Get("/index.html").body, "hello");
    // Nothing of either listing stays in the site's folders.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(relay.Root() + "/wwwrootvnt", ignored))
        EXPECT_LT(entry.is_regular_file() ? entry.file_size() : 0, 1u << 20) << entry.path();
}

TEST_F(GatherServerTest, ACommittedVersionIsAnnouncedToRegisteredAgents) {
    using namespace clientregister_test;
    const std::uint32_t agentAddress = Address(127, 0, 4, 9);
    UDPReceiver agent(agentAddress);
    GatherServer server(publisher_, "", [&] {
        SetSetting("UDPMessagePort", std::to_string(agent.Port()));
        SetSetting("BatchDelay", "100");
    });
    const std::string registration = "/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=";
    const RawResponse registered =
        GetFrom(agentAddress, server.Port(), registration + "RegisterMe&ClientVersion=9.5&SequenceNumber=1");
    const std::uint64_t id = RegisteredID(registered);
    ASSERT_NE(id, 0u) << registered.body;

    // Committed, the version is announced.
    publisher_.Publish(1, MakeSiteFiles(1));
    SubscribeAndCommit(server, 1);
    const std::uint32_t checksum = SiteURLChecksum(publisher_.GatherURL());
    std::string packet = agent.Receive();
    // The gather announces the version committed until then (none) before
    // the commit; on a slow machine its batch leaves before the commit's
    // announcement can replace it.
    if (packet.size() == 25u && packet == BuildPingPacket(kPingGatherHash, 0, checksum, BigEndian32(packet, 5))) {
        packet = agent.Receive();
    }
    ASSERT_EQ(packet.size(), 25u) << server.Log();
    EXPECT_EQ(packet, BuildPingPacket(kPingGatherHash, 1, checksum, BigEndian32(packet, 5)));
    EXPECT_EQ(agent.Receive(300), "");

    // An agent that missed the packet learns the site's version when it
    // collects its commands.
    const RawResponse commands =
        GetFrom(Address(127, 0, 0, 1), server.Port(), registration + "FetchCommands&ComputerID=" + std::to_string(id));
    EXPECT_NE(commands.head.find("x-vnt-command-siteversion: " + publisher_.GatherURL() + " 1\r\n"), std::string::npos)
        << commands.head;
}

}  // namespace

namespace {

using clientregister_test::Address;
using clientregister_test::ExchangeFrom;
using clientregister_test::GetFrom;
using clientregister_test::RawResponse;

constexpr std::uint32_t kLoopback = Address(127, 0, 0, 1);
constexpr std::uint32_t kOtherHost = Address(127, 0, 0, 2);

// The head of a gather-mirror control reply of the code and detail.
std::string ControlHead(const std::string& status, std::size_t bodyLength) {
    return "HTTP/1.1 200 OK\r\nMIME-Version: 1.0\r\nContent-Type: text/html\r\nSTATUS: 200\r\n"
           "x-vnt-gather-mirror-status: " +
           status +
           "\r\nCache-Control: no-cache\r\nCache-Control: private\r\nExpires: 0\r\nPragma: no-cache\r\n"
           "Content-Length: " +
           std::to_string(bodyLength) + "\r\nx-vantrel-zazadivi-status: 1\r\n\r\n";
}

std::string ControlBody(const std::string& message) {
    return "<HTML><HEAD>\r\n<TITLE>Configuration message</TITLE>\r\n</HEAD><BODY>\r\n<P>\r\n" + message +
           "\r\n</BODY></HTML>\r\n";
}

class GatherMirrorCommandTest : public GatherServerTest {
protected:
    GatherMirrorCommandTest() : server_(publisher_) {}

    RawResponse Control(const std::string& target, std::uint32_t from = kLoopback) {
        return GetFrom(from, server_.Port(), target);
    }
    RawResponse PostControl(const std::string& target, const std::string& body, std::uint32_t from = kLoopback) {
        return ExchangeFrom(from, server_.Port(),
                            "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    void ExpectReply(const RawResponse& reply, const std::string& status, const std::string& message) {
        EXPECT_EQ(reply.body, ControlBody(message));
        EXPECT_EQ(reply.head, ControlHead(status, ControlBody(message).size()));
    }

    GatherServer server_;
};

TEST_F(GatherMirrorCommandTest, RepliesOfTheControlCommands) {
    ExpectReply(Control("/VNTGatherMirrorNew/-VERSION"), "1,0", "VNTGatherMirrorNew version 7.0.9.110");
    ExpectReply(Control("/VNTGatherMirrorNew/-nothing"), "6,0", "invalid command");
    ExpectReply(Control("/VNTGatherMirrorNew/-status?http://never/seen"), "16,0",
                "GetStatus: Unable to find site id for URL: http://never/seen");
    ExpectReply(PostControl("/VNTGatherMirrorNew/-status?http://never/seen", "x"), "9,0",
                "Incorrect submit method. (GET required)");
    ExpectReply(Control("/VNTGatherMirrorNew/-start?x"), "9,0", "Incorrect submit method (POST required).");
    ExpectReply(PostControl("/VNTGatherMirrorNew/-start?x", ""), "10,0", "Missing content length or empty masthead.");
    ExpectReply(PostControl("/VNTGatherMirrorNew/-start?x", "no masthead"), "12,0",
                "Unable to parse provided masthead.");
    ExpectReply(Control("/VNTGatherMirrorNew/-gatherlatest"), "7,0", "Must provide a \"url\" parameter.");
    ExpectReply(Control("/VNTGatherMirrorNew/-gatherversion?url=http://x/y"), "7,0",
                "Must provide a \"version\" parameter.");
    // Values put into pages are escaped.
    ExpectReply(Control("/VNTGatherMirrorNew/-gatherlatest?url=http://x/%3Cb%3E"), "1,0",
                "Asked parent for latest version of site \"http://x/&lt;b&gt;\".");
}

TEST_F(GatherMirrorCommandTest, TheSiteLoaderTrigger) {
    ExpectReply(Control("/VNTGatherMirrorNew/-triggersiteloader?check"), "1,0", "false");
    ExpectReply(Control("/VNTGatherMirrorNew/-triggersiteloader?TRIGGER"), "1,0", "triggerSiteLoaderFlag set");
    ExpectReply(Control("/VNTGatherMirrorNew/-triggersiteloader?check"), "1,0", "true");
    ExpectReply(Control("/VNTGatherMirrorNew/-triggersiteloader?check"), "1,0", "false");
    ExpectReply(Control("/VNTGatherMirrorNew/-triggersiteloader?other"), "7,0",
                "Must provide \"check\" or \"trigger\" argument.");
}

TEST_F(GatherMirrorCommandTest, SubscribingForgettingAndGatheringAllAreForThisMachineOnly) {
    const std::string masthead = publisher_.Masthead();
    ExpectReply(PostControl("/VNTGatherMirrorNew/-start?x", masthead, kOtherHost), "6,0",
                "This server does not take -start requests from 127.0.0.2.");
    ExpectReply(Control("/VNTGatherMirrorNew/-delete?http://x/y", kOtherHost), "6,0",
                "This server does not take -delete requests from 127.0.0.2.");
    ExpectReply(Control("/VNTGatherMirrorNew/-gatherall", kOtherHost), "6,0",
                "This server does not take -gatherall requests from 127.0.0.2.");
    // The allow-list setting opens them to the hosts it names.
    GatherServer::Machine("GatherService", "AllowedControlPeers", "10.0.0.1, 127.0.0.2");
    publisher_.Publish(1, MakeSiteFiles(1));
    ExpectReply(PostControl("/VNTGatherMirrorNew/-start?x", masthead, kOtherHost), "2,0",
                "VNTGatherMirrorNew start success");
    EXPECT_EQ(server_.SettledStatus(publisher_.GatherURL()), "3,1");
    const RawResponse report = Control("/VNTGatherMirrorNew/");
    EXPECT_EQ(report.head.find("HTTP/1.1 200 OK\r\nSTATUS: 200\r\nMIME-Version: 1.0\r\nContent-Type: text/html\r\n"),
              0u);
    ExpectReply(Control("/VNTGatherMirrorNew/-delete?" + publisher_.GatherURL(), kOtherHost), "1,0",
                "VNTGatherMirrorNew delete command success");
    ExpectReply(Control("/VNTGatherMirrorNew/-delete?" + publisher_.GatherURL()), "21,0",
                "Error deleting from map file.");
}

TEST_F(GatherMirrorCommandTest, TheGatherStatusReportListsSitesByState) {
    publisher_.Publish(1, MakeSiteFiles(1));
    SubscribeAndCommit(server_, 1);
    const http_test::ParsedResponse page = server_.Get("/cgi-bin/vivazododuvo/VNTGatherMirrorNew.exe");
    const std::string ready = "<P><b>Ready:</b>\r\n<DIV CLASS=\"indented\">\r\n<P><pre>Id: 1\tDate: ";
    EXPECT_NE(page.body.find(ready), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("\tVersion: 1\r\nUrl: " + publisher_.GatherURL() + "\r\n</pre><br>"), std::string::npos);
    EXPECT_NE(page.body.find("<P><b>Failed:</b>\r\n<DIV CLASS=\"indented\">\r\n</DIV></P>\r\n"), std::string::npos);
}

TEST_F(GatherMirrorCommandTest, FailuresOfTheGatherCommand) {
    const auto get = [&](const std::string& target, const std::string& agent) {
        return server_.Get(target, "User-Agent: " + agent + "\r\n");
    };
    http_test::ParsedResponse reply = get("/cgi-bin/vivazododuvo/VNTGatherMirror.exe", "Vantrel Agent");
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "7");
    EXPECT_NE(reply.body.find("Missing required parameter(s).(7)\r\n</BODY></HTML>\r\n"), std::string::npos);
    reply = get("/cgi-bin/vivazododuvo/VNTGatherMirror.exe?x=1", "Mozilla");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "6");
    EXPECT_NE(reply.body.find("No url parameter in URL query!(6)"), std::string::npos);
    reply = get("/VNTGatherMirror/-Version", "Vantrel Agent");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body,
              "<HTML><HEAD>\r\n<TITLE> Configuration </TITLE>\r\n</HEAD><BODY>\r\n<H1>Version</H1>\r\n<P>\r\n"
              "VNTGather version 7.0.9.110(1)\r\n</BODY></HTML>\r\n");
    // An ordinary site this server has no content for: not yet available,
    // and nothing is queued for it.
    reply = get("/VNTGatherMirror?url=" + Escaped(publisher_.GatherURL()), "Vantrel Agent");
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "19");
    EXPECT_EQ(server_.Status(publisher_.GatherURL()), "16,0");
}

TEST_F(GatherMirrorCommandTest, TheSiteDirectoryServesTheListingsOfConfiguredSites) {
    // A site the propagation server's commit published: line 1 its version,
    // line 2 the folder of its listings.
    const std::string folder = server_.Root() + "/vantrelserver/sites/content/";
    WriteText(folder + "__sdirlistc", "signed listing");
    WriteText(folder + "__sdirlist", "plain listing");
    WriteText(server_.Root() + "/vantrelserver/vnconfig/content.vng", "3\r\n" + folder + "\r\n");
    const auto get = [&](const std::string& target, const std::string& headers) {
        return server_.Get("/cgi-bin/VNGather.exe/" + target, "User-Agent: Vantrel Agent 9.5\r\n" + headers);
    };

    http_test::ParsedResponse reply = get("content", "x-vantrel-directory: signed\r\n");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.head.rfind("HTTP/1.1 200\r\nDate: ", 0), 0u) << reply.head;
    EXPECT_EQ(reply.Header("content-length"), "14");
    EXPECT_EQ(reply.body, "signed listing");
    EXPECT_NE(reply.Header("x-vantrel-directory-server-date"), "");
    EXPECT_EQ(get("content", "").body, "plain listing");
    reply = get("content", "x-vantrel-client-site-version: 3\r\nx-vantrel-client-valid: true\r\n");
    EXPECT_EQ(reply.Header("content-length"), "0");
    EXPECT_TRUE(reply.body.empty());
    EXPECT_EQ(get("content", "x-vantrel-client-site-version: 2\r\nx-vantrel-client-valid: true\r\n").body,
              "plain listing");

    // Failures: 404 for agents, with the reason in the page.
    for (const auto& [target, message] : std::vector<std::pair<std::string, std::string>>{
             {"unknown", "Site configuration file does not exist."},
             {"con.tent", "Sitename contains illegal characters."},
         }) {
        reply = get(target, "");
        EXPECT_EQ(reply.status, 404) << target;
        EXPECT_NE(reply.body.find(message), std::string::npos) << reply.body;
    }
    reply = server_.Get("/cgi-bin/VNGather.exe/unknown", "User-Agent: Mozilla\r\n");
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("Site configuration file does not exist."), std::string::npos);
}

}  // namespace
