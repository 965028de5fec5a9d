// Results posting over real loopback sockets: many clients at once, the
// local-client refusal, a server killed between write and rename, and a relay
// forwarding to its parent.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RootServer/PlugIn/RootServerPlugInPaths.h"
#include "RootServer/Results/PostResultsPlugIn.h"
#include "RootServer/Results/ResultsErrors.h"
#include "RootServer/Results/ResultsServerTestSupport.h"
#include "RootServer/Results/ResultsTestSupport.h"
#include "Sharewell/HTTP/Server/HTTPRequest.h"
#include "Sharewell/HTTP/Server/ServerTestClasses.h"
#include "Sharewell/ReportSender/HandedBackReports.h"
#include "Sharewell/ReportSender/ReportSender.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"

namespace {

using namespace results_test;
using namespace std::chrono_literals;

const std::string kPostPath = "/cgi-bin/vivazododuvo/PostResults.exe";

http_test::ParsedResponse PostReport(std::uint32_t port, const std::string& body) {
    http_test::TestClient client(port);
    client.Send("POST " + kPostPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body);
    return client.ReceiveResponse();
}

bool Taken(const http_test::ParsedResponse& response) {
    return response.complete && response.status == 200 && response.Header("x-vantrel-zazadivi-status") == "1";
}

std::set<std::string> Contents(const std::map<std::string, std::string>& files) {
    std::set<std::string> contents;
    for (const auto& [name, content] : files) contents.insert(content);
    return contents;
}

std::string ParentURL(std::uint32_t port) { return "http://127.0.0.1:" + std::to_string(port) + kPostPath; }

void SetRelayText(const char* name, const std::string& value) {
    ASSERT_TRUE(WriteConfigurationString(2, "VNTRelay", "PostResults", name, ConstData(value)));
}
void SetRelayNumber(const char* name, std::uint32_t value) {
    ASSERT_TRUE(WriteConfigurationNumber(2, "VNTRelay", "PostResults", name, value));
}

// A PostResults server in this process: settings, buffer and plug-in over the
// installation root of the fixture, served on a free loopback port.
class InProcessServer {
public:
    explicit InProcessServer(const char* path = kPostResultsPlugInPath)
        : counter_(), buffer_(settings_, counter_), plugIn_(buffer_, settings_, path), server_(status_) {
        plugIn_.Start();
        HTTPProtocol& protocol = server_.Protocol();
        protocol.SetPort(0);
        protocol.SetHostName("127.0.0.1");
        protocol.GetSettings().serverRootPath = settings_.GetBufferDirectory().str();
        server_.Initialize();
        port_ = protocol.GetPort();
        thread_ = std::make_unique<http_test::ServerThread>(server_, status_);
    }
    ~InProcessServer() {
        plugIn_.Stop();
        thread_.reset();
    }
    std::uint32_t Port() const { return port_; }
    PostResultsPlugIn& PlugIn() { return plugIn_; }
    const BufferDirCounter& Counter() const { return counter_; }
    std::string Directory() const { return settings_.GetBufferDirectory().str(); }
    // Waits until the server holds no connection open (the last client's
    // close has been seen).
    void WaitUntilNoConnectionIsOpen() {
        while (server_.Protocol().GetOpenConnectionCount() != 0) std::this_thread::yield();
    }

private:
    test_support::RecordingStatusUpdater status_;
    PostResultsSettings settings_;
    BufferDirCounter counter_;
    ResultsBuffer buffer_;
    PostResultsPlugIn plugIn_;
    http_test::TestServer server_;
    std::uint32_t port_ = 0;
    std::unique_ptr<http_test::ServerThread> thread_;
};

class RootServerResultsServerTest : public ResultsFixture {
protected:
    RootServerResultsServerTest() { SetPostResultsNumber("BufferDirectoryMaxSize", 1u << 30); }

