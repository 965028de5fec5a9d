// Merged sites in the running VNTRootServer: the action site, an operator
// site and a custom site are gathered as this server's distributed-server
// copies, verified with the action site's masthead by the signers their
// site tags allow, and the merged site built from a copy is served to
// agents by its many-version files (listing, full sites, a diff site from
// the many-version an agent holds) and announced by its kind.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>

#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/ClientRegister/NotificationPacket.h"
#include "RootServer/ClientRegister/PingTypes.h"
#include "RootServer/Gather/SiteURLForms.h"
#include "RootServer/SiteListings/ManyVersionForms.h"
#include "RootServer/Testing/GatherTestSupport.h"
#include "Sharewell/Difference/DifferenceExpander.h"
#include "Sharewell/Difference/DifferenceMaker.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Settings/Configuration.h"
#include "Windows/ClientNotification/SiteURLChecksum.h"

namespace {

using namespace gather_test;

// The site tag prefix of this server's own distributed-server copies (no
// server id configured: 0).
const std::string kOwnCopy = "haSite_0_";

class MergedSiteTest : public ::testing::Test {
protected:
    MergedSiteTest() : upstream_(folder_.Path("upstream")), publisher_(upstream_, "actionsite") {}

    // Publishes version N of a root server's copy of a merged site (the
    // copy's tag: "haSite_", the server id, "_" and the merged site's tag),
    // laid out where that server gathers its own copy from: the signed
    // listing at the copy's URL (asked of 127.0.0.1), the version's files
    // below /vnsites/<merged site's tag>_<N>/.
    void PublishCopy(const std::string& copyTag, std::uint32_t version, const SiteFiles& files,
                     const ManyVersion& manyVersion, const std::string& operatorSerial = "") {
        PublishOptions options;
        options.tag = copyTag;
        options.manyVersion = manyVersion;
        options.operatorSerial = operatorSerial;
        publisher_.Publish(version, files, options);
        const std::string mergedTag = copyTag.substr(copyTag.find('_', 7) + 1);
        const std::string local = upstream_.Folder() + "/vnsites/" + mergedTag + "_" + std::to_string(version);
        std::filesystem::create_directories(local);
        std::filesystem::copy(
            publisher_.VersionFolder(version, copyTag), local,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    // This server's own copy of the merged site with the tag.
    void PublishOwnCopy(const std::string& tag, std::uint32_t version, const SiteFiles& files,
                        const ManyVersion& manyVersion, const std::string& operatorSerial = "") {
        PublishCopy(kOwnCopy + tag, version, files, manyVersion, operatorSerial);
    }

    std::string MergedURL(const std::string& tag) const { return publisher_.GatherURL(tag); }
    std::string OwnCopyURL(const std::string& tag) const { return publisher_.GatherURL(kOwnCopy + tag); }
    std::string PublishedListing(const std::string& tag, std::uint32_t version) const {
        return ReadWholeFile(publisher_.VersionFolder(version, kOwnCopy + tag) + "/__sdirlistc");
    }

    // The masthead of the action site where the server looks for the
    // masthead of a merged site: the site loader's gather folder.
    void InstallMasthead(const GatherServer& server) {
        WriteText(server.Root() + "/SiteLoaderData/gather/actionsite.apxm", publisher_.Masthead());
    }

    // An agent's gather request naming the many-version it holds.
    static http_test::ParsedResponse ManyVersionGather(GatherServer& server, const std::string& url,
                                                       const ManyVersion& held, bool valid = false) {
        return server.Get("/cgi-bin/vivazododuvo/VNTGatherMirror.exe?url=" + Escaped(url) +
                              "&ManyVersionSHA1=" + ManyVersionKey(held),
                          std::string(kAgentHeaders) + (valid ? "x-vantrel-client-valid: true\r\n" : ""));
    }

    // Waits until agents are served the version of the merged site.
    static void WaitForServedVersion(GatherServer& server, const std::string& url, std::uint32_t version) {
        const std::string wanted = "1," + std::to_string(version);
        http_test::WaitFor([&] { return server.AgentGather(url).Header("x-vnt-gather-mirror-status") == wanted; },
                           std::chrono::seconds(60));
        ASSERT_EQ(server.AgentGather(url).Header("x-vnt-gather-mirror-status"), wanted) << server.Log();
    }

    // A reply header of the many-version lines, which have no blank after
    // the colon.
    static std::string ManyHeader(const http_test::ParsedResponse& reply, const std::string& name) {
        const std::size_t at = reply.head.find("\r\n" + name + ":");
        if (at == std::string::npos) return std::string();
        const std::size_t begin = at + name.size() + 3;
        return reply.head.substr(begin, reply.head.find("\r\n", begin) - begin);
    }

    static SiteFiles FullSiteFiles(const std::string& bytes) {
        const TemporaryFile file;
        WriteText(file.GetLocation().GetSystemPath(), bytes);
        return FileSetMembers(file.GetLocation());
    }

    // A file rebuilt from its old content and the difference data of a diff
    // site, as an agent applies it.
    static std::string ApplyDifference(const std::string& old, const std::string& difference) {
        const test_support::TemporaryFolder work;
        WriteText(work.Path("old"), old);
        WriteText(work.Path("difference"), difference);
        {
            FileReader reader(FileLocation(work.Path("old")));
            FileWriter writer(FileLocation(work.Path("new")));
            FileDataSink sink(writer.GetFile());
            DifferenceExpander expander(reader, sink);
            DifferenceMaker maker(expander);
            SendFileToReceiver(FileLocation(work.Path("difference")), maker);
            writer.Close();
        }
        return ReadWholeFile(work.Path("new"));
    }

    test_support::TemporaryFolder folder_;
    Upstream upstream_;
    SitePublisher publisher_;
};

TEST_F(MergedSiteTest, TheActionSiteIsBuiltFromThisServersCopyAndServedByManyVersion) {
    const std::string url = MergedURL("actionsite");
    PublishOwnCopy("actionsite", 1, MakeSiteFiles(1), ManyVersion{1});
    GatherServer server(publisher_);
    InstallMasthead(server);

    // An agent's request starts the gather of this server's copy; the
    // merged site itself is never gathered.
    http_test::ParsedResponse reply = server.AgentGather(url);
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "19");
    EXPECT_EQ(server.SettledStatus(OwnCopyURL("actionsite")), "4,1") << server.Log();
    WaitForServedVersion(server, url, 1);
    EXPECT_NE(server.Log().find("SuccessfulSiteGather, Copy -- new DSA site dominates: " + OwnCopyURL("actionsite")),
              std::string::npos);

    // A new agent: the many-version listing with the URLs of the merged
    // site's full sites, its many-version listing and its all-diffs bundle.
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port()) + "/vnmirror/vnsites/";
    const std::string key1 = ManyVersionKey(ManyVersion{1});
    reply = ManyVersionGather(server, url, ManyVersion());
    ASSERT_EQ(reply.status, 200) << reply.head << server.Log();
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1,1");
    EXPECT_EQ(ManyHeader(reply, "x-vntgather-fullsite-url"), base + "ManyDirLists_1/__fullsite_" + key1) << reply.head;
    EXPECT_EQ(ManyHeader(reply, "x-vntgather-mdirlist-url"), base + "ManyDirLists_1/__mdirlistc_" + key1);
    EXPECT_EQ(ManyHeader(reply, "x-vntgather-alldiffs-url"), base + "ManyDirLists_1/__alldiffs_" + key1);
    EXPECT_EQ(ManyHeader(reply, "x-vntgather-diffsite-url"), "");
    EXPECT_EQ(reply.body, PublishedListing("actionsite", 1));
    const std::string fullSite = server.Fetch(ManyHeader(reply, "x-vntgather-fullsite-url"));
    EXPECT_EQ(ManyHeader(reply, "x-vntgather-fullsite-size"), std::to_string(fullSite.size()));
    EXPECT_EQ(FullSiteFiles(fullSite), publisher_.Files(1, kOwnCopy + "actionsite"));
    EXPECT_EQ(FullSiteFiles(server.Fetch(ManyHeader(reply, "x-vntgather-single-fullsite-url"))),
              publisher_.Files(1, kOwnCopy + "actionsite"));
    // Agents that know many-versions fetch the files from the gather
    // cache, by their SHA-1.
    EXPECT_EQ(reply.Header("x-vnt-http-local-addr"), base + "GatherCache/") << reply.head;
    for (const auto& [name, content] : publisher_.Files(1, kOwnCopy + "actionsite"))
        EXPECT_TRUE(server.Fetch(base + "GatherCache/" + Sha1Hex(content) + ".sha1") == content) << name;
    // Others are sent the merged site's own version directory.
    reply = server.AgentGather(url);
    EXPECT_EQ(reply.body, PublishedListing("actionsite", 1));
    for (const auto& [name, content] : publisher_.Files(1, kOwnCopy + "actionsite"))
        EXPECT_TRUE(server.Fetch(reply.Header("x-vnt-http-local-addr") + name) == content) << name;

