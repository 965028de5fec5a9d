// Site gathering in the running VNTRootServer against an upstream that
// sends more, or other, bytes than the site's signed listing names: a full
// site past its signed size, compressed listings that are bombs, cut short
// or no compressed file at all, a full site with members the listing does
// not name, and a full site that trickles in. Each file is taken only within
// the size the listing gives it and the gather's time limit, what is refused
// is logged and deleted, and what the server keeps and serves onwards is
// exactly what it verified.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "RootServer/Testing/GatherTestSupport.h"
#include "Sharewell/Files/TemporaryFiles.h"

namespace {

using namespace gather_test;

// The bytes a compressed file holds; "" for one that does not read whole.
std::string Expanded(const std::string& compressed) {
    const TemporaryFile packed;
    const TemporaryFile plain;
    WriteText(packed.GetLocation().GetSystemPath(), compressed);
    try {
        ExpandCompressedFile(packed.GetLocation(), plain.GetLocation());
    } catch (const std::exception&) {
        return "";
    }
    return ReadWholeFile(plain.GetLocation().GetSystemPath());
}

// What the program has written so far (to files and sockets), from the
// kernel's count.
std::uint64_t WrittenBytes(GatherServer& server) {
    std::ifstream io("/proc/" + std::to_string(server.Program().Child().Pid()) + "/io");
    std::string field;
    std::uint64_t value = 0;
    while (io >> field >> value) {
        if (field == "wchar:") return value;
    }
    return 0;
}

// A reply that announces the body's length and sends it whole.
test_support::ScriptedReply Served(const std::string& content) {
    return test_support::Reply("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(content.size()) + "\r\n\r\n" +
                               content);
}

class HostileUpstreamGatherTest : public ::testing::Test {
protected:
    HostileUpstreamGatherTest() : upstream_(folder_.Path("upstream")), publisher_(upstream_, "content") {}

    void SubscribeAndCommit(GatherServer& server, std::uint32_t version) {
        ASSERT_EQ(server.Subscribe(publisher_).Header("x-vnt-gather-mirror-status"), "2,0");
        ASSERT_EQ(server.SettledStatus(publisher_.GatherURL()), "3," + std::to_string(version)) << server.Log();
        server.Commit(publisher_.GatherURL());
        ASSERT_EQ(server.Status(publisher_.GatherURL()), "4," + std::to_string(version));
    }
    // The status page's text of the site.
    std::string StatusText(GatherServer& server) {
        return server.Get("/VNTGatherMirrorNew/-status?" + publisher_.GatherURL()).body;
    }
    static std::string ServedPath(std::uint32_t version, const std::string& name) {
        return "/vnmirror/vnsites/reredurerezudave_1_" + std::to_string(version) + "/" + name;
    }
    // The largest file below the server's site folders.
    static std::uintmax_t LargestFile(GatherServer& server) {
        std::uintmax_t largest = 0;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(server.Root() + "/wwwrootvnt", ignored))
            if (entry.is_regular_file(ignored)) largest = std::max(largest, entry.file_size(ignored));
        return largest;
    }
    static std::size_t Count(const std::string& text, const std::string& part) {
        std::size_t count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }

    test_support::TemporaryFolder folder_;
    Upstream upstream_;
    SitePublisher publisher_;
};

