// The relay notifier's limits against real sockets on loopback: a relay that
// refuses, one that never answers, one past the queue's bound, and one that
// answers.

#include "RootServer/ClientRegister/RelayNotifier.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/ClientRegister/PingForwarding.h"
#include "RootServer/ClientRegister/PingForwardingInternal.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001u;

// A listening socket on loopback that accepts nothing: connections complete
// in the kernel and are never answered.
class SilentListener {
public:
    SilentListener() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(kLoopback);
        socklen_t size = sizeof address;
        if (::bind(socket_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket_.Get(), 16) != 0 ||
            ::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("listener failed");
        port_ = ntohs(address.sin_port);
    }
    std::uint16_t Port() const { return port_; }

private:
    DescriptorHandle socket_;
    std::uint16_t port_ = 0;
};

RelayRequest Request(std::uint32_t relay, std::uint16_t port) {
    RelayRequest request;
    request.relay = relay;
    request.address = kLoopback;
    request.port = port;
    request.request = "GET /cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=NotifyAllClients HTTP/1.0\r\n\r\n";
    request.url = "http://relay" + std::to_string(relay) + "/";
    return request;
}

TEST(RelayNotifier, ARoundCountsWhatItMissedAndSaysSoOnce) {
    LogCapture critical({"critical"});
    SilentListener silent;
    const std::uint16_t refusing = test_support::UnusedPort();
    RelayNotifierLimits limits;
    limits.queuedRequests = 2;
    limits.relayWait = std::chrono::milliseconds(300);
    RelayNotifier notifier(limits);
    notifier.SendRound({Request(1, silent.Port()), Request(2, refusing), Request(3, silent.Port())});
    ASSERT_TRUE(notifier.WaitUntilIdle(std::chrono::seconds(20)));
    const RelayNotifierCounts counts = notifier.GetCounts();
    EXPECT_EQ(counts.unanswered, 1u);
    EXPECT_EQ(counts.unreachable, 1u);
    EXPECT_EQ(counts.dropped, 1u);
    EXPECT_EQ(counts.answered, 0u);
    EXPECT_TRUE(critical.HasLineStartingWith(
        "Could not forward a notification to 3 of 3 child relays: 1 did not answer in time, 1 could not be "
        "reached, 1 found no place in the queue; the first: http://relay3/"))
        << testing::PrintToString(critical.Lines());
}

// The round's deadline ends the wait of every relay of the round, those
// still waiting for a socket too.
TEST(RelayNotifier, TheRoundsDeadlineEndsWaitsAndTheQueue) {
    SilentListener silent;
    RelayNotifierLimits limits;
    limits.openRequests = 2;
    limits.roundDeadline = std::chrono::milliseconds(400);
    RelayNotifier notifier(limits);
    std::vector<RelayRequest> round;
    for (std::uint32_t relay = 1; relay <= 6; ++relay) round.push_back(Request(relay, silent.Port()));
    notifier.SendRound(std::move(round));
    ASSERT_TRUE(notifier.WaitUntilIdle(std::chrono::seconds(20)));
    EXPECT_EQ(notifier.GetCounts().unanswered, 6u);
}

// A relay that answers gets every notification of a row of rounds, one at a
// time, while silent relays hold sockets.
TEST(RelayNotifier, ARelayThatAnswersIsServedBesideSilentOnes) {
    SilentListener silent;
    test_support::ScriptedHTTPPeer answering({test_support::StatusReply(200, "Success\r\n1\r\n")});
    RelayNotifierLimits limits;
    limits.openRequests = 4;
    RelayNotifier notifier(limits);
    for (int round = 0; round < 3; ++round) {
        std::vector<RelayRequest> requests;
        for (std::uint32_t relay = 1; relay <= 8; ++relay) requests.push_back(Request(relay, silent.Port()));
        requests.insert(requests.begin() + 1, Request(100, answering.Port()));
        notifier.SendRound(std::move(requests));
    }
    // The silent relays' own waits (10 s) are far from over.
    EXPECT_EQ(answering.WaitForRequests(3, std::chrono::seconds(8)).size(), 3u);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (notifier.GetCounts().answered < 3 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(notifier.GetCounts().answered, 3u);
}

// Through the proxy of the settings: the absolute URL to the proxy, with
// the credentials and the relay's User-Agent.
TEST(RelayForwarding, GoesThroughTheProxyWithItsCredentials) {
    clientregister_test::ClientRegisterRoot root;
    test_support::ScriptedHTTPPeer proxy({test_support::StatusReply(200, "Success\r\n1\r\n")});
    ClientRegisterConfiguration configuration;
    configuration.ProxyServer = "127.0.0.1";
    configuration.ProxyPort = proxy.Port();
    configuration.ProxyUser = "relayuser";
    configuration.ProxyPass = "secret";
    configuration.PingRequestPort = 52311;
    ForwardedPing ping;
    ping.requestType = "NotifyAllClients";
    ping.typeName = "Refresh";
    ping.argument = 3;
    ping.relayPath = "!500!";
    ForwardPingToRelays(configuration, {clientregister_test::Address(10, 1, 2, 3)}, ping);
    const std::vector<std::string> requests = proxy.WaitForRequests(1, std::chrono::seconds(10));
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    EXPECT_EQ(request.substr(0, request.find("\r\n")),
              "GET " + BuildForwardPingURL("10.1.2.3", 52311, ping) + " HTTP/1.0");
    EXPECT_NE(request.find("\r\nProxy-Authorization: Basic cmVsYXl1c2VyOnNlY3JldA\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("\r\nUser-Agent: VNTRelay\r\n"), std::string::npos) << request;
    EXPECT_TRUE(WaitForPingForwards(10000));
}

}  // namespace
