// The connection guard in the process, against a server front on a loopback
// port that speaks PostgreSQL's start-up exchange: while it answers that the
// database system is starting up (57P03), the guard waits 3 seconds and tries
// again, 5 times at most; then the connection goes through to the private
// PostgreSQL, or the run gives up as its mode says.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AdminTool/Application/AdminApplication.h"
#include "AdminTool/Application/ConsoleInteraction.h"
#include "Database/Interface/DatabaseTestSupport.h"
#include "Sharewell/Base/DescribeCurrentException.h"

namespace {

// Runs the connection guard against a fake server on a loopback port and checks how often it
// waits, how often it connects and how it ends. The front accepts on its own thread, answers the
// first connections itself as a starting server, and relays later ones byte by byte to the real
// instance. The test replaces the guard's wait with a recorder, so no case spends the 3 seconds.
// The atomic stop flag and connection counter are what the threads share while running; the front
// must outlive the connection that runs through it.
std::uint32_t BigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           bytes[3];
}

// Loops because one recv may return part of a message. The 10 second limit applies to each wait,
// not to the whole read. False means timeout, error or a closed peer; a size of 0 returns true
// without touching the socket.
bool ReadExactly(int socket, unsigned char* into, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, 10000) <= 0) return false;
        const ssize_t n = ::recv(socket, into + done, size - done, 0);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Gives up silently when the peer is gone. MSG_NOSIGNAL turns a write to a closed socket into an
// error; without it SIGPIPE could end the whole test process.
void SendAll(int socket, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// A front of the private PostgreSQL: the first `refusals` connections get
// the server's "starting up" answer to their start-up message; later ones
// are passed through to the instance.
class StartingUpServer {
public:
    StartingUpServer(int refusals, std::string targetHost, std::uint16_t targetPort)
        : refusals_(refusals), targetHost_(std::move(targetHost)), targetPort_(targetPort) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the system picks a free one at bind; getsockname then reads it back
        // for Port().
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("no loopback port for the server front");
        }
        port_ = ntohs(address.sin_port);
        // Started last, once the listener and port are set, because Serve uses the members at
        // once.
        thread_ = std::thread([this] { Serve(); });
    }
    ~StartingUpServer() {
        stopping_ = true;
        // Joined before the passing threads: only Serve adds to passing_, so after this join the
        // vector no longer changes and needs no lock. The listener is closed when nobody polls it
        // any more.
        thread_.join();
        for (std::thread& passing : passing_) passing.join();
        ::close(listener_);
    }

    std::uint16_t Port() const { return port_; }
    int Connections() const { return connections_; }