    // Version 2 of the copy, asked for by the control command.
    const SiteFiles files2 = MakeSiteFiles(2);
    PublishOwnCopy("actionsite", 2, files2, ManyVersion{2});
    EXPECT_EQ(server.Get("/VNTGatherMirrorNew/-gatherlatest?url=" + Escaped(url)).Header("x-vnt-gather-mirror-status"),
              "1,0");
    // A gather the agents' requests above started may still be running and
    // take the command in after reading version 1's listing; the command is
    // then given again, as an operator would.
    auto lastAsked = std::chrono::steady_clock::now();
    http_test::WaitFor(
        [&] {
            if (server.AgentGather(url).Header("x-vnt-gather-mirror-status") == "1,2") return true;
            if (std::chrono::steady_clock::now() - lastAsked > std::chrono::seconds(3)) {
                server.Get("/VNTGatherMirrorNew/-gatherlatest?url=" + Escaped(url));
                lastAsked = std::chrono::steady_clock::now();
            }
            return false;
        },
        std::chrono::seconds(60));
    WaitForServedVersion(server, url, 2);

    // An agent holding many-version 1 is sent the diff site from it: the
    // changed files as differences, the others left out.
    reply = ManyVersionGather(server, url, ManyVersion{1}, true);
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1,2");
    EXPECT_EQ(reply.body, PublishedListing("actionsite", 2));
    const std::string key2 = ManyVersionKey(ManyVersion{2});
    EXPECT_EQ(ManyHeader(reply, "x-vntgather-diffsite-url"), base + "ManyDirLists_1/__diffsite_" + key1 + "_to_" + key2)
        << reply.head;
    const SiteFiles diff = FullSiteFiles(server.Fetch(ManyHeader(reply, "x-vntgather-diffsite-url")));
    const SiteFiles& files1 = publisher_.Files(1, kOwnCopy + "actionsite");
    std::set<std::string> expected;
    for (const auto& [name, content] : files2) {
        if (files1.at(name) != content) expected.insert("__dif_" + name);
    }
    ASSERT_FALSE(expected.empty());
    std::set<std::string> members;
    for (const auto& [name, content] : diff) members.insert(name);
    EXPECT_EQ(members, expected);
    for (const auto& [name, content] : diff) {
        const std::string file = name.substr(6);
        EXPECT_TRUE(ApplyDifference(files1.at(file), content) == files2.at(file)) << file;
    }
    // Holding many-version 2: up to date, with the full site's URL.
    reply = ManyVersionGather(server, url, ManyVersion{2}, true);
    EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1,2");
    EXPECT_EQ(reply.Header("content-length"), "0");
    EXPECT_EQ(ManyHeader(reply, "x-vntgather-fullsite-url"), base + "ManyDirLists_1/__fullsite_" + key2);
    EXPECT_TRUE(reply.body.empty());

