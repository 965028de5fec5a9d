// The client register inside the VNTRootServer program, talked to over
// loopback from chosen source addresses: the request table with its exact
// replies, the UDP packet a registered agent receives, the refusal of
// forbidden peers, two root servers replicating their registrations both
// ways, and ClientNotifier against the running server.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/ClientRegister/NotificationPacket.h"
#include "RootServer/ClientRegister/NotificationPacketInternal.h"
#include "RootServer/ClientRegister/PingTypes.h"
#include "RootServer/Server/RootServerTestSupport.h"
#include "RootServer/Testing/RunningRootServer.h"
#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"

namespace {

using namespace clientregister_test;
using rootserver_program_test::RunningRootServer;

constexpr std::uint32_t kLocal = Address(127, 0, 0, 1);
constexpr std::uint32_t kPeer = Address(127, 0, 0, 2);
const std::string kPath = "/cgi-bin/vivazododuvo/ClientRegister.exe";
const std::string kVersion = "7.0.9.110";

std::string SequenceUpdateBody(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& records) {
    std::string body("VNTSequenceUpdate 1.0", 21);
    body.push_back('\0');
    auto append = [&body](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<char>((value >> shift) & 0xFF));
    };
    append(static_cast<std::uint32_t>(records.size()));
    for (const auto& [id, sequence] : records) {
        append(id);
        append(sequence);
    }
    return body;
}

std::string SuccessHeaders(std::uint64_t id, std::uint32_t port, const std::string& resend,
                           const std::string& serverLine) {
    return "x-vantrel-clientregister-status: Success\r\nx-vantrel-zazadivi-computerid: " + std::to_string(id) + "," +
           std::to_string(port) + "," + resend + "\r\nx-vantrel-clientregister-version: " + kVersion +
           "\r\nx-vantrel-localrelay-version: " + kVersion + "\r\n" + serverLine + "\r\n";
}

std::string SuccessBody(std::uint64_t id, std::uint32_t port, const std::string& resendLines) {
    return "Success\r\n" + std::to_string(id) + "\r\n" + std::to_string(port) + "\r\n" + kVersion + "\r\n" +
           resendLines;
}

// The threads of a process, from /proc/<pid>/status.
std::size_t ThreadsOf(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::stoul(line.substr(8));
    return 0;
}

// Child relays on every loopback address at one port: connections to the
// answering address get a count reply, every other one is held open and
// never answered, as a relay that does not answer holds it.
class RelayStandIns {
public:
    explicit RelayStandIns(std::uint32_t answering) : answering_(answering) {
        listener_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t size = sizeof any;
        if (::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
            ::listen(listener_.Get(), 4096) != 0 ||
            ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&any), &size) != 0)
            throw std::runtime_error("relay stand-in listener failed");
        port_ = ntohs(any.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~RelayStandIns() {
        stop_ = true;
        thread_.join();
    }
    std::uint16_t Port() const { return port_; }
    std::size_t Connections() { return connections_; }
    // The request lines the answering relay received.
    std::vector<std::string> Answered() {
        std::lock_guard<std::mutex> lock(mutex_);
        return answered_;
    }

private:
    void Run() {
        while (!stop_) {
            pollfd ready{listener_.Get(), POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) continue;
            for (int accepted; (accepted = ::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                DescriptorHandle connection(accepted);
                ++connections_;
                sockaddr_in local{};
                socklen_t size = sizeof local;
                ::getsockname(accepted, reinterpret_cast<sockaddr*>(&local), &size);
                if (ntohl(local.sin_addr.s_addr) == answering_)
                    Answer(connection.Get());
                else
                    silent_.push_back(std::move(connection));
            }
        }
    }
    void Answer(int connection) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd ready{connection, POLLIN, 0};
            if (::poll(&ready, 1, 5000) <= 0) return;
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nSuccess\r\n1\r\n";
        ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        std::lock_guard<std::mutex> lock(mutex_);
        answered_.push_back(request.substr(0, request.find("\r\n")));
    }

    const std::uint32_t answering_;
    DescriptorHandle listener_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> connections_{0};
    std::vector<DescriptorHandle> silent_;  // the listener thread's own
    std::mutex mutex_;
    std::vector<std::string> answered_;
    std::thread thread_;
};

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A root server whose client register knows this test's settings: server id
// 3 named "localhost" in its replication server list, the agent on the
// machine with computer id 500, hop limits 4 and 9, a deployment server.
class ClientRegisterServerTest : public ::testing::Test {
protected:
    // logFile: where the program's status lines go (standard error when empty).
    void StartServer(const std::string& logFile = "") {
        SetSetting("ThisServerID", "3");
        SetSetting("MinHopEstimateLimit", "4");
        SetSetting("MaxHopEstimateLimit", "9");
        SetSetting("UDPMessagePort", std::to_string(udpPort_));
        SetSetting("BatchDelay", "100");
        SetOwnComputerID(500);
        ASSERT_TRUE(WriteConfigurationString(3, "Relay", "Control", "RootServer",
                                             ConstData("http://root.example:52311/cgi-bin/vngather.exe/actionsite")));
        WriteText(root_.ServerListPath(),
                  "<ReplicationServerList><ReplicationServer ServerID=\"3\" "
                  "ServerName=\"localhost\" ServerPort=\"52311\"/></ReplicationServerList>");
        server_ = std::make_unique<RunningRootServer>(root_.Installation(), test_support::UnusedPort(), logFile);
        ASSERT_TRUE(server_->IsRunning()) << server_->Child().Output();
        // The server takes its deployment from the agent's masthead when it
        // starts (none here); the registrations read the setting each time.
        ASSERT_TRUE(WriteConfigurationString(1, "VNTRelay", "GlobalOptions", "DeploymentServer",
                                             ConstData("http://root.example:52311")));
    }

    RawResponse Get(const std::string& query, std::uint32_t from = kLocal, const std::string& headers = "") {
        return GetFrom(from, server_->Port(), kPath + query, headers);
    }
    RawResponse Post(const std::string& query, const std::string& body, std::uint32_t from = kLocal) {
        return PostFrom(from, server_->Port(), kPath + query, body);
    }
    void ExpectReply(const RawResponse& response, const std::string& headers, const std::string& body) {
        ASSERT_TRUE(response.complete) << server_->Child().Output();
        EXPECT_EQ(response.head, ExpectedHead(headers, body.size()));
        EXPECT_EQ(response.body, body);
    }

    ClientRegisterRoot root_;
    std::uint16_t udpPort_ = 52311;
    std::unique_ptr<RunningRootServer> server_;
};