    // Sends a post that the server, started with one of its pause switches,
    // stops in (it leaves the "paused" file when it does), kills the server
    // there and checks that the poster heard no answer.
    void KillInPausedPost(ResultsServerProcess& server, const std::string& body) {
        http_test::TestClient client(server.Port(), 20s);
        client.Send("POST " + kPostPath + " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                    body);
        ASSERT_TRUE(http_test::WaitFor([&] { return std::filesystem::exists(root.Path() + "/paused"); }));
        server.Kill();
        EXPECT_FALSE(client.ReceiveResponse().complete);
    }
};

// Clients at once, with the buffer directory on the disk or in memory: one
// client alone in memory has its posts stored on the connection manager's
// thread, everything else on the writers; either way every post is taken
// and stored whole under a unique name.
struct ClientsCase {
    const char* name;
    int clients;
    bool inMemory;
};

class RootServerResultsClientsTest : public RootServerResultsServerTest,
                                     public ::testing::WithParamInterface<ClientsCase> {};

TEST_P(RootServerResultsClientsTest, GetUniqueCompleteFiles) {
    const ClientsCase& c = GetParam();
    std::unique_ptr<test_support::TemporaryFolder> memory;
    if (c.inMemory) {
        if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
        memory = std::make_unique<test_support::TemporaryFolder>("vnt-results", "/dev/shm");
        bufferDirectory = memory->Path() + "/buffer";
        SetText("Veroridira Dezovu", "ReportIngest", "BufferDir", bufferDirectory);
    }
    InProcessServer server;
    const int kClients = c.clients;
    constexpr int kPostsEach = 25;
    std::vector<std::vector<std::string>> bodies(static_cast<std::size_t>(kClients));
    std::mt19937 random(7);
    for (int client = 0; client < kClients; ++client)
        for (int post = 0; post < kPostsEach; ++post) {
            std::string body = "client " + std::to_string(client) + " post " + std::to_string(post) + "\n";
            body.resize(body.size() + random() % 40000, static_cast<char>('a' + (client + post) % 26));
            bodies[static_cast<std::size_t>(client)].push_back(body);
        }
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int client = 0; client < kClients; ++client)
        threads.emplace_back([&, client] {
            for (const std::string& body : bodies[static_cast<std::size_t>(client)]) {
                // One client's posts each come to a server with nothing else open.
                if (kClients == 1) server.WaitUntilNoConnectionIsOpen();
                if (Taken(PostReport(server.Port(), body))) ++taken;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(taken, kClients * kPostsEach);

    const auto files = Files();
    std::set<std::string> expected;
    for (const auto& list : bodies) expected.insert(list.begin(), list.end());
    EXPECT_EQ(files.size(), expected.size());
    EXPECT_EQ(Contents(files), expected);
    for (const auto& [name, content] : files) {
        EXPECT_EQ(name.size(), 16u) << name;
        EXPECT_NE(name[0], '_') << name;
    }
    // Posts alone on the server with their files in memory never need a writer.
    // On a disk many posts flush at once; in memory no more writers than
    // the processors keep busy.
    if (c.inMemory) {
        EXPECT_EQ(server.PlugIn().GetWriterThreadLimit(), WorkerPool().GetThreadLimit());
    } else {
        EXPECT_GE(server.PlugIn().GetWriterThreadLimit(), 64u);
    }
    if (c.inMemory && c.clients == 1) {
        EXPECT_EQ(server.PlugIn().GetWriterThreadCount(), 0u);
    } else if (!c.inMemory) {
        EXPECT_GT(server.PlugIn().GetWriterThreadCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RootServerResultsClientsTest,
                         ::testing::Values(ClientsCase{"OneOnDisk", 1, false}, ClientsCase{"ManyOnDisk", 16, false},
                                           ClientsCase{"OneInMemory", 1, true}, ClientsCase{"ManyInMemory", 16, true}),
                         [](const ::testing::TestParamInfo<ClientsCase>& param) {
                             return std::string(param.param.name);
                         });

// The counter walks the buffer directory when the plug-in starts, before
// the listener takes a post, so the first posts after a start (a restart
// while many reports wait for the filling service) wait for no walk under
// the counter's lock: sixteen clients at once find the numbers ready, and
// none of them walks the directory.
TEST_F(RootServerResultsServerTest, TheStartWalksTheBufferSoTheFirstPostsWaitForNoWalk) {
    std::filesystem::create_directories(bufferDirectory);
    constexpr int kWaiting = 3000;
    for (int number = 1; number <= kWaiting; ++number)
        std::ofstream(bufferDirectory + "/" + Name(static_cast<std::uint64_t>(number))) << "a waiting report";
    InProcessServer server;
    EXPECT_EQ(server.Counter().GetWalkCount(), 1u) << "walked before any post";
    EXPECT_EQ(server.Counter().GetEntryCount(), kWaiting + 2u);
    constexpr int kClients = 16;
    std::atomic<int> taken{0};
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client)
        clients.emplace_back([&, client] {
            if (Taken(PostReport(server.Port(), "first post of client " + std::to_string(client)))) ++taken;
        });
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(taken, kClients);
    EXPECT_EQ(server.Counter().GetWalkCount(), 1u);
    EXPECT_TRUE(http_test::WaitFor(
        [&] { return server.Counter().GetEntryCount() == static_cast<std::uint64_t>(kWaiting + kClients + 2); }));
}

TEST_F(RootServerResultsServerTest, LocalClientsAreRefusedWhileTheParentFails) {
    InProcessServer server;
    server.PlugIn().SetParentFailure(true);
    const auto refused = PostReport(server.Port(), "local report");
    EXPECT_FALSE(Taken(refused));
    EXPECT_TRUE(Files().empty());
    server.PlugIn().SetParentFailure(false);
    EXPECT_TRUE(Taken(PostReport(server.Port(), "local report")));
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{Name(1), "local report"}}));
}

// A request channel as the connection makes one, from a client address.
std::shared_ptr<HTTPPlugInInterface> MakeRequest(test_support::RecordingStatusUpdater& status, std::uint32_t address) {
    HTTPRequest request;
    EXPECT_EQ(
        ParseRequestHead("POST " + kPostPath + " HTTP/1.1\r\nContent-Length: 1\r\n\r\n", RequestLimits(), request), 0);
    return std::make_shared<HTTPPlugInInterface>(request, kPostPath, address, status, 0, 0);
}

TEST_F(RootServerResultsServerTest, LaunchRefusals) {
    test_support::RecordingStatusUpdater status;
    {
        std::ofstream(root.Path() + "/plainfile") << "x";
        SetText("Veroridira Dezovu", "ReportIngest", "BufferDir", root.Path() + "/plainfile/buffer");
        PostResultsSettings unconfigured;
        BufferDirCounter counting;
        ResultsBuffer results(unconfigured, counting);
        PostResultsPlugIn plugIn(results, unconfigured, "cgi-bin\\results-test\\unconfigured.exe");
        auto request = MakeRequest(status, 0x0A000001);
        EXPECT_THROW(plugIn.Launch(*request), PostResultsConfigurationError);
        // Without a configuration there is no worker: stopped from the start.
        plugIn.Start();
        EXPECT_TRUE(plugIn.IsStopped());
    }
    SetText("Veroridira Dezovu", "ReportIngest", "BufferDir", bufferDirectory);
    PostResultsSettings configured;
    BufferDirCounter counting;
    ResultsBuffer results(configured, counting);
    PostResultsPlugIn plugIn(results, configured, "cgi-bin\\results-test\\configured.exe");
    plugIn.SetParentFailure(true);
    auto local = MakeRequest(status, 0x7F000001);
    try {
        plugIn.Launch(*local);
        ADD_FAILURE() << "a local client was let in";
    } catch (const ExceptionPL& error) {
        EXPECT_STREQ(error.what(), "Local client rejected because of failure to post to parent.");
    }
    // Without a parent URL the plug-in stores but has no worker.
    plugIn.Start();
    EXPECT_TRUE(plugIn.IsStopped());
}

TEST_F(RootServerResultsServerTest, KilledBetweenWriteAndRenameLosesNothingTaken) {
    std::filesystem::create_directories(bufferDirectory);
    std::map<std::string, std::string> answered;
    {
        ResultsServerProcess server(RESULTS_TEST_SERVER, root.Path(), {"--pause-before-rename", "3"});
        ASSERT_TRUE(Taken(PostReport(server.Port(), "first")));
        ASSERT_TRUE(Taken(PostReport(server.Port(), "second")));
        // The third post stops after its file is on the disk, before the
        // rename; the server dies there and the poster hears nothing.
        ASSERT_NO_FATAL_FAILURE(KillInPausedPost(server, "third"));
    }
    EXPECT_EQ(Files(),
              (std::map<std::string, std::string>{{Name(1), "first"}, {Name(2), "second"}, {"_" + Name(3), "third"}}));
    {
        // The restart removes the unanswered "_" file; the poster sends again.
        ResultsServerProcess server(RESULTS_TEST_SERVER, root.Path());
        ASSERT_TRUE(Taken(PostReport(server.Port(), "third")));
        ASSERT_TRUE(Taken(PostReport(server.Port(), "fourth")));
    }
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{
                           {Name(1), "first"}, {Name(2), "second"}, {Name(3), "third"}, {Name(4), "fourth"}}));
}

