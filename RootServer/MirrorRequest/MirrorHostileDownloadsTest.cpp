// The download mirror of the running VNTRootServer against a download host
// under the test's control and against callers from other addresses: a
// download without a hash stops at the download size limit, only a 200 with
// a body fills it, a removed action takes the cached files no other action
// names, and the request files, partial files, state and reports go only to
// this machine (127.0.0.1), the allow list and (request files) the
// replication peers; 127.0.0.2 stands for any other address.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/DownloadTransfer/UpstreamTestServer.h"
#include "RootServer/MirrorRequest/MirrorTestSupport.h"
#include "RootServer/Testing/RunningRootServer.h"

using namespace mirror_test;
using namespace std::chrono_literals;
using rootserver_program_test::RunningRootServer;

namespace {

const std::string kMirrorCommands = "/cgi-bin/vivazododuvo/VNTMirrorRequest.exe";
// The download size limit of these tests (_VNTGather_Download_CacheLimitMB).
constexpr std::uint64_t kLimit = 1 << 20;
// What the endless answer sends at most: a download that is not bounded
// stores all of it.
constexpr std::uint64_t kEndlessCap = 64ULL << 20;

std::uint64_t FolderBytes(const std::string& folder) {
    std::uint64_t bytes = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
        if (entry.is_regular_file(ignored)) bytes += entry.file_size(ignored);
    return bytes;
}

std::size_t FileCount(const std::string& folder) {
    std::size_t count = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) count += entry.is_regular_file();
    return count;
}

class MirrorHostileDownloads : public ::testing::Test {
protected:
    void Start() {
        SetAgentNumber("VNTGather", "Download", "CacheLimitMB", std::to_string(kLimit >> 20));
        // A retryable error fails the action at once.
        SetAgentNumber("VNTGather", "Download", "RetryLimit", "0");
        server_ = std::make_unique<RunningRootServer>(folders_.Root());
        ASSERT_TRUE(server_->IsRunning()) << server_->Child().Output();
    }

    // From this machine.
    void Request(std::uint32_t id, const std::vector<std::pair<std::string, std::string>>& items,
                 const char* operation = "+") {
        const auto reply =
            server_->Post(kMirrorCommands + "/-request?id=" + std::to_string(id), RequestText(id, items, operation));
        ASSERT_EQ(reply.Header("x-vnt-download-mirror-status"), "3,0") << reply.head << reply.body;
    }

    // Waits until the action's state is no longer pending or in progress.
    std::string SettledState(std::uint32_t id, std::chrono::seconds limit = 60s) {
        std::string state;
        http_test::WaitFor(
            [&] {
                state = server_->Get(kMirrorCommands + "/-state?id=" + std::to_string(id)).body;
                return state.rfind("Success", 0) == 0 || state.rfind("Failed", 0) == 0;
            },
            limit);
        return state;
    }

    // Waits until a "-" request for the action has been taken.
    bool Removed(std::uint32_t id) {
        return http_test::WaitFor(
            [&] { return !Exists(folders_.InboxFile("dl_" + std::to_string(id))) && !Exists(folders_.Action(id)); },
            30s);
    }

    // The finished job's file is filed into the cache when the job is
    // collected, a turn after the action's "0".
    bool CachedSoon(const std::string& hash) {
        return http_test::WaitFor([&] { return Exists(folders_.Cache(hash)); }, 30s);
    }

    http_test::ParsedResponse GetFrom(const char* source, const std::string& target) {
        http_test::TestClient client(server_->Port(), 20s, source);
        client.Send("GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        return client.ReceiveResponse();
    }

    MirrorFolders folders_;
    download_test::UpstreamServer host_;
    std::unique_ptr<RunningRootServer> server_;
};

}  // namespace

TEST_F(MirrorHostileDownloads, EndlessAnswerWithoutHashStopsAtTheSizeLimit) {
    host_.SetEndless("/endless", kEndlessCap);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Request(91, {{host_.URL("/endless"), "sha1:null"}}));
    const std::string state = SettledState(91);
    EXPECT_EQ(state.rfind("Failed\r\nError log follows\r\n", 0), 0u) << state;
    EXPECT_NE(state.find("larger than the download size limit of 1048576 bytes"), std::string::npos) << state;
    // Nothing of the refused answer stays, in the action's folder or the cache.
    EXPECT_FALSE(Exists(folders_.Action(91, "1")));
    EXPECT_FALSE(Exists(folders_.Action(91, "1_tmp")));
    EXPECT_FALSE(Exists(folders_.Action(91, "1_hash")));
    EXPECT_EQ(FolderBytes(folders_.Store() + "/sha1"), 0u);
    // The transfer stopped at the limit (what the sockets held aside).
    EXPECT_LT(host_.BytesSent("/endless"), kLimit + (16 << 20)) << host_.BytesSent("/endless");
    std::cout << "endless answer: " << host_.BytesSent("/endless") << " bytes sent, " << FolderBytes(folders_.Store())
              << " bytes in the store\n";
}