TEST_F(ClientRegisterServerTest, RequestsGetTheirExactReplies) {
    StartServer();
    const std::string error = "\r\nError: ";
    struct Case {
        const char* method;
        std::string query;
        std::string headers;
        std::string body;
    };
    const Case cases[] = {
        {"GET", "", "", error + "no query parameters specified -- unknown request type\r\n"},
        {"GET", "?", "", error + "unknown request type\r\n"},
        {"POST", "?", "", error + "this request type only accepts GET operations\r\n"},
        {"POST", "?RequestType=NotifyAllClients&Body=Gather", "",
         error + "this request type only accepts GET operations\r\n"},
        {"GET", "?RequestType=UpdateSequenceNumbers", "", error + "this request type only accepts POST operations\r\n"},
        {"GET", "?RequestType=Replicate", "", error + "this request type only accepts POST operations\r\n"},
        {"GET", "?RequestType=NoSuchThing", "", error + "unknown request type\r\n"},
        {"GET", "?RequestType=version",
         "Server: VantrelHTTPServer/" + kVersion + "\r\nx-vantrel-clientregister-version: " + kVersion +
             "\r\nx-patchel-site-gather-url: http://root.example:52311/cgi-bin/vngather.exe/actionsite\r\n",
         "\r\nClientRegister\r\nVersion " + kVersion + "\r\n"},
        {"GET", "?RequestType=GetComputerID",
         "x-vantrel-zazadivi-getcomputerid-result: 500\r\nx-vantrel-clientregister-version: " + kVersion + "\r\n",
         "Success\r\n500\r\n"},
        {"GET", "?RequestType=IsDescendant&ComputerID=12345",
         "x-vantrel-zazadivi-isdescendant-result: false\r\nx-vantrel-clientregister-version: " + kVersion + "\r\n",
         "Success\r\nfalse\r\n"},
        {"GET", "?RequestType=RegisterMe&Body=12x", "", error + "class NotANumeral\r\n"},
        {"GET", "?RequestType=NotifyAllClients&Body=NoSuchPing", "", error + "Ping type unknown.\r\n"},
        {"GET", "?RequestType=NotifyAllClients&Body=Refresh&RelayPath=!500!", "", "Success\r\n0\r\n"},
        {"GET",
         "?RequestType=NotifyAllClients&Body=Refresh&RelayPath=!1!2!3!4!5!6!7!8!9!10!11!12!13!14!15!16!17!18!19!20!21!"
         "22!23!24!25!26!27!28!29!30!31!",
         "", error + "Client notification relay path too deep.\r\n"},
        {"GET", "?RequestType=NotifyAllClients&Body=Refresh&DestinationServer=8", "",
         error + "Attempt to forward ping to unknown server #8.\r\n"},
        {"GET", "?RequestType=NotifyAllClients&Body=ResendReport", "", "Success\r\n0\r\n"},
        {"POST", "?RequestType=UpdateSequenceNumbers", "", error + "Empty sequence data.\r\n"},
        {"POST", "?RequestType=Replicate", "", error + "Error parsing posted replication request data.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.query);
        const RawResponse response = std::string(c.method) == "GET" ? Get(c.query) : Post(c.query, "");
        ExpectReply(response, c.headers, c.body);
    }
}

TEST_F(ClientRegisterServerTest, RegistrationsAreTakenRefusedAndAnswered) {
    StartServer();
    const std::string serverLine = "x-vantrel-server: 3;localhost";

    // A new agent gets an id marked with this server's id.
    RawResponse response = Get("?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=4");
    const std::uint64_t agent = RegisteredID(response);
    EXPECT_EQ(agent >> 24, 3u);
    ExpectReply(response, SuccessHeaders(agent, 52311, "0,0,0", serverLine),
                SuccessBody(agent, 52311, "0\r\n0\r\n0\r\n"));

    // The same agent again with a newer sequence number keeps its id; the
    // same sequence number again means a second machine with that id.
    const std::string known = "?RequestType=RegisterMe&ClientVersion=9.5&Body=" + std::to_string(agent);
    ExpectReply(Get(known + "&SequenceNumber=5"), SuccessHeaders(agent, 52311, "0,0,0", serverLine),
                SuccessBody(agent, 52311, "0\r\n0\r\n0\r\n"));
    ExpectReply(Get(known + "&SequenceNumber=5"),
                "x-vantrel-clientregister-status: Invalid Sequence Number\r\nx-vantrel-clientregister-version: " +
                    kVersion + "\r\n" + serverLine + "\r\n",
                "Invalid Sequence Number\r\n");

    // Ids the reporting database cannot hold (its ComputerID is a signed
    // 32-bit number) are refused, an invalidation of one too; the largest it
    // holds is taken.
    for (const std::string id : {"2147483648", "4294967295", "18446744073709551615"}) {
        for (const std::string type : {"RegisterMe", "InvalidateAndReRegisterMe"}) {
            ExpectReply(Get("?RequestType=" + type + "&ClientVersion=9.5&SequenceNumber=1&Body=" + id), "",
                        "\r\nError: Computer ID " + id +
                            " is beyond the computer IDs the database holds (at most 2147483647).\r\n");
        }
    }
    EXPECT_EQ(RegisteredID(Get("?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1&Body=2147483647")),
              2147483647u);

    // A relay registering through a relay, from another address.
    response = Get("?RequestType=RegisterMe60&IsRelay=1&ParentID=700&Body=4242", kPeer, "User-Agent: VNTRelay 9\r\n");
    ExpectReply(response, SuccessHeaders(4242, 52311, "0,0,0", serverLine),
                SuccessBody(4242, 52311, "0\r\n0\r\n0\r\n"));

    // Over the hop limits: refused from another address, taken locally.
    const std::string hops =
        "RelayRejectClient\r\nThis relay only accepts clients with minhop counts <= 4 and "
        "maxhop counts <= 9\r\n";
    const std::string reject =
        "x-vantrel-clientregister-status: RelayRejectClient\r\nx-vantrel-clientregister-version: " + kVersion + "\r\n";
    ExpectReply(Get("?RequestType=RegisterMe&MinHops=5", kPeer), reject, hops);
    ExpectReply(Get("?RequestType=RegisterMe&MaxHops=10", kPeer), reject, hops);
    EXPECT_EQ(Get("?RequestType=RegisterMe&MinHops=5").body.rfind("Success\r\n", 0), 0u);
    EXPECT_EQ(Get("?RequestType=RegisterMe&MinHops=4&MaxHops=9", kPeer).body.rfind("Success\r\n", 0), 0u);

    // Another deployment.
    ExpectReply(Get("?RequestType=RegisterMe&Root=http://other.example", kPeer), reject,
                "RelayRejectClient\r\nError: Different Deployment.\r\n");
    EXPECT_EQ(Get("?RequestType=RegisterMe&Root=HTTP://ROOT.EXAMPLE:52311", kPeer).body.rfind("Success\r\n", 0), 0u);
    EXPECT_EQ(Get("?RequestType=RegisterMe&Root=http://other.example").body.rfind("Success\r\n", 0), 0u);

    // A parent with too many children: the count before this registration
    // must exceed the limit, so the parent reaches one more than it.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Get("?RequestType=RegisterMe&ParentID=900&MaxChildren=1", kPeer).body.rfind("Success", 0), 0u);
    ExpectReply(Get("?RequestType=RegisterMe&ParentID=900&MaxChildren=1", kPeer),
                reject + "x-vantrel-clientregister-toomanychildren: 2\r\n" + serverLine + "\r\n",
                "RelayRejectClient\r\nTooManyChildren\r\n2\r\n");
    EXPECT_EQ(Get("?RequestType=RegisterMe&ParentID=900&MaxChildren=1").body.rfind("Success\r\n", 0), 0u);
    const std::string relay = "?RequestType=RegisterMe&ParentID=901&IsRelay=1&MaxRelayChildren=1";
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Get(relay, kPeer).body.rfind("Success", 0), 0u);
    ExpectReply(Get(relay, kPeer), reject + "x-vantrel-clientregister-toomanychildrelays: 2\r\n" + serverLine + "\r\n",
                "RelayRejectClient\r\nTooManyChildRelays\r\n2\r\n");

    // The list written at the end holds the relay's registration as it came.
    EXPECT_EQ(WEXITSTATUS(server_->StopWith(SIGINT)), 0);
    const std::string list = ReadText(root_.ListPath());
    EXPECT_NE(list.find("4242\tRelay:127.0.0.2\t"), std::string::npos) << list;
    EXPECT_NE(list.find(std::to_string(agent) + "\t127.0.0.1\t"), std::string::npos) << list;
}