    // A copy whose many-version neither follows nor precedes the merged
    // site's: the merged site takes the merge of both, keeping its version
    // and directory, and agents holding either are sent a diff site to it.
    PublishOwnCopy("actionsite", 3, MakeSiteFiles(3), ManyVersion{0, 9});
    server.Get("/VNTGatherMirrorNew/-gatherlatest?url=" + Escaped(url));
    const std::string notCopied =
        "SuccessfulSiteGather: Not Copied -- haVersion is less/equal: " + OwnCopyURL("actionsite");
    http_test::WaitFor([&] { return server.Log().find(notCopied) != std::string::npos; }, std::chrono::seconds(60));
    ASSERT_NE(server.Log().find(notCopied), std::string::npos) << server.Log();
    const std::string merged = ManyVersionKey(ManyVersion{2, 9});
    for (const ManyVersion& held : {ManyVersion{2}, ManyVersion{0, 9}}) {
        reply = ManyVersionGather(server, url, held, true);
        EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1,2") << reply.head << reply.body;
        EXPECT_EQ(ManyHeader(reply, "x-vntgather-fullsite-url"), base + "ManyDirLists_1/__fullsite_" + merged)
            << reply.head;
        EXPECT_EQ(ManyHeader(reply, "x-vntgather-diffsite-url"),
                  base + "ManyDirLists_1/__diffsite_" + ManyVersionKey(held) + "_to_" + merged)
            << reply.head;
        EXPECT_FALSE(reply.body.empty());
    }
    EXPECT_FALSE(FullSiteFiles(server.Fetch(base + "ManyDirLists_1/__fullsite_" + merged)).empty());
}

TEST_F(MergedSiteTest, OperatorAndCustomSitesGatherUnderTheActionSitesMasthead) {
    // The operator site of operator 3 signed by operator 3; the one of
    // operator 4 signed by operator 3 too; a custom site signed by the site
    // certificate.
    PublishOwnCopy("opsite3", 1, MakeSiteFiles(1), ManyVersion{1}, "3");
    PublishOwnCopy("opsite4", 1, MakeSiteFiles(1), ManyVersion{1}, "3");
    PublishOwnCopy("CustomSite_Tools", 1, MakeSiteFiles(1, 3), ManyVersion{1});
    GatherServer server(publisher_);
    InstallMasthead(server);

    for (const std::string tag : {"opsite3", "opsite4", "CustomSite_Tools"})
        EXPECT_EQ(server.AgentGather(MergedURL(tag)).Header("x-vnt-gather-mirror-status"), "19") << tag;
    for (const std::string tag : {"opsite3", "CustomSite_Tools"}) {
        EXPECT_EQ(server.SettledStatus(OwnCopyURL(tag)), "4,1") << tag << server.Log();
        WaitForServedVersion(server, MergedURL(tag), 1);
        const http_test::ParsedResponse reply = server.AgentGather(MergedURL(tag));
        EXPECT_EQ(reply.body, PublishedListing(tag, 1)) << tag;
        EXPECT_EQ(FullSiteFiles(server.Fetch(reply.Header("x-vnt-http-local-addr") + "__fullsite")),
                  publisher_.Files(1, kOwnCopy + tag))
            << tag;
    }
    // Another operator's signature does not stand for operator 4's site.
    EXPECT_EQ(server.SettledStatus(OwnCopyURL("opsite4")).rfind("18,", 0), 0u) << server.Log();
    EXPECT_NE(server.Log().find("No Authorized Signature Error: " + OwnCopyURL("opsite4")), std::string::npos)
        << server.Log();
    EXPECT_EQ(server.AgentGather(MergedURL("opsite4")).Header("x-vnt-gather-mirror-status"), "19");
}

// A notification packet as an agent reads it.
struct Packet {
    std::uint32_t type = 0;
    std::uint32_t argument = 0;
    std::uint32_t argument2 = 0;
};

// The packets the agent receives until one of the type and argument
// arrives (or none comes for a while).
std::vector<Packet> ReceiveUntil(clientregister_test::UDPReceiver& agent, std::uint32_t type, std::uint32_t argument) {
    std::vector<Packet> packets;
    for (;;) {
        const std::string bytes = agent.Receive();
        if (bytes.size() < 21) return packets;
        Packet packet;
        packet.type = clientregister_test::BigEndian32(bytes, 9);
        packet.argument = clientregister_test::BigEndian32(bytes, 13);
        if (bytes[4] == '1') packet.argument2 = clientregister_test::BigEndian32(bytes, 17);
        packets.push_back(packet);
        if (packet.type == type && packet.argument == argument) return packets;
    }
}

TEST_F(MergedSiteTest, CommittedMergedSitesAreAnnouncedByTheirKind) {
    using namespace clientregister_test;
    // Two agents on one port: one that handles many-version notifications,
    // one that does not.
    const std::uint32_t plainAddress = Address(127, 0, 4, 10);
    const std::uint32_t manyAddress = Address(127, 0, 4, 11);
    UDPReceiver plain(plainAddress);
    UDPReceiver many(manyAddress, plain.Port());
    GatherServer server(publisher_, "", [&] {
        SetSetting("UDPMessagePort", std::to_string(plain.Port()));
        SetSetting("BatchDelay", "100");
    });
    InstallMasthead(server);
    const std::string registration = "/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=";
    ASSERT_NE(RegisteredID(
                  GetFrom(plainAddress, server.Port(), registration + "RegisterMe&ClientVersion=9.5&SequenceNumber=1")),
              0u);
    const std::uint64_t manyID = RegisteredID(GetFrom(
        manyAddress, server.Port(), registration + "RegisterMe&ClientVersion=9.5&SequenceNumber=1&CanHandleMVPings=1"));
    ASSERT_NE(manyID, 0u);
    // Many-version notifications go out when this server's own agent takes
    // them: the many-version agent stands for it.
    ASSERT_TRUE(WriteConfigurationNumber(1, "DoravavuveVorovu", "GlobalOptions", "ComputerID",
                                         static_cast<std::uint32_t>(manyID)));

    // The action site: "GatherAction" with its version, or its
    // many-version's CRC; never the distributed-server copy's
    // "GatherHASite", which is for the other root servers.
    const ManyVersion actionVersion{4};
    PublishOwnCopy("actionsite", 1, MakeSiteFiles(1), actionVersion);
    server.AgentGather(MergedURL("actionsite"));
    std::vector<Packet> packets = ReceiveUntil(plain, kPingGatherAction, 1);
    ASSERT_FALSE(packets.empty()) << server.Log();
    EXPECT_EQ(packets.back().type, kPingGatherAction) << server.Log();
    EXPECT_EQ(packets.back().argument, 1u);
    for (const Packet& packet : packets) EXPECT_NE(packet.type, kPingGatherHASite);
    packets = ReceiveUntil(many, kPingGatherActionMV, ManyVersionCRC(actionVersion));
    ASSERT_FALSE(packets.empty()) << server.Log();
    EXPECT_EQ(packets.back().type, kPingGatherActionMV);
    EXPECT_EQ(packets.back().argument, ManyVersionCRC(actionVersion));
    for (const Packet& packet : packets) EXPECT_NE(packet.type, kPingGatherHASite);
    // (The copy's own announcement may be logged after the merged site's.)
    const auto logged = [&server](const std::string& line) {
        http_test::WaitFor([&] { return server.Log().find(line) != std::string::npos; }, std::chrono::seconds(20));
        return server.Log().find(line) != std::string::npos;
    };
    EXPECT_TRUE(logged("ClientNotifier, GatherHASite: " + OwnCopyURL("actionsite"))) << server.Log();
    EXPECT_TRUE(logged("ClientNotifier, GatherAction: " + MergedURL("actionsite"))) << server.Log();

    // An operator site: "GatherHash" with the version (or the many-version's
    // CRC) and the checksum of the merged site's URL.
    const ManyVersion operatorVersion{7, 1};
    PublishOwnCopy("opsite2", 3, MakeSiteFiles(3), operatorVersion, "2");
    server.AgentGather(MergedURL("opsite2"));
    packets = ReceiveUntil(plain, kPingGatherHash, 3);
    ASSERT_FALSE(packets.empty()) << server.Log();
    EXPECT_EQ(packets.back().type, kPingGatherHash) << server.Log();
    EXPECT_EQ(packets.back().argument, 3u);
    EXPECT_EQ(packets.back().argument2, SiteURLChecksum(MergedURL("opsite2")));
    packets = ReceiveUntil(many, kPingGatherHashMV, ManyVersionCRC(operatorVersion));
    ASSERT_FALSE(packets.empty()) << server.Log();
    EXPECT_EQ(packets.back().type, kPingGatherHashMV);
    EXPECT_EQ(packets.back().argument, ManyVersionCRC(operatorVersion));
    EXPECT_EQ(packets.back().argument2, SiteURLChecksum(MergedURL("opsite2")));
}

// The root servers of a deployment, each on a port chosen up front, naming
// each other in their replication server lists.
class TwoRootServersTest : public MergedSiteTest {
protected:
    TwoRootServersTest() : ports_{test_support::UnusedPort(), test_support::UnusedPort()} {
        while (ports_[1] == ports_[0]) ports_[1] = test_support::UnusedPort();
    }