TEST_F(MirrorHostileDownloads, LengthBeyondTheLimitIsRefusedAtTheHead) {
    // Announced larger than the limit: refused before the body, however
    // little of it comes.
    host_.SetAnswer("/big", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kLimit + 1) + "\r\n\r\nabc");
    // Exactly the limit is taken.
    const std::string whole = Pattern(kLimit, 3);
    host_.SetFile("/whole", whole);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Request(96, {{host_.URL("/big"), "sha1:null"}}));
    ASSERT_NO_FATAL_FAILURE(Request(97, {{host_.URL("/whole"), "sha1:null"}}));
    EXPECT_NE(SettledState(96).find("larger than the download size limit of 1048576 bytes"), std::string::npos);
    EXPECT_FALSE(Exists(folders_.Action(96, "1_tmp")));
    EXPECT_EQ(SettledState(97).rfind("Success", 0), 0u);
    EXPECT_TRUE(CachedSoon(Sha1(whole)));
    EXPECT_TRUE(GetFrom("127.0.0.2", "/vnmirror/downloads/97/1").body == whole);
}

TEST_F(MirrorHostileDownloads, OnlyA200WithABodyIsASuccess) {
    const std::string file = Pattern(5000, 7);
    host_.SetFile("/file", file);
    host_.SetFile("/empty", "");
    host_.SetAnswer("/moved", "HTTP/1.1 302 Found\r\nLocation: /empty\r\nContent-Length: 0\r\n\r\n");
    host_.SetAnswer("/moved-nowhere", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n");
    host_.SetAnswer("/no-content", "HTTP/1.1 204 No Content\r\n\r\n");
    host_.SetAnswer("/accepted", "HTTP/1.1 202 Accepted\r\nContent-Length: 4\r\n\r\nlater");
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::vector<std::pair<std::uint32_t, std::string>> refused = {
        {101, "/moved"}, {102, "/moved-nowhere"}, {103, "/empty"}, {104, "/no-content"}, {105, "/accepted"}};
    for (const auto& [id, path] : refused) ASSERT_NO_FATAL_FAILURE(Request(id, {{host_.URL(path), "sha1:null"}}));
    ASSERT_NO_FATAL_FAILURE(Request(106, {{host_.URL("/file"), "sha1:null"}}));
    for (const auto& [id, path] : refused) {
        const std::string state = SettledState(id);
        EXPECT_EQ(state.rfind("Failed\r\n", 0), 0u) << path << ": " << state;
        EXPECT_FALSE(Exists(folders_.Action(id, "1"))) << path;
        EXPECT_EQ(GetFrom("127.0.0.2", "/vnmirror/downloads/" + std::to_string(id) + "/1").status, 404) << path;
    }
    EXPECT_EQ(SettledState(106).rfind("Success\r\n", 0), 0u);
    // Only the real file goes into the cache (once the finished job is collected).
    EXPECT_TRUE(CachedSoon(Sha1(file)));
    EXPECT_EQ(FileCount(folders_.Store() + "/sha1"), 1u);
    EXPECT_TRUE(GetFrom("127.0.0.2", "/vnmirror/downloads/106/1").body == file);
}

TEST_F(MirrorHostileDownloads, RemovedActionTakesTheCacheFilesNoOtherActionNames) {
    const std::string shared = Pattern(30000, 11);
    const std::string own = Pattern(40000, 13);
    host_.SetFile("/shared", shared);
    host_.SetFile("/own", own);
    ASSERT_NO_FATAL_FAILURE(Start());
    // 111 and 112 both hold the shared file (112 by its hash), 113 its own.
    ASSERT_NO_FATAL_FAILURE(Request(111, {{host_.URL("/shared"), "sha1:null"}}));
    ASSERT_EQ(SettledState(111).rfind("Success", 0), 0u);
    ASSERT_TRUE(CachedSoon(Sha1(shared)));
    ASSERT_NO_FATAL_FAILURE(Request(112, {{host_.URL("/shared"), "sha1:" + Sha1(shared)}}));
    ASSERT_NO_FATAL_FAILURE(Request(113, {{host_.URL("/own"), "sha1:null"}}));
    ASSERT_EQ(SettledState(112).rfind("Success", 0), 0u);
    ASSERT_EQ(SettledState(113).rfind("Success", 0), 0u);
    ASSERT_TRUE(CachedSoon(Sha1(own)));
    EXPECT_EQ(host_.RequestCount("/shared"), 1);  // 112 came from the cache

    ASSERT_NO_FATAL_FAILURE(Request(111, {}, "-"));
    ASSERT_TRUE(Removed(111));
    EXPECT_TRUE(Exists(folders_.Cache(Sha1(shared))));  // 112 names it
    EXPECT_TRUE(GetFrom("127.0.0.1", "/vnmirror/downloads/112/1").body == shared);
    ASSERT_NO_FATAL_FAILURE(Request(113, {}, "-"));
    ASSERT_TRUE(Removed(113));
    EXPECT_FALSE(Exists(folders_.Cache(Sha1(own))));
    ASSERT_NO_FATAL_FAILURE(Request(112, {}, "-"));
    ASSERT_TRUE(Removed(112));
    EXPECT_FALSE(Exists(folders_.Cache(Sha1(shared))));
    EXPECT_EQ(FolderBytes(folders_.Store()), 0u);
}

TEST_F(MirrorHostileDownloads, RequestFilesPartialFilesAndReportsOnlyForTheMirrorsCallers) {
    const std::string secret = "http://user:secret@127.0.0.1:9/tool.exe";
    const std::string file = Pattern(5000, 17);
    const std::string hash = Sha1(file);
    // Action 121 is being mirrored, 122 is ready.
    WriteAll(folders_.Action(121, "dl_121"), RequestText(121, {{secret, "sha1:null"}}));
    WriteAll(folders_.Action(121, "pending"), std::string("\x10\0\0\0", 4));
    WriteAll(folders_.Action(121, "1_tmp"), "the first bytes");
    WriteAll(folders_.Action(121, "1_hash"), "hash1.0");
    WriteAll(folders_.Action(121, "retry"), std::string(12, '\0'));
    WriteAll(folders_.Action(122, "dl_122"), RequestText(122, {{secret, "sha1:" + hash}}));
    WriteAll(folders_.Action(122, "0"), "A");
    WriteAll(folders_.Action(122, "sha1_1_" + hash), "");
    WriteAll(folders_.Cache(hash), file);
    WriteAll(folders_.Store() + "/cacheerror_" + hash, "Failed CheckHash");
    ASSERT_NO_FATAL_FAILURE(Start());
    // 127.0.0.3 is a root server of the replication server list.
    server_->Post("/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=TriggerReplicate",
                  "<ReplicationServerList><ReplicationServer ServerID=\"2\" ServerURL=\"http://127.0.0.3:" +
                      std::to_string(test_support::UnusedPort()) +
                      "/\" LastUpdateServerID=\"2\" Connected=\"Yes\"/></ReplicationServerList>");

    struct Case {
        std::string path;
        int stranger;  // from 127.0.0.2
        int peer;      // from 127.0.0.3
        int own;       // from 127.0.0.1 (0: not asked)
    };
    const std::string tree = "/vnmirror/downloads/";
    const Case cases[] = {
        {tree + "122/1", 200, 200, 200},
        {tree + "122/0", 200, 200, 200},
        {tree + "sha1/" + hash, 200, 200, 200},
        {tree + "121/dl_121", 403, 200, 200},
        {tree + "121/dl_121_5_", 403, 200, 200},
        {tree + "122/dl_122", 403, 200, 200},
        // Not the tree's spelling, which the relay takes for it all the same
        // (for this machine a missing file, whose 404 queues the action
        // again: not asked here).
        {"/VNMIRROR/Downloads/121/DL_121", 403, 0, 0},
        {tree + "121/1_tmp", 403, 403, 200},
        {tree + "121/1_hash", 403, 403, 200},
        {tree + "121/pending", 403, 403, 200},
        {tree + "121/retry", 403, 403, 200},
        {tree + "122/sha1_1_" + hash, 403, 403, 200},
        {tree + "cacheerror_" + hash, 403, 403, 200},
    };
    for (const Case& c : cases) {
        const http_test::ParsedResponse stranger = GetFrom("127.0.0.2", c.path);
        EXPECT_EQ(stranger.status, c.stranger) << c.path << "\n" << stranger.head;
        EXPECT_EQ(stranger.body.find("secret"), std::string::npos) << c.path;
    }
    EXPECT_TRUE(GetFrom("127.0.0.2", tree + "122/1").body == file);
    // A refused request file asks the gather service for nothing.
    EXPECT_FALSE(Exists(folders_.InboxFile("dl_121")));
    for (const Case& c : cases) {
        if (c.own == 0) continue;
        EXPECT_EQ(GetFrom("127.0.0.3", c.path).status, c.peer) << c.path;
        EXPECT_EQ(GetFrom("127.0.0.1", c.path).status, c.own) << c.path;
    }
    EXPECT_NE(GetFrom("127.0.0.3", tree + "121/dl_121_5_").body.find(secret), std::string::npos);

    for (const std::string command : {"", "/-report", "/-textreport", "/-compressedtextreport", "/-state?id=121"}) {
        for (const char* other : {"127.0.0.2", "127.0.0.3"}) {
            const http_test::ParsedResponse refused = GetFrom(other, kMirrorCommands + command);
            EXPECT_EQ(refused.Header("x-vnt-download-mirror-status"), "13,0") << command << " " << other;
            EXPECT_EQ(refused.body.find("secret"), std::string::npos) << command;
        }
        const http_test::ParsedResponse own = GetFrom("127.0.0.1", kMirrorCommands + command);
        EXPECT_EQ(own.status, 200) << command;
        if (command != "/-compressedtextreport") {
            EXPECT_NE(own.body.find(secret), std::string::npos) << command;
        }
    }
}