// A server without a replication server list (one root server alone) still
// answers registrations: its server line names no server.
TEST(ClientRegisterAlone, RegistersWithoutAReplicationServerList) {
    ClientRegisterRoot root;
    RunningRootServer server(root.Installation());
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    const RawResponse response = GetFrom(kLocal, server.Port(), kPath + "?RequestType=RegisterMe");
    const std::uint64_t id = RegisteredID(response);
    EXPECT_EQ(response.head,
              ExpectedHead(SuccessHeaders(id, 52311, "0,0,0", "x-vantrel-server: 0;"), response.body.size()));
    EXPECT_EQ(response.body, SuccessBody(id, 52311, "0\r\n0\r\n0\r\n"));
    EXPECT_FALSE(std::filesystem::exists(root.ServerListPath()));
}

TEST_F(ClientRegisterServerTest, RegisteredAgentReceivesItsNotificationsByUDP) {
    const std::uint32_t agentAddress = Address(127, 0, 3, 7);
    UDPReceiver agent(agentAddress);
    udpPort_ = agent.Port();
    StartServer();
    const std::uint64_t id =
        RegisteredID(Get("?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1", agentAddress));
    ASSERT_NE(id, 0u);

    // Every registered computer: the agent and, first, the one on this
    // machine (not registered here, so nothing is sent to it).
    ExpectReply(Get("?RequestType=NotifyAllClients&Body=ForceRefresh&Argument=77"), "", "Success\r\n2\r\n");
    const std::string forceRefresh = agent.Receive();
    ASSERT_EQ(forceRefresh.size(), 21u);
    const std::uint32_t sequence = BigEndian32(forceRefresh, 5);
    EXPECT_EQ(forceRefresh, BuildPingPacket(kPingForceRefresh, 77, 0, sequence));
    EXPECT_EQ(sequence & 1u, 0u);

    // One computer, with the second argument that GatherHash carries.
    ExpectReply(Get("?RequestType=NotifyClient&Body=GatherHash&Argument=12&Argument2=3405705229&ComputerID=" +
                    std::to_string(id)),
                "", "Success\r\n1\r\n");
    const std::string gatherHash = agent.Receive();
    ASSERT_EQ(gatherHash.size(), 25u);
    EXPECT_EQ(gatherHash, BuildPingPacket(kPingGatherHash, 12, 3405705229u, BigEndian32(gatherHash, 5)));

    // A GatherAction from anywhere but this machine goes nowhere.
    SetSetting("AllowedServerPeers", "127.0.0.2");
    ExpectReply(Get("?RequestType=NotifyAllClients&Body=GatherAction&Argument=5", kPeer), "", "Success\r\n0\r\n");

    // The agent that missed its packets collects the commands once.
    const std::string fetch = "?RequestType=FetchCommands&ComputerID=" + std::to_string(id);
    ExpectReply(Get(fetch), "x-vnt-command-forcerefresh: " + std::to_string(sequence) + " 77\r\n", "");
    ExpectReply(Get(fetch), "", "");
    EXPECT_EQ(agent.Receive(300), "");
}

// Several registrations at one address (an agent registered again under a
// new id, as a second run of simulated agents does): one notification sends
// that address one packet, and every id still has the command for its
// FetchCommands.
TEST_F(ClientRegisterServerTest, OneAddressGetsOnePacketOfANotification) {
    const std::uint32_t crowded = Address(127, 0, 3, 11);
    const std::uint32_t alone = Address(127, 0, 3, 12);
    UDPReceiver crowdedAgent(crowded);
    UDPReceiver aloneAgent(alone, crowdedAgent.Port());
    udpPort_ = crowdedAgent.Port();
    StartServer();
    std::vector<std::uint64_t> ids;
    for (int registration = 0; registration < 4; ++registration) {
        ids.push_back(RegisteredID(Get("?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1", crowded)));
    }
    ASSERT_NE(RegisteredID(Get("?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1", alone)), 0u);

    // The agent of this machine (not registered) and one packet per address.
    ExpectReply(Get("?RequestType=NotifyAllClients&Body=ForceRefresh&Argument=77"), "", "Success\r\n3\r\n");
    const std::string packet = crowdedAgent.Receive();
    ASSERT_EQ(packet.size(), 21u);
    const std::uint32_t sequence = BigEndian32(packet, 5);
    EXPECT_EQ(packet, BuildPingPacket(kPingForceRefresh, 77, 0, sequence));
    EXPECT_EQ(aloneAgent.Receive(), packet);
    EXPECT_EQ(crowdedAgent.Receive(500), "") << "a second packet of the same notification";
    for (const std::uint64_t id : ids) {
        ExpectReply(Get("?RequestType=FetchCommands&ComputerID=" + std::to_string(id)),
                    "x-vnt-command-forcerefresh: " + std::to_string(sequence) + " 77\r\n", "");
    }
}

// Anyone can register as a child relay (a User-Agent of "VNTRelay"), and
// every NotifyAllClients is passed on to each relay address. 400 relays
// that never answer, six notifications: the server's threads stay bounded
// (before, each forward had a thread of its own that waited up to 60 s, 2,400
// threads), an ordinary agent is served meanwhile, and a relay that answers
// gets its notifications.
TEST_F(ClientRegisterServerTest, SilentRelaysCostNoThreadOfTheirOwn) {
    constexpr int kRelays = 400;
    const auto relayAddress = [](int relay) { return Address(127, 1, relay / 200, 1 + relay % 200); };
    const std::uint32_t answering = relayAddress(49);
    RelayStandIns relays(answering);
    SetSetting("PingRequestPort", std::to_string(relays.Port()));
    StartServer();
    for (int relay = 0; relay < kRelays; ++relay) {
        const RawResponse response = Get("?RequestType=RegisterMe60&ClientVersion=9.5&SequenceNumber=1",
                                         relayAddress(relay), "User-Agent: VNTRelay 9\r\n");
        ASSERT_EQ(response.body.rfind("Success\r\n", 0), 0u) << response.body;
    }
    const pid_t server = server_->Child().Pid();
    const std::size_t before = ThreadsOf(server);
    ASSERT_GT(before, 0u);

    for (int notification = 0; notification < 6; ++notification)
        ExpectReply(Get("?RequestType=NotifyAllClients&Body=Refresh&Argument=" + std::to_string(notification)), "",
                    "Success\r\n" + std::to_string(kRelays + 1) + "\r\n");
    // The relay that answers is served beside the silent ones, which are
    // being waited for now.
    ASSERT_TRUE(WaitFor([&] { return relays.Answered().size() >= 6; }, std::chrono::seconds(20)))
        << relays.Answered().size() << " notifications answered";
    for (const std::string& line : relays.Answered())
        EXPECT_EQ(
            line.rfind("GET /cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=NotifyAllClients&Body=Refresh", 0), 0u)
            << line;
    ASSERT_TRUE(WaitFor([&] { return relays.Connections() >= 100; }, std::chrono::seconds(20)))
        << relays.Connections() << " connections";
    const std::size_t during = ThreadsOf(server);
    EXPECT_LE(during, before + 8) << "threads before the notifications: " << before;
    const RawResponse agent = Get("?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1", Address(127, 0, 5, 1));
    EXPECT_EQ(agent.body.rfind("Success\r\n", 0), 0u) << agent.body;
    std::cout << "threads: " << before << " before, " << during << " with six notifications to " << kRelays
              << " silent relays pending\n";
}