// A full site past the size the listing signs is cut off there, whether it
// announces its length or not, one cut short by a broken connection is not
// taken, and nothing of either stays to be served.
TEST_F(HostileUpstreamGatherTest, AFullSitePastItsSignedSizeOrCutShortIsNotTakenNorServed) {
    publisher_.Publish(1, MakeSiteFiles(1));
    GatherServer server(publisher_);
    SubscribeAndCommit(server, 1);
    const std::string junk(4 << 20, 'j');
    const std::uint64_t writtenBefore = WrittenBytes(server);

    // Announced: the static upstream gives the length.
    publisher_.Publish(2, MakeSiteFiles(2));
    const std::uintmax_t signedSize = std::filesystem::file_size(publisher_.VersionFolder(2) + "/__fullsite");
    WriteText(publisher_.VersionFolder(2) + "/__fullsite", junk);
    server.Subscribe(publisher_);
    EXPECT_EQ(server.SettledStatus(publisher_.GatherURL()), "18,1") << server.Log();
    const std::string refusal = "Full site refused: The reply is larger than the limit of " +
                                std::to_string(signedSize) + " bytes (" + publisher_.VersionURL(2) + "__fullsite)";
    EXPECT_EQ(Count(server.Log(), refusal), 1u) << server.Log();
    EXPECT_EQ(server.Get(ServedPath(2, "__fullsite")).status, 404);
    std::cout << "a 4 MiB full site signed as " << signedSize << " bytes: the gather wrote "
              << WrittenBytes(server) - writtenBefore << " bytes, largest file below the site folders "
              << LargestFile(server) << " bytes\n";
    EXPECT_LT(LargestFile(server), 1u << 20);

    // Unannounced, from a peer that sends it until the connection closes.
    test_support::ScriptedHTTPPeer peer({}, std::chrono::seconds(60));
    PublishOptions options;
    options.fullSiteURL = peer.URL("/__fullsite");
    publisher_.Publish(3, MakeSiteFiles(3), options);
    peer.Script({Served(ReadWholeFile(publisher_.VersionFolder(3) + "/__sdirlistc")),
                 test_support::Reply("HTTP/1.0 200 OK\r\n\r\n" + junk)});
    server.Subscribe(publisher_);
    EXPECT_EQ(server.SettledStatus(publisher_.GatherURL()), "18,1") << server.Log();
    EXPECT_NE(
        server.Log().find("Full site refused: The reply is larger than the limit of " +
                          std::to_string(std::filesystem::file_size(publisher_.VersionFolder(3) + "/__fullsite")) +
                          " bytes (" + peer.URL("/__fullsite") + ")"),
        std::string::npos)
        << server.Log();
    EXPECT_EQ(server.Get(ServedPath(3, "__fullsite")).status, 404);
    EXPECT_LT(LargestFile(server), 1u << 20);

    // A connection that breaks half-way through the length it announced.
    publisher_.Publish(4, MakeSiteFiles(4), options);
    const std::string fullSite4 = ReadWholeFile(publisher_.VersionFolder(4) + "/__fullsite");
    peer.Script({Served(ReadWholeFile(publisher_.VersionFolder(4) + "/__sdirlistc")),
                 test_support::Reply("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(fullSite4.size()) +
                                     "\r\n\r\n" + fullSite4.substr(0, fullSite4.size() / 2))});
    server.Subscribe(publisher_);
    EXPECT_EQ(server.SettledStatus(publisher_.GatherURL()), "18,1") << server.Log();
    EXPECT_NE(server.Log().find("Full site refused: The reply ended after " + std::to_string(fullSite4.size() / 2) +
                                " of the " + std::to_string(fullSite4.size()) + " bytes it announced (" +
                                peer.URL("/__fullsite") + ")"),
              std::string::npos)
        << server.Log();
    EXPECT_EQ(server.Get(ServedPath(4, "__fullsite")).status, 404);
    // The committed version is served as before.
    EXPECT_EQ(server.AgentGather(publisher_.GatherURL()).Header("x-vnt-gather-mirror-status"), "1,1");
}

// A compressed listing that expands past the listing limit, one cut short
// and one that is no compressed file: each is refused with its reason in the
// gather log, the plain listing is taken instead, and the compressed listing
// served onwards is written from the verified one.
TEST_F(HostileUpstreamGatherTest, ABadCompressedListingIsRefusedLoggedAndWrittenAnew) {
    GatherServer server(publisher_, "", [] { GatherServer::Agent("VNTGather", "Download", "ListingLimitMB", "1"); });
    struct Case {
        const char* what;
        std::function<std::string(const std::string& sound)> bytes;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"a 16 MB bomb whose checksum fails at its end", [](const std::string&) { return ZeroBomb(16 << 20); },
         "it expands to more than _VNTGather_Download_ListingLimitMB (1 MB)"},
        {"cut off after 20 bytes", [](const std::string& sound) { return sound.substr(0, 20); }, "it is cut short"},
        {"no compressed file", [](const std::string&) { return std::string("plain text, not compressed"); },
         "it is not a compressed file"},
    };
    std::uint32_t version = 0;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        ++version;
        publisher_.Publish(version, MakeSiteFiles(version));
        const std::string folder = publisher_.VersionFolder(version);
        const std::string bad = item.bytes(ReadWholeFile(folder + "/__sdirlistc"));
        WriteText(folder + "/__sdirlistc", bad);
        const std::uint64_t writtenBefore = WrittenBytes(server);
        SubscribeAndCommit(server, version);
        const std::uint64_t written = WrittenBytes(server) - writtenBefore;
        EXPECT_NE(server.Log().find("Compressed directory listing refused: " + item.reason + " (" +
                                    publisher_.VersionURL(version) + "__sdirlistc)"),
                  std::string::npos)
            << server.Log();

        // Agents get a compressed listing that is the signed listing itself.
        const http_test::ParsedResponse reply = server.AgentGather(publisher_.GatherURL());
        std::cout << item.what << ": the gather wrote " << written << " bytes; served " << reply.body.size()
                  << " bytes, " << (reply.body == bad ? "upstream's" : "not upstream's") << "\n";
        EXPECT_EQ(reply.Header("x-vnt-gather-mirror-status"), "1," + std::to_string(version));
        EXPECT_TRUE(reply.body != bad);
        EXPECT_TRUE(Expanded(reply.body) == ReadWholeFile(folder + "/__sdirlist"));
        EXPECT_TRUE(server.Get(ServedPath(version, "__sdirlistc")).body == reply.body);
        // The listing limit bounds what an expansion writes.
        EXPECT_LT(written, 4u << 20);
    }
}