private:
    void Serve() {
        while (!stopping_) {
            pollfd ready{listener_, POLLIN, 0};
            // The short timeout lets the loop notice stopping_ within about 50 ms even when nobody
            // connects.
            if (::poll(&ready, 1, 50) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // Compares the count before this connection: with 2 refusals the old values 0 and 1
            // are refused, and the third connection, seeing 2, passes.
            if (connections_++ < refusals_) {
                Refuse(client);
                ::close(client);
            } else {
                // A relay lasts as long as its connection, so it gets its own thread and accepting
                // goes on.
                passing_.emplace_back([this, client] { PassThrough(client); });
            }
        }
    }

    // Declines encryption requests, reads the start-up message, answers as a
    // server that is starting up.
    static void Refuse(int client) {
        unsigned char head[8];
        while (ReadExactly(client, head, sizeof head)) {
            const std::uint32_t length = BigEndian32(head);
            const std::uint32_t code = BigEndian32(head + 4);
            // Such a request is 8 bytes with no body. After the "N" the client goes on over the
            // same socket, so the loop reads a new head.
            if (length == 8 && (code == 80877103 || code == 80877104)) {
                SendAll(client, "N");
                continue;
            }
            // The length counts itself and the code, 8 bytes already read: a length of 40 leaves
            // 32. The test keeps the unsigned subtraction from wrapping. The rest is read before
            // answering, since closing a socket with unread input can reset it and lose the
            // answer.
            std::vector<unsigned char> rest(length > 8 ? length - 8 : 0);
            if (!ReadExactly(client, rest.data(), rest.size())) return;
            std::string fields;
            for (const auto& [tag, text] : {std::pair<char, const char*>{'S', "FATAL"},
                                            {'V', "FATAL"},
                                            {'C', "57P03"},
                                            {'M', "the database system is starting up"}}) {
                fields += tag;
                fields += text;
                fields += '\0';
            }
            // A further zero byte after the last field ends the list.
            fields += '\0';
            // The size counts its own 4 bytes but not the leading "E": 58 bytes of fields give 62,
            // sent high byte first as 0, 0, 0, 62.
            const std::uint32_t size = static_cast<std::uint32_t>(fields.size() + 4);
            std::string message = "E";
            for (int shift = 24; shift >= 0; shift -= 8) message += static_cast<char>((size >> shift) & 0xFF);
            SendAll(client, message + fields);
            return;
        }
    }

    // Owns the client socket and closes it on every path. The target host must be a numeric IPv4
    // address, as no name is looked up. If the connect fails, the client just sees its connection
    // close.
    void PassThrough(int client) {
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(targetPort_);
        ::inet_pton(AF_INET, targetHost_.c_str(), &address.sin_addr);
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            char buffer[16384];
            for (bool open = true; open && !stopping_;) {
                if (::poll(both, 2, 50) <= 0) continue;
                for (int side = 0; side < 2 && open; ++side) {
                    // Hang-up and error count as readable, so that recv reports them and the relay
                    // ends.
                    if ((both[side].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                    const ssize_t n = ::recv(both[side].fd, buffer, sizeof buffer, 0);
                    if (n <= 0) {
                        open = false;
                    } else {
                        // Bytes go to the opposite side unparsed, so encryption requests and the
                        // start-up message reach the instance unchanged.
                        SendAll(both[1 - side].fd, std::string(buffer, static_cast<std::size_t>(n)));
                    }
                }
            }
        }
        ::close(server);
        ::close(client);
    }

    int refusals_;
    std::string targetHost_;
    std::uint16_t targetPort_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
    std::vector<std::thread> passing_;
};

TEST(DatabaseGuards, ARestoringDatabaseIsTriedFiveTimesThreeSecondsApart) {
    const PrivateDatabaseInstance& instance = EnsurePrivateDatabase();
    TestDatabaseRole role(TestDatabaseRole::OwnDatabase);
    // A wait follows each refusal, the fifth included: 4 refusals give 4 waits and a connection on
    // the fifth try, 5 give 5 waits and a failure. With 50, a sixth try would be refused as well,
    // but would still show in the count.
    const struct {
        int refusals;
        bool silent;
        int waits;            // 3-second waits the guard asked for
        const char* failure;  // nullptr: connected
    } cases[] = {
        {0, false, 0, nullptr},
        {2, false, 2, nullptr},
        {4, true, 4, nullptr},
        {5, true, 5, "SilentRunFailure"},
        {50, false, 5, "Unable to connect to the database: The database server is still starting up or restoring"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.refusals << " refusals, silent " << c.silent);
        // A new front for each case starts the connection count at zero.
        StartingUpServer front(c.refusals, instance.host, static_cast<std::uint16_t>(std::stoi(instance.port)));
        AdminRunSettings settings;
        DatabaseConnectionSettings connection = DatabaseConnectionSettings::ForDriver(
            "127.0.0.1," + std::to_string(front.Port()), instance.driver, role.GetName(), role.GetPassword());
        connection.Database = role.GetDatabase();
        settings.connection = connection;
        settings.databaseName = role.GetDatabase();
        settings.silent = c.silent;
        std::ostringstream out;
        std::ostringstream err;
        ConsoleInteraction console(out, err, ConsoleAnswers());
        CVNEAdminApp application(settings, console);
        std::vector<TimeInterval> waits;
        application.SetWait([&waits](TimeInterval interval) { waits.push_back(interval); });

        std::string failure;
        try {
            std::unique_ptr<DatabaseConnection> reached = application.ConnectToDatabase(true, true);
            // Asks through the relay, which proves that the connection works and reached the
            // role's own database.
            EXPECT_EQ(QueryColumn(*reached, "select current_database()").at(0), role.GetDatabase());
        } catch (const SilentRunFailure&) {
            failure = "SilentRunFailure";
        } catch (...) {
            failure = DescribeCurrentException();
        }
        if (c.failure == nullptr) {
            EXPECT_EQ(failure, "");
        } else {
            // A prefix test: rfind from position 0 yields 0 only when the text starts with the
            // expected words, so further detail may follow. An empty failure does not match.
            EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
        }
        ASSERT_EQ(waits.size(), static_cast<std::size_t>(c.waits));
        for (const TimeInterval& wait : waits) EXPECT_EQ(wait, TimeInterval::Seconds(3));
        // Success takes one connection more than the refusals; failure stops at 5, however many
        // refusals remain.
        EXPECT_EQ(front.Connections(), c.failure == nullptr ? c.refusals + 1 : 5);
    }
}

}  // namespace