// A root server below a parent (the gather's ParentRelayURL) registers with
// the parent's client register as a child relay, presenting the id it
// holds; a refusal is logged with the parent's words and the registration
// tried again, and the id the parent gives becomes its own.
TEST_F(ClientRegisterServerTest, ARelayRegistersWithItsParentUntilTheParentTakesIt) {
    const std::string accepted = "Success\r\n777\r\n52311\r\n7.0.9.110\r\n0\r\n0\r\n0\r\n";
    test_support::ScriptedHTTPPeer parent(
        {test_support::StatusReply(200, "RelayRejectClient\r\nTooManyChildRelays\r\n21\r\n"),
         test_support::StatusReply(200, accepted), test_support::StatusReply(200, accepted)},
        std::chrono::seconds(60));
    ASSERT_TRUE(WriteConfigurationString(2, "VNTGather", "Comm", "ParentRelayURL",
                                         ConstData(parent.URL("/cgi-bin/vivazododuvo/VNTGatherMirror.exe"))));
    SetSetting("ParentRegistrationPeriod", "1");  // and a failure's retry with it
    StartServer();
    const std::vector<std::string> requests = parent.WaitForRequests(3, std::chrono::seconds(60));
    ASSERT_EQ(requests.size(), 3u) << server_->Child().Output();
    const std::string start = "GET " + kPath + "?RequestType=RegisterMe60&Body=";
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].rfind(
                      start + (i < 2 ? "500" : "777") + "&IsRelay=1&ClientVersion=" + kVersion + "&SequenceNumber=", 0),
                  0u)
            << requests[i];
        EXPECT_NE(requests[i].find("\r\nUser-Agent: VNTRelay " + kVersion + "\r\n"), std::string::npos) << requests[i];
    }
    ASSERT_TRUE(server_->Child().WaitForLineContaining("as its child relay, computer id 777"));
    EXPECT_NE(
        server_->Child().Output().find("ClientRegister: could not register with the parent relay " + parent.URL(kPath) +
                                       " as its child relay: the parent answered \"RelayRejectClient "
                                       "TooManyChildRelays 21\"; trying again in 1 s"),
        std::string::npos)
        << server_->Child().Output();
    // Its own computer id, the mark of the notifications it passes on.
    EXPECT_EQ(ReadOwnComputerID(), 777u);
}

// Registrations that make a record are bounded per address and period;
// registering a listed id again is not one of them, and other addresses
// have bounds of their own.
TEST_F(ClientRegisterServerTest, NewRegistrationsOfOneAddressAreBounded) {
    StartServer();
    SetSetting("NewRegistrationsPerAddress", "3");
    SetSetting("NewRegistrationPeriod", "3600");
    const std::uint32_t flooding = Address(127, 0, 3, 21);
    const std::string refused =
        "\r\nError: Too many new registrations from 127.0.3.21: at most 3 in 3600 seconds; "
        "try again later.\r\n";
    std::vector<std::uint64_t> ids;
    for (int registration = 0; registration < 3; ++registration) {
        ids.push_back(RegisteredID(Get("?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1", flooding)));
        ASSERT_NE(ids.back(), 0u);
    }
    ExpectReply(Get("?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1", flooding), "", refused);
    // An id of its own choosing, or a new one for an invalidated id, is a
    // new record too.
    ExpectReply(Get("?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1&Body=77", flooding), "", refused);
    ExpectReply(
        Get("?RequestType=InvalidateAndReRegisterMe&ClientVersion=9.5&SequenceNumber=2&Body=" + std::to_string(ids[0]),
            flooding),
        "", refused);

    // Its listed ids register again: the one that was invalidated all the
    // same (the invalidation comes before the registration) keeps its id
    // with no sequence number. Another address registers.
    EXPECT_EQ(RegisteredID(Get("?RequestType=RegisterMe&Body=" + std::to_string(ids[0]), flooding)), ids[0]);
    for (const std::uint64_t id : {ids[1], ids[2]}) {
        EXPECT_EQ(
            RegisteredID(
                Get("?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=5&Body=" + std::to_string(id), flooding)),
            id);
    }
    EXPECT_NE(RegisteredID(Get("?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1", Address(127, 0, 3, 22))),
              0u);
    EXPECT_NE(RegisteredID(Get("?RequestType=RegisterMe&SequenceNumber=1&Body=78", kLocal)), 0u);
}

// Refused registrations cost the log a few lines, not one each: 1,000
// registrations from one address past its bound, each with a 7 KB query,
// write one line of that refusal per interval (the request URL in it cut to
// a length) and a count of those left out on the next; an ordinary agent
// registering from its own address meanwhile is answered, and its own
// refusal of another kind has its line.
TEST_F(ClientRegisterServerTest, RefusedRegistrationsWriteTheLogWithinBounds) {
    root_.Use();
    ASSERT_TRUE(WriteConfigurationString(2, "VNTRelay", "HTTPServer", "RefusalLogInterval", ConstData("2")));
    const std::string log = root_.Installation().Path() + "/rootserver.log";
    StartServer(log);
    SetSetting("NewRegistrationsPerAddress", "1");
    SetSetting("NewRegistrationPeriod", "3600");
    const std::uint32_t flooding = Address(127, 0, 3, 41);
    const std::uint32_t ordinary = Address(127, 0, 3, 42);
    const std::string query = "?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1";
    const std::string padding = "&Padding=" + std::string(7000, 'x');
    ASSERT_NE(RegisteredID(Get(query, flooding)), 0u);
    const auto logBytes = [&log] {
        std::error_code ignored;
        const auto size = std::filesystem::file_size(log, ignored);
        return ignored ? std::uintmax_t{0} : size;
    };
    const std::uintmax_t before = logBytes();

    const auto began = std::chrono::steady_clock::now();
    constexpr int kRefused = 1000;
    for (int attempt = 0; attempt < kRefused; ++attempt) {
        const RawResponse reply = Get(query + padding, flooding);
        ASSERT_TRUE(reply.complete);
        ASSERT_NE(reply.body.find("Error: Too many new registrations from 127.0.3.41"), std::string::npos)
            << reply.body;
    }
    const auto flooded = std::chrono::steady_clock::now() - began;
    // The ordinary agent beside the flood: registered, and its id beyond what
    // the database holds refused in a line of its own.
    EXPECT_NE(RegisteredID(Get(query, ordinary)), 0u);
    ExpectReply(Get("?RequestType=RegisterMe&Body=4294967296", ordinary), "",
                "\r\nError: Computer ID 4294967296 is beyond the computer IDs the database holds (at most "
                "2147483647).\r\n");
    const auto logText = [&log] { return test_support::ReadWholeFile(log); };
    ASSERT_TRUE(WaitFor([&] { return logText().find("Computer ID 4294967296 is beyond") != std::string::npos; },
                        std::chrono::seconds(20)))
        << logText().substr(0, 4000);
    // Once the interval has passed, the next refusal's line counts those
    // left out.
    EXPECT_TRUE(WaitFor(
        [&] {
            Get(query, flooding);
            return logText().find(" more refused for this reason since its last line)") != std::string::npos;
        },
        std::chrono::seconds(20)))
        << logText().substr(0, 4000);
    const auto took = std::chrono::steady_clock::now() - began;

    const std::uintmax_t written = logBytes() - before;
    std::size_t floodLines = 0, longest = 0;
    std::istringstream lines(logText());
    for (std::string line; std::getline(lines, line);) {
        longest = std::max(longest, line.size());
        if (line.find("Too many new registrations from 127.0.3.41") != std::string::npos) ++floodLines;
    }
    std::cout << "refused registrations: " << kRefused << " with 7 KB queries in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(flooded).count() << " ms; the log grew by "
              << written << " bytes, " << floodLines << " lines of that refusal, the longest line " << longest
              << " bytes\n";
    // One line at the first refusal and at most one per interval after it
    // (the flood took a few intervals on a slow machine), each of them short.
    const auto intervals = static_cast<std::size_t>(std::chrono::duration_cast<std::chrono::seconds>(took).count() / 2);
    EXPECT_LE(floodLines, intervals + 3);
    EXPECT_LT(longest, 2048u);
    EXPECT_LT(written, 64u * 1024u + intervals * 2048u);
}