    // The root server of the id (1 or 2).
    std::unique_ptr<GatherServer> StartServer(std::uint32_t id) {
        std::string list = "<ReplicationServerList>";
        for (std::uint32_t server = 1; server <= 2; ++server) {
            list += "<ReplicationServer ServerID=\"" + std::to_string(server) +
                    "\" ServerName=\"127.0.0.1\" ServerPort=\"" + std::to_string(ports_[server - 1]) +
                    "\" LastUpdateServerID=\"" + std::to_string(server) + "\" Connected=\"Yes\"/>";
        }
        list += "</ReplicationServerList>";
        auto server = std::make_unique<GatherServer>(
            publisher_, "",
            [&] {
                clientregister_test::SetSetting("ThisServerID", std::to_string(id));
                // The servers' own computer ids mark the path of a ping passed
                // between them.
                ASSERT_TRUE(WriteConfigurationNumber(1, "DoravavuveVorovu", "GlobalOptions", "ComputerID", 1000 + id));
                WriteText(InstallationPath("ClientRegisterData/ReplicationServerList.xml"), list);
            },
            ports_[id - 1]);
        InstallMasthead(*server);
        return server;
    }

    static std::string CopyTag(std::uint32_t id) { return "haSite_" + std::to_string(id) + "_actionsite"; }