// A full site of the signed size that carries members the listing does not
// name (paths out of the folder, listing and state file names, a NUL in a
// name): the listed files are taken from it, and the full site served
// onwards is written from them. A full site exactly as listed is served as
// it came.
TEST_F(HostileUpstreamGatherTest, AFullSiteWithMembersTheListingDoesNotNameIsWrittenAnew) {
    publisher_.Publish(1, MakeSiteFiles(1));
    GatherServer server(publisher_);
    SubscribeAndCommit(server, 1);
    EXPECT_EQ(server.Get(ServedPath(1, "__fullsite")).body, ReadWholeFile(publisher_.VersionFolder(1) + "/__fullsite"));

    SiteFiles crafted = MakeSiteFiles(2);
    crafted["../escaped.fxf"] = "outside the folder";
    crafted["/tmp/absolute.fxf"] = "an absolute path";
    crafted["__sdirlist"] = "not the listing";
    crafted["GatherState.xml"] = "<GatherState/>";
    crafted[std::string("nul\0name.fxf", 12)] = "a NUL in the name";
    const TemporaryFile bundle;
    WriteBundle(bundle.GetLocation().GetSystemPath(), crafted);
    PublishOptions options;
    options.fullSite = ReadWholeFile(bundle.GetLocation().GetSystemPath());
    publisher_.Publish(2, MakeSiteFiles(2), options);
    SubscribeAndCommit(server, 2);

    const http_test::ParsedResponse served = server.Get(ServedPath(2, "__fullsite"));
    EXPECT_EQ(served.status, 200);
    EXPECT_TRUE(served.body != *options.fullSite);
    const TemporaryFile fetched;
    WriteText(fetched.GetLocation().GetSystemPath(), served.body);
    const SiteFiles members = FileSetMembers(fetched.GetLocation());
    std::cout << "upstream's full site " << options.fullSite->size() << " bytes, " << crafted.size()
              << " members; served " << served.body.size() << " bytes, " << members.size() << " members\n";
    EXPECT_TRUE(members == publisher_.Files(2));
    // Nothing but the listed files and the server's own beside them.
    const std::string directory = server.Root() + "/wwwrootvnt/vnmirror/vnsites/reredurerezudave_1_2";
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(publisher_.Files(2).count(name) == 1 || name.rfind("__", 0) == 0) << name;
    }
    EXPECT_EQ(ReadWholeFile(directory + "/__sdirlist"), ReadWholeFile(publisher_.VersionFolder(2) + "/__sdirlist"));
    EXPECT_FALSE(std::filesystem::exists(server.Root() + "/wwwrootvnt/vnmirror/vnsites/escaped.fxf"));

    // A relay takes the full site this server wrote (not of the size the
    // listing signs for the publisher's) and serves the same files.
    GatherServer relay(publisher_, server.GatherMirrorURL());
    SubscribeAndCommit(relay, 2);
    const http_test::ParsedResponse relayed = relay.AgentGather(publisher_.GatherURL());
    const TemporaryFile relayedFullSite;
    WriteText(relayedFullSite.GetLocation().GetSystemPath(),
              relay.Fetch(relayed.Header("x-vnt-http-local-addr") + "__fullsite"));
    EXPECT_TRUE(FileSetMembers(relayedFullSite.GetLocation()) == publisher_.Files(2));
}

// An upstream that sends the full site a byte at a time, each within the
// inactivity time-out: the transfer ends at the gather's time limit and the
// gather fails with it; nothing of the full site stays.
TEST_F(HostileUpstreamGatherTest, ATricklingUpstreamEndsAtTheGathersTimeLimit) {
    test_support::ScriptedHTTPPeer peer({}, std::chrono::seconds(60));
    PublishOptions options;
    options.fullSiteURL = peer.URL("/__fullsite");
    publisher_.Publish(1, MakeSiteFiles(1), options);
    const std::string fullSite = ReadWholeFile(publisher_.VersionFolder(1) + "/__fullsite");
    test_support::ScriptedReply trickle;
    trickle.pieces = {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(fullSite.size()) + "\r\n\r\n"};
    for (char byte : fullSite) trickle.pieces.emplace_back(1, byte);
    trickle.pause = std::chrono::milliseconds(200);
    peer.Script({Served(ReadWholeFile(publisher_.VersionFolder(1) + "/__sdirlistc")), trickle});
    GatherServer server(publisher_, "",
                        [] { GatherServer::Agent("VNTGather", "Download", "GatherTimeLimitSeconds", "3"); });

    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(server.Subscribe(publisher_).Header("x-vnt-gather-mirror-status"), "2,0");
    EXPECT_EQ(server.SettledStatus(publisher_.GatherURL()).rfind("18,", 0), 0u) << server.Log();
    std::cout
        << "gather in progress for "
        << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
        << " ms of a " << fullSite.size() << "-byte full site sent a byte every 200 ms\n";
    EXPECT_NE(StatusText(server).find("Gather failed - Transfer stopped at the gather's time limit, "
                                      "_VNTGather_Download_GatherTimeLimitSeconds (3 s): " +
                                      peer.URL("/__fullsite")),
              std::string::npos)
        << StatusText(server) << server.Log();
    EXPECT_EQ(server.Get(ServedPath(1, "__fullsite")).status, 404);
    EXPECT_FALSE(
        std::filesystem::exists(server.Root() + "/wwwrootvnt/vnmirror/vnsites/reredurerezudave_1_1/__fullsite"));
}

}  // namespace