// A server killed while it writes over a handed-back file, after the file is
// flushed and before its rename, and again in the middle of the body, leaves
// every answered post once under a report's name and every unanswered one
// under a handed-back name, which no reader takes for a report; the next
// server writes over such a file whole.
TEST_F(RootServerResultsServerTest, KilledWhileWritingOverAHandedBackFileLosesNothingTaken) {
    std::filesystem::create_directories(bufferDirectory);
    for (std::uint64_t number : {0x50u, 0x51u})
        std::ofstream(bufferDirectory + "/" + HandedBackReportName(Name(number))) << std::string(6000, 'o');
    // The reports a reader takes, and the contents under handed-back names.
    const auto reports = [this] {
        std::map<std::string, std::string> taken;
        for (const auto& [name, content] : Files())
            if (name[0] != '_') taken.emplace(name, content);
        return taken;
    };
    const auto handedBack = [this] {
        std::vector<std::string> contents;
        for (const auto& [name, content] : Files()) {
            if (name[0] != '_') continue;
            EXPECT_TRUE(IsHandedBackReportName(name)) << name;  // no "_" file of a post
            if (IsHandedBackReportName(name)) contents.push_back(content);
        }
        return contents;
    };
    const std::map<std::string, std::string> first{{Name(0x52), "first"}};
    {
        ResultsServerProcess server(RESULTS_TEST_SERVER, root.Path(), {"--pause-before-rename", "2"});
        ASSERT_TRUE(Taken(PostReport(server.Port(), "first")));
        ASSERT_NO_FATAL_FAILURE(KillInPausedPost(server, "second"));
    }
    EXPECT_EQ(reports(), first);
    EXPECT_EQ(handedBack(), std::vector<std::string>{"second"});
    {
        // Killed in the middle of the body: the file written over keeps
        // its name.
        std::filesystem::remove(root.Path() + "/paused");
        ResultsServerProcess server(RESULTS_TEST_SERVER, root.Path(), {"--pause-while-writing", "1"});
        ASSERT_NO_FATAL_FAILURE(KillInPausedPost(server, std::string(100000, 'z')));
    }
    EXPECT_EQ(reports(), first);
    const std::vector<std::string> cut = handedBack();
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_LT(cut[0].size(), 100000u);
    EXPECT_EQ(cut[0], std::string(cut[0].size(), 'z'));
    {
        // The posters send again: the first over the handed-back file, the
        // next in a new one.
        ResultsServerProcess server(RESULTS_TEST_SERVER, root.Path());
        ASSERT_TRUE(Taken(PostReport(server.Port(), "second")));
        ASSERT_TRUE(Taken(PostReport(server.Port(), "third")));
    }
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{
                           {Name(0x52), "first"}, {Name(0x53), "second"}, {Name(0x54), "third"}}));
}

