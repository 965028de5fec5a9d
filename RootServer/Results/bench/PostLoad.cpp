// vntpostload: drives a report intake the way many agents do, and measures
// it. Each client posts a body on a new connection ("Connection: close"),
// waits for the whole answer, and posts again, until the time is up; the
// tool prints the posts taken per second and the 50th and 99th percentile of
// their latency. For the reference runs of scripts/bench-intake it can PUT
// each body under a name of its own instead (a web server that stores
// bodies), or skip HTTP and do what a post must do with the disk: write a
// file under "_" + its name, flush it, rename it, flush the directory.
//
//   vntpostload http --port P --path /cgi-bin/... [--put] CLIENTS SECONDS BYTES
//   vntpostload durable --dir D CLIENTS SECONDS BYTES
//   --drain D (either mode): a thread deletes the finished files of D all the
//   while, as the filling service would; with --hand-back it hands them back
//   for reuse as the filling service does for the root server ("_~" names,
//   up to the service's bound, deleted beyond it). Names that begin with
//   "FFFF" are left alone: reports left waiting there for the run, as while
//   the filling service is down or behind (scripts/bench-intake writes them).
//
//   vntpostload files --port P [--path PATH] --dir D CLIENTS
//   posts every file of D once, as many agents reporting after a restart
//   would: a post refused as overloaded is sent again after the delay the
//   answer asks for (counted as "retried"), so every report gets in.
//
//   vntpostload burst --port P [--path PATH] [--sources N] POSTS CLIENTS BYTES
//   posts POSTS bodies of BYTES at once from CLIENTS clients, each from one
//   of N loopback addresses (127.4.0.1 and on, the clients in turn; 1 by
//   default), every client taking the next post until all are sent, as
//   many agents reporting at once: a refusal is counted, not sent again
//   ("refused=N"), and the longest answer is printed ("longest_ms=X").
//
// The output is one line: "posts=N seconds=S rate=R p50_ms=X p99_ms=Y failed=F"
// ("retried=N" added in files mode, "refused=N longest_ms=X" in burst mode).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Sharewell/ReportSender/HandedBackReports.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string mode;
    std::uint16_t port = 0;
    std::string path = "/cgi-bin/vivazododuvo/PostResults.exe";
    bool put = false;
    std::string directory;
    std::string drain;
    bool handBack = false;
    int sources = 1;
    long posts = 0;
    int clients = 1;
    double seconds = 5;
    std::size_t bytes = 4096;
};

[[noreturn]] void Usage() {
    std::fprintf(
        stderr,
        "usage: vntpostload http --port P [--path PATH] [--put] [--drain DIR [--hand-back]] CLIENTS SECONDS BYTES\n"
        "       vntpostload durable --dir DIR [--drain DIR] CLIENTS SECONDS BYTES\n"
        "       vntpostload files --port P [--path PATH] --dir DIR CLIENTS\n"
        "       vntpostload burst --port P [--path PATH] [--sources N] POSTS CLIENTS BYTES\n");
    std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
    if (argc < 2) Usage();
    Options options;
    options.mode = argv[1];
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        const auto value = [&] {
            if (i + 1 >= argc) Usage();
            return std::string(argv[++i]);
        };
        if (word == "--port")
            options.port = static_cast<std::uint16_t>(std::stoi(value()));
        else if (word == "--path")
            options.path = value();
        else if (word == "--put")
            options.put = true;
        else if (word == "--dir")
            options.directory = value();
        else if (word == "--drain")
            options.drain = value();
        else if (word == "--hand-back")
            options.handBack = true;
        else if (word == "--sources")
            options.sources = std::max(1, std::stoi(value()));
        else
            rest.push_back(word);
    }
    if (options.mode == "files") {
        if (rest.size() != 1 || options.port == 0 || options.directory.empty()) Usage();
        options.clients = std::max(1, std::stoi(rest[0]));
        return options;
    }
    if (options.mode == "burst") {
        if (rest.size() != 3 || options.port == 0) Usage();
        options.posts = std::stol(rest[0]);
        options.clients = std::max(1, std::stoi(rest[1]));
        options.bytes = static_cast<std::size_t>(std::stoul(rest[2]));
        return options;
    }
    if (rest.size() != 3 || (options.mode != "http" && options.mode != "durable")) Usage();
    if (options.mode == "http" && options.port == 0) Usage();
    if (options.mode == "durable" && options.directory.empty()) Usage();
    options.clients = std::max(1, std::stoi(rest[0]));
    options.seconds = std::stod(rest[1]);
    options.bytes = static_cast<std::size_t>(std::stoul(rest[2]));
    return options;
}

