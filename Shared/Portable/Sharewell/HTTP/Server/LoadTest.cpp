// A bounded load test over loopback: 500 clients at once, half fetching
// files, half posting bodies to the echo plug-in; every body is checked, and
// once the connections are gone the process holds no more descriptors than
// before.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/HTTP/Server/ServerTestClasses.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

using namespace http_test;
using namespace test_support;
using namespace std::chrono_literals;

EchoPlugIn echoPlugIn;

constexpr int kClients = 500;
constexpr int kFiles = 10;

std::string FileContent(int index) {
    std::string content;
    for (int i = 0; i < 1000 + index * 997; ++i) content += static_cast<char>('a' + (i * 7 + index) % 26);
    return content;
}

struct Client {
    int socket = -1;
    std::string expectedBody;
    std::string received;
    bool done = false;
};

TEST(SharewellHTTPLoadTest, ManyConcurrentClientsGetTheirOwnBodies) {
    // Room for both ends of every connection.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 4096 && limit.rlim_max > limit.rlim_cur) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ASSERT_GE(limit.rlim_cur, rlim_t(2 * kClients + 64)) << "not enough descriptors for the test";

    TemporaryFolder folder;
    for (int i = 0; i < kFiles; ++i) folder.Write("www/file" + std::to_string(i) + ".txt", FileContent(i));
    RecordingStatusUpdater status;
    HTTPServer server(status);
    HTTPProtocol& protocol = server.GetProtocol();
    protocol.SetPort(0);
    protocol.SetHostName("127.0.0.1");
    protocol.GetSettings().serverRootPath = folder.Path("www");
    server.Initialize();
    ServerThread thread(server, status);
    const std::uint32_t port = protocol.GetPort();
    const std::size_t descriptorsBefore = OpenDescriptorCount();

    std::vector<Client> clients(kClients);
    for (int i = 0; i < kClients; ++i) {
        Client& client = clients[i];
        client.socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(client.socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << i;
        std::string request;
        if (i % 2 == 0) {
            request = "GET /file" + std::to_string(i % kFiles) + ".txt HTTP/1.0\r\n\r\n";
            client.expectedBody = FileContent(i % kFiles);
        } else {
            const std::string url = "/cgi-bin/test/echo.exe?client=" + std::to_string(i);
            const std::string body = "body of client " + std::to_string(i) + std::string(i * 3, '.');
            request = "POST " + url + " HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
            client.expectedBody = "POST " + url + " 2130706433\n" + body;
        }
        ASSERT_EQ(::send(client.socket, request.data(), request.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(request.size()));
    }

    // Read every response to its end (the server closes after each).
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    int remaining = kClients;
    while (remaining > 0 && std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> waiting;
        std::vector<Client*> owners;
        for (Client& client : clients) {
            if (!client.done) {
                waiting.push_back(pollfd{client.socket, POLLIN, 0});
                owners.push_back(&client);
            }
        }
        if (::poll(waiting.data(), waiting.size(), 1000) <= 0) continue;
        for (std::size_t k = 0; k < waiting.size(); ++k) {
            if (!waiting[k].revents) continue;
            char buffer[65536];
            const ssize_t n = ::recv(waiting[k].fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                owners[k]->received.append(buffer, static_cast<std::size_t>(n));
            } else {
                owners[k]->done = true;
                ::close(owners[k]->socket);
                --remaining;
            }
        }
    }
    ASSERT_EQ(remaining, 0) << "clients still waiting after 60 s";

    int wrong = 0;
    for (int i = 0; i < kClients; ++i) {
        const std::string& received = clients[i].received;
        const std::size_t headEnd = received.find("\r\n\r\n");
        const bool good = received.rfind("HTTP/1.1 200 ", 0) == 0 && headEnd != std::string::npos &&
                          received.substr(headEnd + 4) == clients[i].expectedBody;
        if (!good && ++wrong <= 3) ADD_FAILURE() << "client " << i << " got: " << received.substr(0, 200);
    }
    EXPECT_EQ(wrong, 0);

    EXPECT_TRUE(WaitFor([&] { return protocol.GetOpenConnectionCount() == 0; }, 20s));
    EXPECT_TRUE(WaitFor([&] { return OpenDescriptorCount() <= descriptorsBefore; }, 20s))
        << OpenDescriptorCount() << " descriptors open, " << descriptorsBefore << " before";
    thread.Stop();
    EXPECT_EQ(thread.Failure(), "");
}

}  // namespace