// The relay side of forwarding, driven by hand: the relay's buffer is the
// fixture's directory; the parent is a server in this process with a buffer
// of its own.
class RootServerResultsForwardTest : public RootServerResultsServerTest {
protected:
    RootServerResultsForwardTest() {
        SetPostResultsNumber("SkipDecompressionFlag", 0);
        parentDirectory = root.Path() + "/parent";
        SetText("Veroridira Dezovu", "ReportIngest", "BufferDir", parentDirectory);
        parent = std::make_unique<InProcessServer>();
        // Settings are read when built: the relay's use the fixture's directory.
        SetText("Veroridira Dezovu", "ReportIngest", "BufferDir", bufferDirectory);
        relaySettings = std::make_unique<PostResultsSettings>();
        relayBuffer = std::make_unique<ResultsBuffer>(*relaySettings, relayCounter);
        relay = std::make_unique<PostResultsPlugIn>(*relayBuffer, *relaySettings, "cgi-bin\\results-test\\relay.exe");
        for (int index = 1; index <= 5; ++index)
            std::ofstream(bufferDirectory + "/" + Name(static_cast<std::uint64_t>(index))) << "report " << index;
        std::ofstream(bufferDirectory + "/_" + Name(6)) << "being written";
    }

    std::string parentDirectory;
    std::unique_ptr<InProcessServer> parent;
    std::unique_ptr<PostResultsSettings> relaySettings;
    BufferDirCounter relayCounter;
    std::unique_ptr<ResultsBuffer> relayBuffer;
    std::unique_ptr<PostResultsPlugIn> relay;
};