    std::uint32_t ports_[2];
};

TEST_F(TwoRootServersTest, TheMergedSiteTakesTheCopiesOfBothServers) {
    const std::string url = MergedURL("actionsite");
    // Each server publishes its own copy (at its own versions, which name
    // their folders on the shared upstream).
    PublishCopy(CopyTag(1), 1, MakeSiteFiles(1), ManyVersion{1});
    PublishCopy(CopyTag(2), 5, MakeSiteFiles(5, 4), ManyVersion{0, 1});
    // Asked for the merged site, each server gathers its own copy from its
    // site location and the other's from that server. The second server
    // starts once the first holds its copy: a running second server would
    // gather its own copy at the first's request and then answer agents from
    // its merged site without asking for the first's copy.
    const auto first = StartServer(1);
    EXPECT_EQ(first->AgentGather(url).Header("x-vnt-gather-mirror-status"), "19");
    EXPECT_EQ(first->SettledStatus(publisher_.GatherURL(CopyTag(1))), "4,1") << first->Log();
    const auto second = StartServer(2);
    EXPECT_EQ(second->AgentGather(url).Header("x-vnt-gather-mirror-status"), "19");
    EXPECT_EQ(second->SettledStatus(publisher_.GatherURL(CopyTag(2))), "4,5") << second->Log();
    EXPECT_EQ(second->SettledStatus(publisher_.GatherURL(CopyTag(1))), "4,1") << second->Log();
    // The second server merged both copies' listings.
    const std::string base = "http://127.0.0.1:" + std::to_string(second->Port()) + "/vnmirror/vnsites/";
    const std::string merged = ManyVersionKey(ManyVersion{1, 1});
    http_test::ParsedResponse reply;
    http_test::WaitFor(
        [&] {
            reply = ManyVersionGather(*second, url, ManyVersion());
            return ManyHeader(reply, "x-vntgather-mdirlist-url").find(merged) != std::string::npos;
        },
        std::chrono::seconds(60));
    // (The merged site's id there is the one it got first.)
    const std::string fullSite = ManyHeader(reply, "x-vntgather-fullsite-url");
    const std::string folder = fullSite.substr(0, fullSite.rfind('/') + 1);
    ASSERT_EQ(fullSite, folder + "__fullsite_" + merged) << reply.head << second->Log();
    EXPECT_EQ(folder.rfind(base + "ManyDirLists_", 0), 0u);
    // Its many-directory listing holds both signed listings.
    const std::string listing = second->Fetch(folder + "__mdirlist_" + merged);
    EXPECT_NE(listing.find(ReadWholeFile(publisher_.VersionFolder(1, CopyTag(1)) + "/__sdirlist")), std::string::npos);
    EXPECT_NE(listing.find(ReadWholeFile(publisher_.VersionFolder(5, CopyTag(2)) + "/__sdirlist")), std::string::npos);
    for (const SiteFiles* files : {&publisher_.Files(1, CopyTag(1)), &publisher_.Files(5, CopyTag(2))}) {
        for (const auto& [name, content] : *files)
            EXPECT_TRUE(second->Fetch(base + "GatherCache/" + Sha1Hex(content) + ".sha1") == content) << name;
    }

    // A new version of the first server's copy: its announcement reaches
    // the second server, which gathers it from the first unasked.
    PublishCopy(CopyTag(1), 2, MakeSiteFiles(2), ManyVersion{2});
    first->Get("/VNTGatherMirrorNew/-gatherlatest?url=" + Escaped(url));
    EXPECT_EQ(first->SettledStatus(publisher_.GatherURL(CopyTag(1))), "4,2") << first->Log();
    // (Nothing else asks the second server: only its status is read.)
    http_test::WaitFor([&] { return second->Status(publisher_.GatherURL(CopyTag(1))) == "4,2"; },
                       std::chrono::seconds(60));
    ASSERT_EQ(second->Status(publisher_.GatherURL(CopyTag(1))), "4,2") << second->Log();
    const std::string newer = ManyVersionKey(ManyVersion{2, 1});
    const auto committedCRC = [&] {
        return second->Get("/VNTGatherMirror/-rootversion?url=" + Escaped(url) + "&useCRC=1")
            .Header("x-vnt-rootserver-siteversion");
    };
    const std::string newerCRC = std::to_string(ManyVersionCRC(ManyVersion{2, 1}));
    http_test::WaitFor([&] { return committedCRC() == newerCRC; }, std::chrono::seconds(60));
    EXPECT_EQ(committedCRC(), newerCRC) << second->Log();
    reply = ManyVersionGather(*second, url, ManyVersion());
    EXPECT_EQ(ManyHeader(reply, "x-vntgather-mdirlist-url"), folder + "__mdirlistc_" + newer)
        << reply.head << second->Log();
}

// The computer id a relay's status lines say its parent gave it; 0 when
// they say none within a minute.
std::uint64_t RegisteredAsChildRelay(service_test::ChildProcess& relay) {
    if (!relay.WaitForLineContaining("as its child relay, computer id ")) return 0;
    std::smatch match;
    const std::string output = relay.Output();
    if (!std::regex_search(output, match, std::regex("as its child relay, computer id ([0-9]+)"))) return 0;
    return std::stoull(match[1]);
}

// A root server below another as a child relay, both on loopback: it
// registers with its parent, its parent passes the announcement of the
// action site's next version on to it, and it gathers the version from its
// parent before its agents are told, so that an agent behind it told of a
// version gathers that version. (Before, the parent never heard of its child
// relay, and an agent behind it kept the old version.)
TEST_F(MergedSiteTest, AnAgentBehindAChildRelayIsToldOfTheVersionsItHoldsAndGathersThem) {
    using namespace clientregister_test;
    const std::string url = MergedURL("actionsite");
    PublishOwnCopy("actionsite", 1, MakeSiteFiles(1), ManyVersion{1});
    const std::uint32_t childPort = test_support::UnusedPort();
    // The parent passes its notifications on to child relays at this port.
    GatherServer parent(publisher_, "", [&] { SetSetting("PingRequestPort", std::to_string(childPort)); });
    InstallMasthead(parent);
    parent.AgentGather(url);
    WaitForServedVersion(parent, url, 1);

    // The child names its parent in the gather's ParentRelayURL alone; the
    // masthead lies in the propagation server's folder (no site loader
    // subscribes sites on a relay).
    const std::uint32_t agentAddress = Address(127, 0, 4, 19);
    UDPReceiver agent(agentAddress);
    GatherServer child(
        publisher_, parent.GatherMirrorURL(),
        [&] {
            SetSetting("UDPMessagePort", std::to_string(agent.Port()));
            SetSetting("BatchDelay", "100");
            gather_test::WriteText(InstallationRoot() + "/PropServerData/Config/actionsite.apxm",
                                   publisher_.Masthead());
        },
        childPort);
    const std::uint64_t childID = RegisteredAsChildRelay(child.Program().Child());
    ASSERT_NE(childID, 0u) << child.Program().Child().Output();
    const std::string registration = "/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=";
    EXPECT_EQ(GetFrom(Address(127, 0, 0, 1), parent.Port(),
                      registration + "IsDescendant&ComputerID=" + std::to_string(childID))
                  .body,
              "Success\r\ntrue\r\n");

    // An agent registers with the child and gathers version 1 through it.
    ASSERT_NE(RegisteredID(
                  GetFrom(agentAddress, child.Port(), registration + "RegisterMe&ClientVersion=9.5&SequenceNumber=1")),
              0u);
    child.AgentGather(url);
    WaitForServedVersion(child, url, 1);

    // Version 2 on the parent, announced there; whatever the agent is told
    // of, the child serves already, and at last it is told of version 2.
    PublishOwnCopy("actionsite", 2, MakeSiteFiles(2), ManyVersion{2});
    parent.Get("/VNTGatherMirrorNew/-gatherlatest?url=" + Escaped(url));
    WaitForServedVersion(parent, url, 2);
    std::uint32_t told = 0;
    while (told != 2) {
        const std::string packet = agent.Receive();
        if (packet.size() != 21u) break;
        if (BigEndian32(packet, 9) != kPingGatherAction) continue;
        told = BigEndian32(packet, 13);
        EXPECT_EQ(child.AgentGather(url).Header("x-vnt-gather-mirror-status"), "1," + std::to_string(told))
            << child.Log();
    }
    ASSERT_EQ(told, 2u) << "parent:\n" << parent.Log() << "\nchild:\n" << child.Log();
    EXPECT_TRUE(child.AgentGather(url).body == PublishedListing("actionsite", 2)) << child.Log();
}

}  // namespace