// Registrations of new relays have a bound of their own per address: past
// it the address still registers agents, and its relays registered already
// register again.
TEST_F(ClientRegisterServerTest, NewRelaysOfOneAddressAreBounded) {
    StartServer();
    SetSetting("NewRelayRegistrationsPerAddress", "2");
    SetSetting("NewRegistrationPeriod", "3600");
    const std::uint32_t flooding = Address(127, 0, 3, 31);
    const std::string relay = "?RequestType=RegisterMe60&IsRelay=1&ClientVersion=9.5&SequenceNumber=1";
    const std::string viaRelay = "User-Agent: VNTRelay 9\r\n";
    std::vector<std::uint64_t> relays;
    for (int registration = 0; registration < 2; ++registration) {
        relays.push_back(RegisteredID(Get(relay, flooding, viaRelay)));
        ASSERT_NE(relays.back(), 0u);
    }
    ExpectReply(Get(relay, flooding, viaRelay), "",
                "\r\nError: Too many new relay registrations from 127.0.3.31: at most 2 in 3600 seconds; "
                "try again later.\r\n");
    EXPECT_NE(RegisteredID(Get("?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1", flooding, viaRelay)), 0u);
    EXPECT_EQ(RegisteredID(Get(relay + "&SequenceNumber=2&Body=" + std::to_string(relays[0]), flooding, viaRelay)),
              relays[0]);
    EXPECT_NE(RegisteredID(Get(relay, Address(127, 0, 3, 32), viaRelay)), 0u);
}

// Computer id 0 is nobody: not the agent of this machine when it has none,
// not the target of a NotifyClient. No notification is queued for it, so the
// queue never looks for its address (before, each notification of the
// demo's site versions logged "Could not find the address of computer 0").
// The server runs in this process so that its critical log can be read, and
// the test runs its notification worker's pass; no agent is registered, so
// no packet leaves.
TEST(ClientRegisterInProcess, NoNotificationIsQueuedForComputerZero) {
    rootserver_test::RelayBench bench;
    // After the bench, whose own writer of the log it replaces.
    LogCapture critical({"critical"});
    const auto get = [&](const std::string& query) { return GetFrom(kLocal, bench.Port(), kPath + query); };

    // This machine's agent (none: 0) is counted, as the protocol counts it.
    EXPECT_EQ(get("?RequestType=NotifyAllClients&Body=GatherAction&Argument=4").body, "Success\r\n1\r\n");
    EXPECT_EQ(get("?RequestType=NotifyClient&Body=Refresh&ComputerID=0").body, "Success\r\n1\r\n");
    // A computer that is not listed is looked for, and its line is the
    // first of its kind (one a minute gets through).
    EXPECT_EQ(get("?RequestType=NotifyClient&Body=Refresh&ComputerID=77").body, "Success\r\n1\r\n");
    // One pass of the server's notification worker (the bench starts none).
    bench.Subsystems().clientRegistration->RunNotificationPass();
    const std::string unknown = "Could not find the address of computer 77 to notify it";
    EXPECT_TRUE(critical.HasLineStartingWith(unknown)) << ::testing::PrintToString(critical.Lines());
    EXPECT_FALSE(critical.HasLineStartingWith("Could not find the address of computer 0 "));
}

TEST_F(ClientRegisterServerTest, ReportCommandsReachTheAgentInItsNextRegistration) {
    StartServer();
    const std::string serverLine = "x-vantrel-server: 3;localhost";
    const std::uint64_t id = RegisteredID(Get("?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1"));
    const std::string again = "?RequestType=RegisterMe&Body=" + std::to_string(id);

    // The filling service's sequence update: the agent learns its report number.
    ExpectReply(Post("?RequestType=UpdateSequenceNumbers",
                     SequenceUpdateBody({{static_cast<std::uint32_t>(id), 41}, {99999, 1}})),
                "", "Sequence number update successful.");
    ExpectReply(Get(again), SuccessHeaders(id, 52311, "0,41,0", serverLine),
                SuccessBody(id, 52311, "0\r\n41\r\n0\r\n"));
    ExpectReply(Post("?RequestType=UpdateSequenceNumbers", SequenceUpdateBody({{1, 1}}).substr(0, 30)), "",
                "\r\nError: Sequence update content length and record count not consistent.\r\n");
    std::string lowerCase = SequenceUpdateBody({});
    lowerCase.replace(0, 17, "vntsequenceupdate");
    ExpectReply(Post("?RequestType=UpdateSequenceNumbers", lowerCase), "", "Sequence number update successful.");

    // A ResendReport for one computer is handed out once.
    ExpectReply(
        Get("?RequestType=NotifyClient&Body=ResendReport&Argument=38&Argument2=40&ComputerID=" + std::to_string(id)),
        "", "Success\r\n1\r\n");
    ExpectReply(Get(again), SuccessHeaders(id, 52311, "1,38,40", serverLine),
                SuccessBody(id, 52311, "1\r\n38\r\n40\r\n"));
    ExpectReply(Get(again), SuccessHeaders(id, 52311, "0,38,40", serverLine),
                SuccessBody(id, 52311, "0\r\n38\r\n40\r\n"));

    // Known for a while: a descendant.
    ExpectReply(
        Get("?RequestType=IsDescendant&ComputerID=" + std::to_string(id)),
        "x-vantrel-zazadivi-isdescendant-result: true\r\nx-vantrel-clientregister-version: " + kVersion + "\r\n",
        "Success\r\ntrue\r\n");
}