TEST_F(RootServerResultsForwardTest, BatchesGoToTheParentAndAreDeletedAfterItTookThem) {
    SetRelayText("ParentRelayURL", ParentURL(parent->Port()));
    relay->ForwardBatch(3);
    EXPECT_EQ(Files().size(), 3u);  // two reports and the "_" file left
    relay->ForwardBatch(100);
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"_" + Name(6), "being written"}}));
    const auto parentFiles = ReadDirectory(parentDirectory);
    EXPECT_EQ(Contents(parentFiles),
              (std::set<std::string>{"report 1", "report 2", "report 3", "report 4", "report 5"}));
    // Nothing left to send: no post, no failure.
    for (int index = 0; index < 2; ++index)
        std::filesystem::remove(bufferDirectory + "/" + Name(static_cast<std::uint64_t>(index)));
    std::filesystem::remove(bufferDirectory + "/_" + Name(6));
    relay->ForwardBatch(10);
}

TEST_F(RootServerResultsForwardTest, FailuresKeepEveryFile) {
    const auto before = Files();
    SetRelayText("ParentRelayURL", ParentURL(test_support::UnusedPort()));
    EXPECT_THROW(relay->ForwardBatch(10), PostToParentError);
    EXPECT_EQ(Files(), before);

    // The parent answers, but does not take the bundle (its buffer is full).
    SetRelayText("ParentRelayURL", ParentURL(parent->Port()));
    SetPostResultsNumber("BufferDirectoryMaxCount", 0);
    EXPECT_THROW(relay->ForwardBatch(10), PostToParentError);
    EXPECT_EQ(Files(), before);
    EXPECT_TRUE(ReadDirectory(parentDirectory).empty());

    // A stop before the post sends nothing and deletes nothing.
    SetPostResultsNumber("BufferDirectoryMaxCount", 10000);
    relay->Stop();
    relay->ForwardBatch(10);
    EXPECT_EQ(Files(), before);
}

TEST_F(RootServerResultsForwardTest, ShouldForwardAfterTheTimeLimit) {
    SetRelayNumber("ResultTimeLimit", 0);
    std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(relay->ShouldForward());
    SetRelayNumber("ResultTimeLimit", 3600);
    EXPECT_FALSE(relay->ShouldForward());
}

TEST_F(RootServerResultsForwardTest, WorkerHalvesItsBatchWhileFailingAndResumesAfterARestart) {
    SetRelayNumber("ResultTimeLimit", 0);
    SetRelayNumber("ResultCountLimit", 8);
    SetRelayText("ParentRelayURL", ParentURL(test_support::UnusedPort()));
    relay->Start();
    EXPECT_FALSE(relay->IsStopped());
    // 8, 4, 2, 1 and there it stays.
    ASSERT_TRUE(http_test::WaitFor([&] { return relay->GetBatchSize() == 1; }, 30s));
    EXPECT_TRUE(relay->HasParentFailure());
    EXPECT_EQ(Files().size(), 5u);  // the reports wait (the start removed the "_" file)

    SetRelayText("ParentRelayURL", ParentURL(parent->Port()));
    ASSERT_TRUE(http_test::WaitFor([&] { return Files().empty(); }, 30s));
    ASSERT_TRUE(http_test::WaitFor([&] { return relay->GetBatchSize() == 8 && !relay->HasParentFailure(); }, 30s));

    relay->Stop();
    ASSERT_TRUE(http_test::WaitFor([&] { return relay->IsStopped(); }, 30s));
    // The next service run forwards again.
    std::ofstream(bufferDirectory + "/" + Name(10)) << "after the restart";
    relay->Start();
    ASSERT_TRUE(http_test::WaitFor([&] { return Files().empty(); }, 30s));
    EXPECT_EQ(ReadDirectory(parentDirectory).size(), 6u);
}

