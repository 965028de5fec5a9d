/*
 * Binds a real datagram socket, points NOTIFY_SOCKET at it and checks what the notify functions
 * send. A test that expects a datagram first calls one of the Listen helpers, which bind a path or
 * an abstract name and then set the variable. The fixture holds the socket, so a report waits in
 * its queue until Receive takes it, and one thread can do both ends.
 */
#include "Platform/ServiceControl/ServiceNotify.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>

#include "Platform/ServiceControl/ServiceNotifyInternal.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// A datagram socket standing in for the daemon manager's notification
// socket, with NOTIFY_SOCKET pointing at it for the test's duration.
class ServiceControlNotify : public ::testing::Test {
protected:
    void TearDown() override {
        if (socket_ >= 0) ::close(socket_);
        ::unsetenv("NOTIFY_SOCKET");
    }

    void ListenOnPath() {
        directory_.emplace("vnt-notify");
        std::string path = directory_->Path("notify");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof(address.sun_path));
        // Copies the terminating zero too, for which the strict length check above leaves room.
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        Bind(address, static_cast<socklen_t>(sizeof(address)));
        ::setenv("NOTIFY_SOCKET", path.c_str(), 1);
    }

    void ListenAbstract() {
        std::random_device random;
        // Abstract names are shared by the whole network namespace, so the process id and a random
        // number keep parallel runs apart.
        std::string name = "vnt-notify-test-" + std::to_string(::getpid()) + "-" + std::to_string(random());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The first byte of sun_path stays zero, which marks the name as abstract.
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        // The length must end with the name: zeros counted behind it would belong to an abstract
        // name and make it another one.
        Bind(address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
        ::setenv("NOTIFY_SOCKET", ("@" + name).c_str(), 1);
    }

    void Bind(const sockaddr_un& address, socklen_t length) {
        socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(socket_, 0);
        ASSERT_EQ(::bind(socket_, reinterpret_cast<const sockaddr*>(&address), length), 0) << std::strerror(errno);
    }

    // The next datagram, or "<none>" when nothing arrives within a generous while.
    std::string Receive() {
        pollfd waiting{socket_, POLLIN, 0};
        // poll gives 0 after 10 s without a datagram, so a lost report fails the comparison
        // instead of blocking the test.
        if (::poll(&waiting, 1, 10000) != 1) return "<none>";
        char buffer[4096];
        ssize_t got = ::recv(socket_, buffer, sizeof(buffer), 0);
        return got < 0 ? "<error>" : std::string(buffer, static_cast<size_t>(got));
    }

    int socket_ = -1;
    std::optional<test_support::TemporaryFolder> directory_;
};

}  // namespace

TEST_F(ServiceControlNotify, EachReportIsOneDatagram) {
    ListenOnPath();
    struct Case {
        std::function<bool()> send;
        const char* expected;
    };
    const Case cases[] = {
        {NotifyReady, "READY=1"},
        {NotifyStopping, "STOPPING=1"},
        {[] { return NotifyExtendTimeout(30000000); }, "EXTEND_TIMEOUT_USEC=30000000"},
        {[] { return NotifyStatusText("Running"); }, "STATUS=Running"},
        {[] { return NotifyStatusText("two\nlines"); }, "STATUS=two lines"},
        {[] { return NotifyServiceManager("STOPPING=1\nSTATUS=Stopping"); }, "STOPPING=1\nSTATUS=Stopping"},
    };
    // Taking one datagram after each send shows that a two-line state arrives whole, and that a
    // line break in a status text became a space; left in, it would start another line of the
    // report.
    for (const Case& c : cases) {
        EXPECT_TRUE(c.send()) << c.expected;
        EXPECT_EQ(Receive(), c.expected);
    }
}

TEST_F(ServiceControlNotify, AbstractSocketName) {
    ListenAbstract();
    EXPECT_TRUE(NotifyReady());
    EXPECT_EQ(Receive(), "READY=1");
}

TEST_F(ServiceControlNotify, NothingIsSentWithoutAUsableSocket) {
    ::unsetenv("NOTIFY_SOCKET");
    EXPECT_FALSE(NotifyReady());
    ::setenv("NOTIFY_SOCKET", "", 1);
    EXPECT_FALSE(NotifyReady());
    ::setenv("NOTIFY_SOCKET", "relative/socket", 1);
    EXPECT_FALSE(NotifyReady());
    ::setenv("NOTIFY_SOCKET", ("/" + std::string(200, 'x')).c_str(), 1);
    // 201 characters do not fit sun_path, which holds 108 bytes on Linux.
    EXPECT_FALSE(NotifyReady());
    ::setenv("NOTIFY_SOCKET", "/nonexistent-directory-for-vnt/notify", 1);
    EXPECT_FALSE(NotifyReady());
}