TEST_F(ClientRegisterServerTest, ForbiddenPeersCannotNotifyOrReplicate) {
    StartServer();
    const std::string refused = "\r\nError: This server does not take ";
    const std::string from = " requests from 127.0.0.2.\r\n";
    ExpectReply(Get("?RequestType=NotifyAllClients&Body=Refresh", kPeer), "", refused + "NotifyAllClients" + from);
    ExpectReply(Get("?RequestType=NotifyClient&Body=Refresh&ComputerID=1", kPeer), "", refused + "NotifyClient" + from);
    ExpectReply(Post("?RequestType=UpdateSequenceNumbers", SequenceUpdateBody({}), kPeer), "",
                refused + "UpdateSequenceNumbers" + from);
    ExpectReply(Post("?RequestType=Replicate", "<ServerSequenceList/>", kPeer), "", refused + "Replicate" + from);
    ExpectReply(Post("?RequestType=TriggerReplicate", "<L/>", kPeer), "", refused + "TriggerReplicate" + from);
    EXPECT_TRUE(std::filesystem::exists(root_.ServerListPath()));
    EXPECT_NE(ReadText(root_.ServerListPath()).find("localhost"), std::string::npos);

    // Registration stays open to every agent.
    EXPECT_EQ(Get("?RequestType=RegisterMe", kPeer).body.rfind("Success\r\n", 0), 0u);

    // A host of the replication server list is a peer.
    WriteText(root_.Directory() + "/posted.xml",
              "<L><S ServerID=\"3\" ServerName=\"localhost\"/><S ServerID=\"4\" ServerName=\"127.0.0.2\" "
              "ServerPort=\"1\"/></L>");
    ExpectReply(Post("?RequestType=TriggerReplicate", ReadText(root_.Directory() + "/posted.xml")), "", "");
    ExpectReply(Get("?RequestType=NotifyAllClients&Body=Refresh", kPeer), "", "Success\r\n2\r\n");
    ExpectReply(Post("?RequestType=Replicate", "<ServerSequenceList/>", kPeer), "",
                "<?xml version=\"1.0\"?>\r\n<ReplicationRecordList></ReplicationRecordList>");
}