// A forward of one agent's files names that agent to the parent, which
// stores it beside the sender (the relay's address) on every file it makes
// of the forward: the agent a child relay named, else the address that
// posted them here. A forward of several agents' files names none.
TEST_F(RootServerResultsForwardTest, AForwardOfOneAgentsFilesNamesThatAgent) {
    SetRelayText("ParentRelayURL", ParentURL(parent->Port()));
    for (const auto& [name, content] : Files()) std::filesystem::remove(bufferDirectory + "/" + name);
    const auto write = [this](std::uint64_t number, const std::string& sender, const std::string& agent) {
        const std::string path = bufferDirectory + "/" + Name(number);
        std::ofstream(path) << "report " << number;
        ASSERT_TRUE(WriteReportSender(FileLocation(path), sender));
        if (!agent.empty()) {
            ASSERT_TRUE(WriteReportAgent(FileLocation(path), agent));
        }
    };
    const auto agentsAtParent = [this] {
        std::map<std::string, std::string> agents;
        for (const auto& [name, content] : ReadDirectory(parentDirectory)) {
            agents[content] = ReadReportAgent(FileLocation(parentDirectory + "/" + name));
            EXPECT_EQ(ReadReportSender(FileLocation(parentDirectory + "/" + name)), "127.0.0.1") << content;
            std::filesystem::remove(parentDirectory + "/" + name);
        }
        return agents;
    };
    write(1, "10.0.0.7", "");
    write(2, "10.0.0.7", "");
    EXPECT_EQ(relay->ForwardBatch(10), PostResultsPlugIn::Forwarded::kBundle);
    EXPECT_EQ(agentsAtParent(),
              (std::map<std::string, std::string>{{"report 1", "10.0.0.7"}, {"report 2", "10.0.0.7"}}));
    write(3, "10.0.0.8", "10.1.0.1");
    write(4, "10.0.0.8", "10.1.0.1");
    relay->ForwardBatch(10);
    EXPECT_EQ(agentsAtParent(),
              (std::map<std::string, std::string>{{"report 3", "10.1.0.1"}, {"report 4", "10.1.0.1"}}));
    write(5, "10.0.0.7", "");
    write(6, "10.0.0.8", "10.1.0.1");
    relay->ForwardBatch(10);
    EXPECT_EQ(agentsAtParent(), (std::map<std::string, std::string>{{"report 5", ""}, {"report 6", ""}}));
}

// A file that goes alone, as it is (here damaged archives), is followed by
// the next forward at once instead of after ResultTimeLimit: four of them
// and a report behind them reach the parent within one time limit of the
// first, where before each forward waited for it (12 s and more here).
TEST_F(RootServerResultsForwardTest, AFileSentAloneIsFollowedByTheNextForwardAtOnce) {
    constexpr std::uint32_t kTimeLimit = 3;
    SetRelayNumber("ResultTimeLimit", kTimeLimit);
    SetRelayText("ParentRelayURL", ParentURL(parent->Port()));
    for (const auto& [name, content] : Files()) std::filesystem::remove(bufferDirectory + "/" + name);
    std::string damaged = MakeBundle({"a report"});
    damaged[9] = static_cast<char>(damaged[9] ^ 0x55);
    for (std::uint64_t number = 1; number <= 4; ++number)
        std::ofstream(bufferDirectory + "/" + Name(number), std::ios::binary) << damaged << number;
    std::ofstream(bufferDirectory + "/" + Name(5)) << "the report behind them";
    // The parent's stored reports ("_" files are still being written).
    const auto stored = [&] {
        std::map<std::string, std::string> files = ReadDirectory(parentDirectory);
        std::erase_if(files, [](const auto& file) { return file.first[0] == '_'; });
        return files;
    };
    relay->Start();
    ASSERT_TRUE(http_test::WaitFor([&] { return !stored().empty(); }, 30s));
    const auto first = std::chrono::steady_clock::now();
    ASSERT_TRUE(http_test::WaitFor([&] { return stored().size() == 5; }, 60s)) << stored().size();
    EXPECT_LT(std::chrono::steady_clock::now() - first, std::chrono::seconds(kTimeLimit));
    EXPECT_TRUE(Contents(stored()).count("the report behind them"));
    relay->Stop();
    ASSERT_TRUE(http_test::WaitFor([&] { return relay->IsStopped(); }, 30s));
}

