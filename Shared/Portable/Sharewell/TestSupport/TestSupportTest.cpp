// The shared test helpers: the folder goes with everything in it (links are
// not followed), the status updater keeps every call in order, the scripted
// peer answers by its script and keeps what it was sent, and a program run
// gives its status and whole outputs.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "Sharewell/TestSupport/ProgramRun.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

using namespace test_support;

namespace {

// Sends one request to the peer and gives everything it answered.
std::string Exchange(std::uint16_t port, const std::string& request) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(socket);
    return answer;
}

}  // namespace

TEST(TemporaryFolder, GoesWithItsContentButNotWhatLinksPointTo) {
    TemporaryFolder outside("outside");
    const std::string kept = outside.Write("kept.txt", "kept");
    std::string path;
    {
        TemporaryFolder folder("inside");
        path = folder.Path();
        EXPECT_EQ(folder.Write("a/b/c.txt", "content"), path + "/a/b/c.txt");
        EXPECT_EQ(folder.Read("a/b/c.txt"), "content");
        EXPECT_EQ(folder.Read("missing"), "");
        std::filesystem::create_directory_symlink(outside.Path(), folder.Path("link"));

        TemporaryFolder moved(std::move(folder));
        EXPECT_EQ(moved.Path(), path);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ReadWholeFile(kept), "kept");
}

TEST(RecordingStatusUpdater, KeepsEveryCallInOrder) {
    RecordingStatusUpdater status;
    status.SetRange(0, 10);
    status.LogMessage("one");
    status.SetStatus("two");
    status.Step();
    status.SetValue(3);
    status.SetProgress(4);
    EXPECT_EQ(status.Calls(),
              (std::vector<std::string>{"range 0 10", "log one", "status two", "step", "value 3", "progress 4"}));
    EXPECT_EQ(status.Lines(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(status.Logged(), std::vector<std::string>{"one"});
    EXPECT_EQ(status.Statuses(), std::vector<std::string>{"two"});
    EXPECT_TRUE(status.HasLine("two"));
    EXPECT_FALSE(status.IsAbortRequested());
    status.RequestAbort();
    EXPECT_TRUE(status.IsAbortRequested());
    status.ClearCalls();
    EXPECT_TRUE(status.Calls().empty());
}

// A browser may open a spare connection and close it unused: the request
// after it still gets the first reply.
TEST(ScriptedHTTPPeer, AConnectionThatSendsNothingTakesNoReplyOfTheScript) {
    ScriptedHTTPPeer peer({Reply("page"), Reply("style")});
    {
        const int spare = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(peer.Port());
        ASSERT_EQ(::connect(spare, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(spare);
    }
    ASSERT_EQ(peer.WaitForRequests(1, std::chrono::seconds(10)).size(), 1u);
    EXPECT_EQ(Exchange(peer.Port(), "GET /page HTTP/1.0\r\n\r\n"), "page");
    EXPECT_EQ(Exchange(peer.Port(), "GET /style HTTP/1.0\r\n\r\n"), "style");
    EXPECT_EQ(peer.Request(0), "");
    EXPECT_EQ(peer.ConnectionCount(), 3);
}

TEST(ScriptedHTTPPeer, AnswersByItsScriptAndKeepsTheRequests) {
    ScriptedHTTPPeer peer({Reply("first"), StatusReply(404, "gone")});
    const std::string post = "POST /x HTTP/1.0\r\nContent-length: 4\r\n\r\nbody";
    EXPECT_EQ(Exchange(peer.Port(), post), "first");
    EXPECT_EQ(Exchange(peer.Port(), "GET / HTTP/1.0\r\n\r\n"), "HTTP/1.0 404 Answer\r\nContent-Length: 4\r\n\r\ngone");
    EXPECT_EQ(Exchange(peer.Port(), "GET / HTTP/1.0\r\n\r\n"), "HTTP/1.0 404 Answer\r\nContent-Length: 4\r\n\r\ngone");

    peer.Script({StatusReply(200, "Success")});
    EXPECT_EQ(Exchange(peer.Port(), "GET /y HTTP/1.0\r\n\r\n"),
              "HTTP/1.0 200 Answer\r\nContent-Length: 7\r\n\r\nSuccess");

    const std::vector<std::string> requests = peer.WaitForRequests(4, std::chrono::seconds(10));
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], post);
    EXPECT_EQ(RequestHead(requests[0]), "POST /x HTTP/1.0\r\nContent-length: 4");
    EXPECT_EQ(RequestBody(requests[0]), "body");
    EXPECT_EQ(peer.Request(3), "GET /y HTTP/1.0\r\n\r\n");
    EXPECT_EQ(peer.Request(4), "");
    EXPECT_EQ(peer.ConnectionCount(), 4);
    EXPECT_EQ(peer.URL("/p"), "http://127.0.0.1:" + std::to_string(peer.Port()) + "/p");
}

TEST(RunProgram, GivesTheStatusAndBothOutputsWithTheInputRead) {
    // More output than a pipe holds, written before the input is read.
    const ProgramRun run = RunProgram({"/bin/sh", "-c", "head -c 262144 /dev/zero; cat >&2; exit 3"}, "typed\n");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, std::string(256 * 1024, '\0'));
    EXPECT_EQ(run.err, "typed\n");
}

TEST(RunProgram, TellsASignalAndAProgramThatCannotStart) {
    EXPECT_EQ(RunProgram({"/bin/sh", "-c", "kill -TERM $$"}).status, 128 + SIGTERM);
    const ProgramRun missing = RunProgram({"/nonexistent/vnt-program"});
    EXPECT_EQ(missing.status, -1);
    EXPECT_NE(missing.err.find("cannot start /nonexistent/vnt-program"), std::string::npos) << missing.err;
}