TEST_F(ClientRegisterServerTest, ClientNotifierNotifiesTheAgentsOfARunningServer) {
    const std::uint32_t agentAddress = Address(127, 0, 3, 9);
    UDPReceiver agent(agentAddress);
    udpPort_ = agent.Port();
    StartServer();
    ASSERT_NE(RegisteredID(Get("?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1", agentAddress)), 0u);

    const std::string url = "http://127.0.0.1:" + std::to_string(server_->Port()) + "/";
    ProgramRun run = RunProgram({VNT_CLIENTNOTIFIER_PATH, url, "Refresh", "9"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // The registered agent and the server's own machine's.
    EXPECT_EQ(run.out, "The server " + url + " notified 2 agents with Refresh.\n");
    const std::string packet = agent.Receive();
    EXPECT_EQ(packet, BuildPingPacket(kPingRefresh, 9, 0, BigEndian32(packet, 5)));

    run = RunProgram({VNT_CLIENTNOTIFIER_PATH, url, "Nonsense"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ClientNotifier: could not ask the server " + url +
                           " to notify its agents: Client Notification Request failed: request server answered "
                           "with \"\r\nError: Ping type unknown.\r\n\"\n");
}

// Two root servers, each with its own agents, pull each other's
// registrations when told to.
TEST(ClientRegisterReplication, TwoRootServersReplicateBothWays) {
    ClientRegisterRoot firstRoot;
    ClientRegisterRoot secondRoot;
    const std::uint32_t firstPort = test_support::UnusedPort();
    std::uint32_t secondPort = test_support::UnusedPort();
    while (secondPort == firstPort) secondPort = test_support::UnusedPort();
    const std::string serverList =
        "<ReplicationServerList>"
        "<ReplicationServer ServerID=\"1\" ServerURL=\"http://127.0.0.1:" +
        std::to_string(firstPort) +
        "\" LastUpdateServerID=\"1\" Connected=\"Yes\"/>"
        "<ReplicationServer ServerID=\"2\" ServerURL=\"http://127.0.0.1:" +
        std::to_string(secondPort) + "\" LastUpdateServerID=\"2\" Connected=\"Yes\"/></ReplicationServerList>";

    auto start = [&](ClientRegisterRoot& root, std::uint32_t id, std::uint32_t port) {
        root.Use();
        SetSetting("ThisServerID", std::to_string(id));
        rootserver_program_test::SetAgentSetting("VNTRelay", "HTTPServer", "PortNumber", std::to_string(port));
        auto server = std::make_unique<RunningRootServer>(root.Installation(), port);
        EXPECT_TRUE(server->IsRunning()) << server->Child().Output();
        return server;
    };
    auto first = start(firstRoot, 1, firstPort);
    auto second = start(secondRoot, 2, secondPort);

    auto get = [](RunningRootServer& server, const std::string& query) {
        return GetFrom(kLocal, server.Port(), kPath + query);
    };
    const std::uint64_t firstAgent =
        RegisteredID(get(*first, "?RequestType=RegisterMe&ClientVersion=1&SequenceNumber=1"));
    const std::uint64_t secondAgent =
        RegisteredID(get(*second, "?RequestType=RegisterMe&ClientVersion=1&SequenceNumber=1"));
    EXPECT_EQ(firstAgent >> 24, 1u);
    EXPECT_EQ(secondAgent >> 24, 2u);
    const std::string isDescendant = "?RequestType=IsDescendant&ComputerID=";
    EXPECT_EQ(get(*first, isDescendant + std::to_string(secondAgent)).body, "Success\r\nfalse\r\n");

    EXPECT_EQ(PostFrom(kLocal, first->Port(), kPath + "?RequestType=TriggerReplicate", serverList).body, "");
    EXPECT_EQ(get(*first, isDescendant + std::to_string(secondAgent)).body, "Success\r\ntrue\r\n");
    EXPECT_EQ(get(*second, isDescendant + std::to_string(firstAgent)).body, "Success\r\nfalse\r\n");

    EXPECT_EQ(PostFrom(kLocal, second->Port(), kPath + "?RequestType=TriggerReplicate", serverList).body, "");
    EXPECT_EQ(get(*second, isDescendant + std::to_string(firstAgent)).body, "Success\r\ntrue\r\n");
    // The second server also received its own agent back? No: a server asks
    // only for what others changed; its own records stay its own.
    const RawResponse records = PostFrom(kLocal, second->Port(), kPath + "?RequestType=Replicate",
                                         "<ServerSequenceList><ServerSequence ServerID=\"1\" SequenceNumber=\"0\"/>"
                                         "</ServerSequenceList>");
    EXPECT_NE(records.body.find("ClientID=\"" + std::to_string(firstAgent) + "\""), std::string::npos) << records.body;
    EXPECT_EQ(records.body.find("ClientID=\"" + std::to_string(secondAgent) + "\""), std::string::npos) << records.body;

    // A notification for the replicated computer goes to the server that owns it.
    EXPECT_EQ(get(*second, "?RequestType=NotifyClient&Body=Refresh&ComputerID=" + std::to_string(firstAgent)).body,
              "Success\r\n1\r\n");
}

// A parent root server and a child relay below it, each in an installation
// root of its own, on loopback. The parent (ThisServerID 5: the top byte of
// the ids it makes) passes its notifications on to child relays at the
// child's port; the child names the parent in its gather's ParentRelayURL
// alone (as VNTAdmin relay writes it, the client register's is derived
// from it) and sends its agents' notifications to their UDP port. Both log
// to files, which the tests read.
class ChildRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        parentPort_ = test_support::UnusedPort();
        do childPort_ = test_support::UnusedPort();
        while (childPort_ == parentPort_);
        StartParent();
        childRoot_.Use();
        SetSetting("UDPMessagePort", std::to_string(agents_.front()->Port()));
        SetSetting("BatchDelay", "100");
        rootserver_program_test::SetAgentSetting(
            "VNTGather", "Comm", "ParentRelayURL",
            "http://127.0.0.1:" + std::to_string(parentPort_) + "/cgi-bin/vivazododuvo/VNTGatherMirror.exe");
        child_ = std::make_unique<RunningRootServer>(childRoot_.Installation(), childPort_, ChildLog());
        ASSERT_TRUE(child_->IsRunning()) << test_support::ReadWholeFile(ChildLog());
        std::smatch match;
        std::string log;
        ASSERT_TRUE(WaitFor(
            [&] {
                log = test_support::ReadWholeFile(ChildLog());
                return std::regex_search(log, match, std::regex("as its child relay, computer id ([0-9]+)"));
            },
            std::chrono::seconds(60)))
            << log;
        childID_ = std::stoull(match[1]);
    }

    void StartParent() {
        parentRoot_.Use();
        SetSetting("ThisServerID", "5");
        SetSetting("PingRequestPort", std::to_string(childPort_));
        parent_ = std::make_unique<RunningRootServer>(parentRoot_.Installation(), parentPort_,
                                                      parentRoot_.Path() + "/rootserver.log");
        ASSERT_TRUE(parent_->IsRunning()) << test_support::ReadWholeFile(parentRoot_.Path() + "/rootserver.log");
    }
    std::string ChildLog() const { return childRoot_.Path() + "/rootserver.log"; }

    // An agent's registration with the child relay.
    RawResponse Register(std::uint32_t agent, const std::string& query) {
        return GetFrom(agent, childPort_, kPath + "?RequestType=RegisterMe&ClientVersion=9.5&" + query);
    }
    RawResponse AtParent(const std::string& query, std::uint32_t from = kLocal, const std::string& headers = "") {
        return GetFrom(from, parentPort_, kPath + query, headers);
    }
    // The parent's record of the computer, as it replicates it: its
    // "ReplicationRecord" element; empty when it holds none.
    std::string ParentRecordOf(std::uint64_t id) {
        const std::string records =
            PostFrom(kLocal, parentPort_, kPath + "?RequestType=Replicate",
                     "<ServerSequenceList><ServerSequence ServerID=\"5\" SequenceNumber=\"0\"/></ServerSequenceList>")
                .body;
        const std::size_t at = records.find("ClientID=\"" + std::to_string(id) + "\"");
        if (at == std::string::npos) return {};
        const std::size_t begin = records.rfind('<', at);
        return records.substr(begin, records.find('>', at) - begin + 1);
    }

    ClientRegisterRoot parentRoot_;
    ClientRegisterRoot childRoot_;
    std::uint32_t parentPort_ = 0;
    std::uint32_t childPort_ = 0;
    const std::uint32_t firstAgent_ = Address(127, 0, 4, 21);
    const std::uint32_t secondAgent_ = Address(127, 0, 4, 22);
    std::vector<std::unique_ptr<UDPReceiver>> agents_ = [this] {
        std::vector<std::unique_ptr<UDPReceiver>> agents;
        agents.push_back(std::make_unique<UDPReceiver>(firstAgent_));
        agents.push_back(std::make_unique<UDPReceiver>(secondAgent_, agents.front()->Port()));
        return agents;
    }();
    std::unique_ptr<RunningRootServer> parent_;
    std::unique_ptr<RunningRootServer> child_;
    std::uint64_t childID_ = 0;
};

// Agents behind the child relay get the ids the parent makes (before, the
// child made them itself, from the same 24 random bits and ThisServerID, so
// its ids and the parent's collided), the parent lists them under the
// relay, and the notifications reach them from the child: the parent's
// NotifyAllClients passed on, a NotifyClient routed through the relay. An
// id the child made before is one the parent does not know and keeps.
// Each agent's new registrations are bounded at the parent by the agent the
// relay names, not by the relay's one address; a name from an address that
// is no listed relay counts against that address.
TEST_F(ChildRelayTest, AgentsBehindTheRelayGetTheParentsIdsAndTheRelaysNotifications) {
    const std::uint32_t udpPort = agents_.front()->Port();
    const RawResponse reply = Register(firstAgent_, "SequenceNumber=1");
    ASSERT_TRUE(reply.complete);
    const std::uint64_t first = RegisteredID(reply);
    EXPECT_EQ(first >> 24, 5u) << reply.body;
    // The child's reply: the port its notifications come to, its server line.
    EXPECT_EQ(reply.head,
              ExpectedHead(SuccessHeaders(first, udpPort, "0,0,0", "x-vantrel-server: 0;"), reply.body.size()));
    EXPECT_EQ(reply.body, SuccessBody(first, udpPort, "0\r\n0\r\n0\r\n"));
    const std::string record = ParentRecordOf(first);
    EXPECT_NE(record.find("ParentID=\"" + std::to_string(childID_) + "\""), std::string::npos) << record;
    EXPECT_NE(record.find("IsRelay=\"False\""), std::string::npos) << record;
    // Registered again, the same id; presented with a sequence number that
    // is not above the last, a collision the parent finds.
    EXPECT_EQ(RegisteredID(Register(firstAgent_, "SequenceNumber=2&Body=" + std::to_string(first))), first);
    EXPECT_EQ(Register(firstAgent_, "SequenceNumber=2&Body=" + std::to_string(first)).body,
              "Invalid Sequence Number\r\n");

    // An agent that holds an id the child made before the parent made them.
    const std::uint64_t earlier = 1193046;
    EXPECT_EQ(RegisteredID(Register(secondAgent_, "SequenceNumber=3&Body=" + std::to_string(earlier))), earlier);
    EXPECT_NE(ParentRecordOf(earlier).find("ParentID=\"" + std::to_string(childID_) + "\""), std::string::npos);
    EXPECT_EQ(AtParent("?RequestType=IsDescendant&ComputerID=" + std::to_string(earlier)).body, "Success\r\ntrue\r\n");

    // The parent's notification of all: its own agent (none here) and the
    // relay; the relay sends each agent its packet.
    EXPECT_EQ(AtParent("?RequestType=NotifyAllClients&Body=ForceRefresh&Argument=77").body, "Success\r\n2\r\n");
    for (const auto& agent : agents_) {
        const std::string packet = agent->Receive();
        ASSERT_EQ(packet.size(), 21u) << test_support::ReadWholeFile(ChildLog());
        EXPECT_EQ(packet, BuildPingPacket(kPingForceRefresh, 77, 0, BigEndian32(packet, 5)));
    }
    // One computer's, through the relay to that agent alone.
    EXPECT_EQ(AtParent("?RequestType=NotifyClient&Body=Refresh&Argument=5&ComputerID=" + std::to_string(first)).body,
              "Success\r\n1\r\n");
    const std::string refresh = agents_.front()->Receive();
    ASSERT_EQ(refresh.size(), 21u);
    EXPECT_EQ(refresh, BuildPingPacket(kPingRefresh, 5, 0, BigEndian32(refresh, 5)));
    EXPECT_EQ(agents_.back()->Receive(300), "");

    // Two new registrations per agent and hour at the parent: a third of
    // one agent's is refused in the parent's words, another agent behind
    // the same relay registers (before, the relay's one address held them all).
    parentRoot_.Use();
    SetSetting("NewRegistrationsPerAddress", "2");
    SetSetting("NewRegistrationPeriod", "3600");
    const std::uint32_t busy = Address(127, 0, 4, 31);
    for (int registration = 0; registration < 2; ++registration)
        EXPECT_EQ(RegisteredID(Register(busy, "SequenceNumber=1")) >> 24, 5u);
    EXPECT_EQ(Register(busy, "SequenceNumber=1").body,
              "\r\nError: Too many new registrations from 127.0.4.31 through the relay 127.0.0.1: at most 2 in 3600 "
              "seconds; try again later.\r\n");
    for (int registration = 0; registration < 2; ++registration)
        EXPECT_EQ(RegisteredID(Register(Address(127, 0, 4, 32), "SequenceNumber=1")) >> 24, 5u);
    // Anyone may say it is a relay and name agents; it is no relay the
    // parent lists at its address, so the names count against that address.
    const std::uint32_t claiming = Address(127, 0, 5, 1);
    const auto claimed = [&](int agent) {
        return AtParent(
            "?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1&ParentID=" + std::to_string(childID_), claiming,
            "User-Agent: VNTRelay 9\r\nx-vnt-relayed-for: 10.9.9." + std::to_string(agent) + "\r\n");
    };
    EXPECT_NE(RegisteredID(claimed(1)), 0u);
    EXPECT_NE(RegisteredID(claimed(2)), 0u);
    EXPECT_EQ(claimed(3).body,
              "\r\nError: Too many new registrations from 127.0.5.1: at most 2 in 3600 seconds; try again later.\r\n");
}

// While the parent cannot be reached, an agent is told so and to try again,
// and nothing is stored: it never gets an id its parent did not make (before,
// the child made one). An agent registered before keeps its notifications
// from the child. Once the parent is back, the agent registers.
TEST_F(ChildRelayTest, WhileTheParentIsDownAnAgentIsToldToTryAgainAndRegistersOnceItIsBack) {
    const std::uint64_t first = RegisteredID(Register(firstAgent_, "SequenceNumber=1"));
    ASSERT_EQ(first >> 24, 5u);
    parent_->StopWith(SIGTERM);

    const std::string refused =
        "\r\nError: This relay could not pass the registration on to its parent http://127.0.0.1:" +
        std::to_string(parentPort_) + kPath + " (no connection to the parent could be made); try again later.\r\n";
    for (const std::uint32_t agent : {secondAgent_, firstAgent_})
        EXPECT_EQ(Register(agent, "SequenceNumber=2").body, refused);
    const std::string local = kPath + "?RequestType=IsDescendant&ComputerID=" + std::to_string(first);
    EXPECT_EQ(GetFrom(kLocal, childPort_, local).body, "Success\r\ntrue\r\n");
    EXPECT_EQ(GetFrom(kLocal, childPort_, kPath + "?RequestType=NotifyAllClients&Body=ForceRefresh&Argument=8").body,
              "Success\r\n2\r\n");
    const std::string packet = agents_.front()->Receive();
    ASSERT_EQ(packet.size(), 21u) << test_support::ReadWholeFile(ChildLog());
    EXPECT_EQ(agents_.back()->Receive(300), "") << "the refused agent was listed";

    StartParent();
    const RawResponse reply = Register(secondAgent_, "SequenceNumber=3");
    ASSERT_EQ(reply.body.rfind("Success\r\n", 0), 0u) << reply.body;
    const std::uint64_t second = RegisteredID(reply);
    EXPECT_EQ(second >> 24, 5u);
    EXPECT_NE(second, first);
    EXPECT_NE(ParentRecordOf(second).find("ParentID=\"" + std::to_string(childID_) + "\""), std::string::npos);
}

// A relay named as its own parent (the same holds for relays whose parents
// lead back to one of them) passes a registration on once: back with its
// own mark, it is refused at once, and so is its own registration with
// itself, rather than passing between them until the connections run out.
TEST(ClientRegisterRelayLoop, ARegistrationThatComesBackToItsRelayIsRefused) {
    ClientRegisterRoot root;
    root.Use();
    const std::uint32_t port = test_support::UnusedPort();
    rootserver_program_test::SetAgentSetting(
        "VNTGather", "Comm", "ParentRelayURL",
        "http://127.0.0.1:" + std::to_string(port) + "/cgi-bin/vivazododuvo/VNTGatherMirror.exe");
    const std::string log = root.Path() + "/rootserver.log";
    RunningRootServer server(root.Installation(), port, log);
    ASSERT_TRUE(server.IsRunning()) << test_support::ReadWholeFile(log);
    const std::string cameBack =
        "The registration came back to this relay from its parent http://127.0.0.1:" + std::to_string(port) + kPath +
        ": the relays' parents lead back to this one (their ParentRelayURL settings).";
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(
        GetFrom(Address(127, 0, 4, 41), port, kPath + "?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1")
            .body,
        "\r\nError: " + cameBack + "\r\n");
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    EXPECT_TRUE(WaitFor(
        [&] {
            return test_support::ReadWholeFile(log).find("could not register with the parent relay") !=
                   std::string::npos;
        },
        std::chrono::seconds(60)))
        << test_support::ReadWholeFile(log);
    EXPECT_NE(test_support::ReadWholeFile(log).find(cameBack), std::string::npos) << test_support::ReadWholeFile(log);
}

// A sequence update whose body stops partway: the records that arrived are
// applied as they came, and the reply names the records announced and
// those received. The server hands a plug-in a body held whole (in memory
// up to 64 KiB, or in its spool) unless the spool does not take it; then the
// body streams, which is how a sender's break reaches the client register.
TEST_F(ClientRegisterServerTest, ASequenceUpdateThatBreaksOffKeepsTheRecordsBeforeTheBreak) {
    // The spool takes no body this long, and the body's reads give up
    // after two seconds without a byte.
    rootserver_program_test::SetAgentSetting("VNTRelay", "HTTPServer", "MaxSpooledBodySize", "1024");
    rootserver_program_test::SetAgentSetting("VNTRelay", "HTTPServer", "ReadTimeOut", "2");
    StartServer();
    const std::uint64_t id = RegisteredID(Get("?RequestType=RegisterMe&ClientVersion=9.5&SequenceNumber=1"));
    // The first of 10000 records is the agent's, the others name nobody;
    // the sender stops after 9000 of them and waits.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> records(10000, {99999, 3});
    records[0] = {static_cast<std::uint32_t>(id), 57};
    const std::string body = SequenceUpdateBody(records);
    const std::size_t sent = 26 + 8 * 9000;
    const RawResponse broken = ExchangeFrom(kLocal, server_->Port(),
                                            "POST " + kPath +
                                                "?RequestType=UpdateSequenceNumbers HTTP/1.1\r\nHost: x\r\n"
                                                "Content-Length: " +
                                                std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, sent));
    ExpectReply(broken, "", "\r\nError: Sequence update expected 10000 records, but received 9000 records.\r\n");
    const std::string serverLine = "x-vantrel-server: 3;localhost";
    ExpectReply(Get("?RequestType=RegisterMe&Body=" + std::to_string(id)),
                SuccessHeaders(id, 52311, "0,57,0", serverLine), SuccessBody(id, 52311, "0\r\n57\r\n0\r\n"));
}

}  // namespace