// The whole road with the worker: a relay server in a child process forwards
// to the parent in this process; while the parent cannot be reached, agents
// on the relay's machine are turned away.
TEST_F(RootServerResultsForwardTest, RelayProcessForwardsAndRefusesLocalAgentsWhileItFails) {
    SetRelayNumber("ResultTimeLimit", 0);
    SetRelayText("ParentRelayURL", ParentURL(test_support::UnusedPort()));
    ResultsServerProcess relayServer(RESULTS_TEST_SERVER, root.Path());
    // Soon the forward fails and a local agent is refused. (Posts taken
    // before that are forwarded later like the others.)
    ASSERT_TRUE(http_test::WaitFor([&] { return !Taken(PostReport(relayServer.Port(), "early")); }, 30s));
    // The start removed the unfinished "_" file; the five reports wait.
    const auto waiting = Files();
    EXPECT_EQ(waiting.count("_" + Name(6)), 0u);
    EXPECT_GE(waiting.size(), 5u);

    SetRelayText("ParentRelayURL", ParentURL(parent->Port()));
    ASSERT_TRUE(http_test::WaitFor([&] { return Taken(PostReport(relayServer.Port(), "report 7")); }, 30s));
    ASSERT_TRUE(http_test::WaitFor([&] { return Files().empty(); }, 30s));
    std::set<std::string> atParent = Contents(ReadDirectory(parentDirectory));
    atParent.erase("early");
    EXPECT_EQ(atParent,
              (std::set<std::string>{"report 1", "report 2", "report 3", "report 4", "report 5", "report 7"}));
}

// The real root-server program on both sides: a relay forwards what its
// agents post to its parent. Runs when the program is built beside the tests.
TEST_F(RootServerResultsServerTest, RootServerRelayForwardsToItsParentRootServer) {
    const std::string program = test_support::BuildFolder() + "/RootServer/Service/VNTRootServer";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "VNTRootServer is not built";

    const auto setAgentText = [](const char* section, const char* subsection, const char* name,
                                 const std::string& value) {
        ASSERT_TRUE(WriteConfigurationString(2, section, subsection, name, ConstData(value)));
    };
    // The parent: this fixture's root, splitting the bundles it receives.
    const std::uint32_t parentPort = test_support::UnusedPort();
    setAgentText("VNTRelay", "HTTPServer", "PortNumber", std::to_string(parentPort));
    setAgentText("VNTRelay", "HTTPServer", "HostName", "127.0.0.1");
    SetPostResultsNumber("SkipDecompressionFlag", 0);

    // The relay: a root of its own.
    const std::string relayRoot = root.Path() + "/relay";
    const std::string relayBuffer = relayRoot + "/buffer";
    std::filesystem::create_directories(relayRoot);
    const std::uint32_t relayPort = test_support::UnusedPort();
    setenv("VNT_INSTALL_ROOT", relayRoot.c_str(), 1);
    SetText("Veroridira Dezovu", "ReportIngest", "BufferDir", relayBuffer);
    setAgentText("VNTRelay", "HTTPServer", "PortNumber", std::to_string(relayPort));
    setAgentText("VNTRelay", "HTTPServer", "HostName", "127.0.0.1");
    SetRelayText("ParentRelayURL", ParentURL(parentPort));
    SetRelayNumber("ResultTimeLimit", 0);
    root.Use();

    ResultsServerProcess parentServer(program, root.Path(), {"-d"}, parentPort);
    ResultsServerProcess relayServer(program, relayRoot, {"-d"}, relayPort);
    const std::set<std::string> reports = {"agent one", "agent two", "agent three"};
    for (const std::string& report : reports) ASSERT_TRUE(Taken(PostReport(relayServer.Port(), report)));
    ASSERT_TRUE(http_test::WaitFor([&] { return Contents(Files()) == reports; }, 30s));
    EXPECT_TRUE(http_test::WaitFor([&] { return ReadDirectory(relayBuffer).empty(); }, 30s));
}

}  // namespace
