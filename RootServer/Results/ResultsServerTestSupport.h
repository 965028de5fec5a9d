#pragma once
// Runs ResultsTestServer as a child process for a test: its own installation
// root (so its own registry and buffer directory), its port read from its
// first line, stopped by closing its standard input or killed outright.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace results_test {

class ResultsServerProcess {
public:
    // Starts the server with VNT_INSTALL_ROOT set to the root; waits up to
    // 20 seconds for its port. With a port given, the program does not print
    // one: the wait is for that port to take connections.
    ResultsServerProcess(const std::string& program, const std::string& installRoot,
                         const std::vector<std::string>& arguments = {}, std::uint32_t knownPort = 0) {
        int toChild[2];
        int fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        std::vector<std::string> words = {program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = {"VNT_INSTALL_ROOT=" + installRoot};
        for (char** entry = environ; *entry; ++entry)
            if (std::string(*entry).rfind("VNT_INSTALL_ROOT=", 0) != 0) environment.emplace_back(*entry);
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        input_ = toChild[1];
        output_ = fromChild[0];
        if (spawned != 0) throw std::runtime_error("spawn failed");
        port_ = knownPort ? WaitForPort(knownPort) : ReadPort();
    }
    ResultsServerProcess(const ResultsServerProcess&) = delete;
    ResultsServerProcess& operator=(const ResultsServerProcess&) = delete;
    ~ResultsServerProcess() { Stop(); }

    std::uint32_t Port() const { return port_; }

    // Closes its input, interrupts it after 2 seconds (as Ctrl-C does) and
    // kills it after 30.
    void Stop() {
        if (pid_ <= 0) return;
        if (input_ >= 0) ::close(input_);
        input_ = -1;
        const auto start = std::chrono::steady_clock::now();
        bool interrupted = false;
        while (std::chrono::steady_clock::now() < start + std::chrono::seconds(30)) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                Forget();
                return;
            }
            if (!interrupted && std::chrono::steady_clock::now() > start + std::chrono::seconds(2)) {
                ::kill(pid_, SIGINT);
                interrupted = true;
            }
            ::usleep(20000);
        }
        Kill();
    }
    // Ends it at once, as a crash would.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        Forget();
    }

private:
    std::uint32_t ReadPort() {
        std::string line;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd ready{output_, POLLIN, 0};
            if (::poll(&ready, 1, 200) <= 0) continue;
            char buffer[64];
            const ssize_t count = ::read(output_, buffer, sizeof buffer);
            if (count <= 0) break;
            line.append(buffer, static_cast<std::size_t>(count));
        }
        if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("the server did not start: " + line);
        return static_cast<std::uint32_t>(std::stoul(line.substr(5)));
    }
    // Waits up to 20 seconds until the port takes a connection.
    std::uint32_t WaitForPort(std::uint32_t port) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool connected = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(socket);
            if (connected) return port;
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                Forget();
                break;
            }
            ::usleep(50000);
        }
        throw std::runtime_error("the server did not listen on port " + std::to_string(port));
    }
    void Forget() {
        pid_ = -1;
        if (input_ >= 0) ::close(input_);
        if (output_ >= 0) ::close(output_);
        input_ = output_ = -1;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::uint32_t port_ = 0;
};

}  // namespace results_test