// A body that looks like a report: text lines.
std::string MakeBody(std::size_t bytes) {
    std::string body;
    body.reserve(bytes);
    for (int line = 0; body.size() < bytes; ++line) body += std::to_string(line) + ": some reported value\n";
    body.resize(bytes);
    return body;
}

bool SendAll(int socket, const std::string& data) {
    for (std::size_t sent = 0; sent < data.size();) {
        const ssize_t n = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

enum class PostOutcome { Taken, Refused, Failed };

// One request on a new connection: taken, refused for now (503 or the
// intake's "not taken" status), or failed; a refusal's Retry-After seconds
// go to retryAfter.
// source: the loopback address to post from (host order); 0 for any.
PostOutcome Post(const Options& options, const std::string& target, const std::string& body, int& retryAfter,
                 std::uint32_t source = 0) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return PostOutcome::Failed;
    if (source != 0) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(source);
        if (::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(socket);
            return PostOutcome::Failed;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(options.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    PostOutcome outcome = PostOutcome::Failed;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string head =
            std::string(options.put ? "PUT " : "POST ") + target +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n\r\n";
        if (SendAll(socket, head + body)) {
            std::string answer;
            char buffer[4096];
            for (ssize_t n; (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
                answer.append(buffer, static_cast<std::size_t>(n));
            const bool success = answer.rfind("HTTP/1.1 20", 0) == 0 || answer.rfind("HTTP/1.0 20", 0) == 0;
            const bool notTaken = answer.find("x-vantrel-zazadivi-status: 0") != std::string::npos;
            if (success && !notTaken) {
                outcome = PostOutcome::Taken;
            } else {
                // Only a refusal that asks to come back later counts as one.
                const std::size_t field = answer.find("\r\nRetry-After: ");
                if (field != std::string::npos && (notTaken || answer.rfind("HTTP/1.1 503", 0) == 0)) {
                    outcome = PostOutcome::Refused;
                    retryAfter = std::atoi(answer.c_str() + field + 15);
                }
            }
        }
    }
    ::close(socket);
    return outcome;
}

bool PostOnce(const Options& options, const std::string& target, const std::string& body) {
    int ignored = 0;
    return Post(options, target, body, ignored) == PostOutcome::Taken;
}

// Write, flush, rename, flush the directory: what one stored post needs of
// the disk.
bool WriteDurably(const std::string& directory, const std::string& name, const std::string& body, int folder) {
    const std::string temporary = directory + "/_" + name;
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0) return false;
    bool ok = ::write(file, body.data(), body.size()) == static_cast<ssize_t>(body.size()) && ::fsync(file) == 0;
    ::close(file);
    ok = ok && ::rename(temporary.c_str(), (directory + "/" + name).c_str()) == 0;
    return ok && ::fsync(folder) == 0;
}

// The filling service's bound on the handed-back files of the directory.
constexpr std::size_t kHandedBackBound = 4096;

// A report left waiting for the run: 16 hexadecimal digits as the root
// server's names, far above any number a run reaches.
bool IsWaitingReportName(const std::string& name) { return name.rfind("FFFF", 0) == 0; }

class Drain {
public:
    Drain(std::string directory, bool handBack) : directory_(std::move(directory)), handBack_(handBack) {
        if (directory_.empty()) return;
        thread_ = std::thread([this] {
            while (!stop_) {
                // Handing back as the filling service does: while fewer than
                // its bound lie there, deleted beyond it.
                std::error_code ignored;
                std::vector<std::string> stored;
                std::size_t handedBack = 0;
                for (const auto& entry : std::filesystem::directory_iterator(directory_, ignored)) {
                    const std::string name = entry.path().filename().string();
                    if (IsHandedBackReportName(name)) ++handedBack;
                    if (!name.empty() && name[0] != '_' && !IsWaitingReportName(name) && entry.is_regular_file(ignored))
                        stored.push_back(name);
                }
                for (const std::string& name : stored) {
                    const std::string path = directory_ + "/" + name;
                    const std::string back = directory_ + "/" + HandedBackReportName(name);
                    if (handBack_ && handedBack < kHandedBackBound &&
                        ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, back.c_str(), RENAME_NOREPLACE) == 0) {
                        ++handedBack;
                        continue;
                    }
                    ::unlink(path.c_str());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~Drain() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::string directory_;
    bool handBack_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

void PrintFigures(std::vector<std::vector<double>>& latencies, double seconds, long failed, const char* more) {
    std::vector<double> all;
    for (const auto& mine : latencies) all.insert(all.end(), mine.begin(), mine.end());
    std::sort(all.begin(), all.end());
    const auto percentile = [&](double p) {
        if (all.empty()) return 0.0;
        return all[std::min(all.size() - 1, static_cast<std::size_t>(p * static_cast<double>(all.size())))];
    };
    std::printf("posts=%zu seconds=%.2f rate=%.0f p50_ms=%.3f p99_ms=%.3f failed=%ld%s\n", all.size(), seconds,
                static_cast<double>(all.size()) / seconds, percentile(0.50), percentile(0.99), failed, more);
}

// Every file of the folder posted once by CLIENTS clients taking the next
// file in turn; a refused post waits as asked (at most a second here) and is
// sent again.
int PostFiles(const Options& options) {
    std::vector<std::string> bodies;
    for (const auto& entry : std::filesystem::directory_iterator(options.directory)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        bodies.push_back(text.str());
    }
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(options.clients));
    std::atomic<std::size_t> next{0};
    std::atomic<long> failed{0};
    std::atomic<long> retried{0};
    const Clock::time_point begin = Clock::now();
    std::vector<std::thread> clients;
    for (int client = 0; client < options.clients; ++client) {
        clients.emplace_back([&, client] {
            std::vector<double>& mine = latencies[static_cast<std::size_t>(client)];
            for (std::size_t i; (i = next++) < bodies.size();) {
                const Clock::time_point start = Clock::now();
                for (int attempt = 0;; ++attempt) {
                    int retryAfter = 1;
                    const PostOutcome outcome = Post(options, options.path, bodies[i], retryAfter);
                    if (outcome == PostOutcome::Taken) {
                        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                        break;
                    }
                    if ((outcome == PostOutcome::Failed && attempt >= 3) || attempt >= 1000) {
                        ++failed;
                        break;
                    }
                    ++retried;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100 * std::clamp(retryAfter, 1, 10)));
                }
            }
        });
    }
    for (std::thread& client : clients) client.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    const std::string more = " retried=" + std::to_string(retried.load());
    PrintFigures(latencies, seconds, failed.load(), more.c_str());
    return failed.load() == 0 ? 0 : 1;
}

// POSTS posts by CLIENTS clients at once, each from its loopback address,
// every refusal counted and not sent again.
int PostBurst(const Options& options) {
    constexpr std::uint32_t kFirstSource = 0x7F040001;  // 127.4.0.1
    const std::string body = MakeBody(options.bytes);
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(options.clients));
    std::atomic<long> next{0};
    std::atomic<long> failed{0};
    std::atomic<long> refused{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> clients;
    for (int client = 0; client < options.clients; ++client) {
        clients.emplace_back([&, client] {
            std::vector<double>& mine = latencies[static_cast<std::size_t>(client)];
            const std::uint32_t source = kFirstSource + static_cast<std::uint32_t>(client % options.sources);
            while (!go) std::this_thread::yield();
            while (next++ < options.posts) {
                const Clock::time_point start = Clock::now();
                int retryAfter = 0;
                const PostOutcome outcome = Post(options, options.path, body, retryAfter, source);
                const double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                if (outcome == PostOutcome::Taken)
                    mine.push_back(milliseconds);
                else
                    ++(outcome == PostOutcome::Refused ? refused : failed);
            }
        });
    }
    const Clock::time_point begin = Clock::now();
    go = true;
    for (std::thread& client : clients) client.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    double longest = 0;
    for (const auto& mine : latencies)
        for (const double each : mine) longest = std::max(longest, each);
    char more[80];
    std::snprintf(more, sizeof more, " refused=%ld longest_ms=%.1f", refused.load(), longest);
    PrintFigures(latencies, seconds, failed.load(), more);
    return 0;
}

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    if (options.mode == "files") return PostFiles(options);
    if (options.mode == "burst") return PostBurst(options);
    const std::string body = MakeBody(options.bytes);
    const Drain drain(options.drain, options.handBack);
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(options.clients));
    std::atomic<long> failed{0};
    std::atomic<bool> go{false};
    const auto duration = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    Clock::time_point end;

    std::vector<std::thread> clients;
    for (int client = 0; client < options.clients; ++client) {
        clients.emplace_back([&, client] {
            std::vector<double>& mine = latencies[static_cast<std::size_t>(client)];
            const int folder =
                options.mode == "durable" ? ::open(options.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            while (!go) std::this_thread::yield();
            for (long sequence = 0; Clock::now() < end; ++sequence) {
                const std::string name = std::to_string(client) + "-" + std::to_string(sequence);
                const Clock::time_point start = Clock::now();
                const bool ok = options.mode == "durable"
                                    ? WriteDurably(options.directory, name, body, folder)
                                    : PostOnce(options, options.put ? options.path + "/" + name : options.path, body);
                if (!ok) {
                    ++failed;
                    continue;
                }
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            if (folder >= 0) ::close(folder);
        });
    }
    const Clock::time_point begin = Clock::now();
    end = begin + duration;
    go = true;
    for (std::thread& client : clients) client.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();

    PrintFigures(latencies, seconds, failed.load(), "");
    return 0;
}
