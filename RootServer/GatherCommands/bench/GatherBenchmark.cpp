// Site gathering in the running VNTRootServer, each figure beside a
// reference measured on the same machine in the same run:
//
//   GatherAndCommit          a new version of a 1,000-file site (2 KB each,
//                            a full site) gathered from an upstream served by
//                            the program's own HTTP server, verified and
//                            committed: from the subscription to the commit
//   CurlAndHash              reference: curl fetching the same full site over
//                            loopback, and sha1sum over the 1,000 files
//   AgentUpToDate            agents' gather requests holding the committed
//                            version (head only), by wrk, while gathers of
//                            the 1,000-file site run one after another
//   AgentChanged             the same from agents holding an older version
//                            (the signed listing in the body)
//   NginxListing             reference: nginx, one worker per processor the
//                            benchmark may run on (as the root server uses
//                            them all), serving the same listing file, under
//                            the same gathers
//
// Each reference prints the ratio of its figure to ours (the gather's time
// over the reference's, agents' requests per second over nginx's).
//
// wrk runs 2 threads and 8 connections for 5 seconds. With
// VNT_BENCH_LOAD_CPUS set (a taskset list such as 4-5), wrk, curl and sha1sum
// run on those processors; run the benchmark itself under taskset to pin the
// servers it starts.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "RootServer/Testing/GatherTestSupport.h"

extern char** environ;

namespace {

using namespace gather_test;

constexpr int kFiles = 1000;

// Our figures, for the references' ratios: the gather's mean time and the
// agents' request rates.
double gatherSeconds = 0;
double upToDateRate = 0;
double changedRate = 0;
constexpr std::size_t kFileSize = 2000;

std::string Output(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

// The prefix that runs a client on the load's processors, if any are given.
std::string OnLoad() {
    const char* cpus = std::getenv("VNT_BENCH_LOAD_CPUS");
    if (cpus == nullptr || *cpus == '\0') return {};
    for (const char* c = cpus; *c != '\0'; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c)) && *c != ',' && *c != '-') return {};
    return std::string("taskset -c ") + cpus + " ";
}

// The requests per second wrk reports; 0 when it did not run.
double WrkRate(const std::string& url, const std::vector<std::string>& headers) {
    std::string command = OnLoad() + "wrk -t2 -c8 -d5s";
    for (const std::string& header : headers) command += " -H '" + header + "'";
    const std::string output = Output(command + " '" + url + "' 2>&1");
    std::smatch found;
    if (!std::regex_search(output, found, std::regex("Requests/sec:\\s+([0-9.]+)"))) {
        std::fprintf(stderr, "wrk: %s\n", output.c_str());
        return 0;
    }
    if (output.find("Non-2xx") != std::string::npos) std::fprintf(stderr, "wrk: %s\n", output.c_str());
    return std::stod(found[1]);
}

// The processors this process may run on (those taskset gave it).
int ProcessorsGiven() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

// nginx with one worker per processor given, serving a folder on a port of
// its own.
class Nginx {
public:
    // Serves a copy of the file under its name from a folder its worker can
    // read (it does not run as this user).
    Nginx(const std::string& file, const std::string& name)
        : work_("gather-bench-nginx"), port_(test_support::UnusedPort()) {
        const std::string folder = work_.Path("root");
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(file, folder + "/" + name);
        for (const std::string& path : {work_.Path(), folder})
            std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                   std::filesystem::perms::group_exec |
                                                   std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);
        std::filesystem::permissions(folder + "/" + name, std::filesystem::perms::others_read,
                                     std::filesystem::perm_options::add);
        const std::string conf = work_.Write(
            "nginx.conf", "worker_processes " + std::to_string(ProcessorsGiven()) + ";\npid " +
                              work_.Path("nginx.pid") + ";\nerror_log " + work_.Path("error.log") +
                              ";\nevents { worker_connections 4096; }\nhttp {\n  access_log off;\n  sendfile on;\n"
                              "  keepalive_requests 1000000;\n  default_type text/plain;\n  client_body_temp_path " +
                              work_.Path() + ";\n  proxy_temp_path " + work_.Path() + ";\n  fastcgi_temp_path " +
                              work_.Path() + ";\n  uwsgi_temp_path " + work_.Path() + ";\n  scgi_temp_path " +
                              work_.Path() + ";\n  server { listen 127.0.0.1:" + std::to_string(port_) + "; root " +
                              folder + "; }\n}\n");
        std::vector<std::string> arguments{"nginx", "-c", conf, "-g", "daemon off;"};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid_, "nginx", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
        for (int i = 0; i < 300 && pid_ > 0; ++i) {
            if (!Output("curl -s -o /dev/null -w '%{http_code}' http://127.0.0.1:" + std::to_string(port_) + "/")
                     .empty())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ~Nginx() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    test_support::TemporaryFolder work_;
    std::uint32_t port_;
    pid_t pid_ = -1;
};

// One upstream, one publisher of the 1,000-file site and one root server
// holding its version 1, committed, for the whole run.
class Bench {
public:
    Bench()
        : folder_("gather-bench"),
          upstream_(folder_.Path("upstream")),
          publisher_(upstream_, "bench"),
          server_(publisher_) {
        publisher_.Publish(1, MakeSiteFiles(1, kFiles, kFileSize));
        GatherAndCommit(1);
    }

    static Bench& The() {
        static Bench bench;
        return bench;
    }

    // Subscribes the newest version, waits for its gather and commits it;
    // false when the gather did not give that version.
    bool GatherAndCommit(std::uint32_t version) {
        if (!Gather(version)) return false;
        server_.Commit(publisher_.GatherURL());
        return server_.Status(publisher_.GatherURL()) == "4," + std::to_string(version);
    }
    bool Gather(std::uint32_t version) {
        server_.Subscribe(publisher_);
        return server_.SettledStatus(publisher_.GatherURL()) == "3," + std::to_string(version);
    }
    std::uint32_t Publish() {
        ++latest_;
        publisher_.Publish(latest_, MakeSiteFiles(latest_, kFiles, kFileSize));
        return latest_;
    }
    std::uint32_t Committed() const { return committed_; }
    void SetCommitted(std::uint32_t version) { committed_ = version; }

    SitePublisher& Publisher() { return publisher_; }
    GatherServer& Server() { return server_; }

    // Gathers new versions one after another without committing them, so
    // that the committed version agents hold stays the same.
    class BackgroundGathers {
    public:
        explicit BackgroundGathers(Bench& bench)
            : thread_([this, &bench] {
                  while (!stop_) {
                      const std::uint32_t version = bench.Publish();
                      ++gathers_;
                      bench.Gather(version);
                  }
              }) {}
        ~BackgroundGathers() {
            stop_ = true;
            thread_.join();
        }
        // Gathers started so far.
        int Gathers() const { return gathers_; }

    private:
        std::atomic<bool> stop_{false};
        std::atomic<int> gathers_{0};
        std::thread thread_;
    };

private:
    test_support::TemporaryFolder folder_;
    Upstream upstream_;
    SitePublisher publisher_;
    GatherServer server_;
    std::uint32_t latest_ = 1;
    std::uint32_t committed_ = 1;
};

void GatherAndCommit(benchmark::State& state) {
    Bench& bench = Bench::The();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const std::uint32_t version = bench.Publish();
        const auto start = std::chrono::steady_clock::now();
        if (!bench.GatherAndCommit(version)) {
            state.SkipWithError("the gather failed");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        ++runs;
        bench.SetCommitted(version);
    }
    if (runs > 0) gatherSeconds = total / runs;
}
BENCHMARK(GatherAndCommit)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void CurlAndHash(benchmark::State& state) {
    Bench& bench = Bench::The();
    const std::uint32_t version = bench.Committed();
    const std::string folder = bench.Publisher().VersionFolder(version);
    const test_support::TemporaryFolder target("gather-bench-curl");
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::string code = Output(OnLoad() + "curl -s -o '" + target.Path("fullsite") + "' -w '%{http_code}' '" +
                                        bench.Publisher().VersionURL(version) + "__fullsite'");
        const std::string sums = Output("cd '" + folder + "' && " + OnLoad() + "sha1sum file*.fxf | wc -l");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        ++runs;
        if (code != "200" || std::stoi(sums) != kFiles) {
            state.SkipWithError("curl or sha1sum failed");
            return;
        }
    }
    // How many times the reference's time the gather and commit took.
    if (runs > 0 && gatherSeconds > 0) state.counters["gather_x_anchor"] = gatherSeconds / (total / runs);
}
BENCHMARK(CurlAndHash)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

std::vector<std::string> AgentHeaders(std::uint32_t holding) {
    std::vector<std::string> headers{"User-Agent: Vantrel Agent 9.5", "x-vantrel-directory: signed"};
    if (holding != 0) {
        headers.push_back("x-vantrel-client-site-version: " + std::to_string(holding));
        headers.push_back("x-vantrel-client-valid: true");
    }
    return headers;
}

double Rate(benchmark::State& state, const std::string& url, const std::vector<std::string>& headers) {
    Bench& bench = Bench::The();
    double rate = 0;
    int gathers = 0;
    for (auto _ : state) {
        const Bench::BackgroundGathers background(bench);
        rate = WrkRate(url, headers);
        gathers = background.Gathers();
    }
    state.counters["requests/s"] = rate;
    state.counters["gathers_started"] = gathers;
    if (rate == 0) state.SkipWithError("wrk gave no figure");
    return rate;
}

std::string AgentURL() {
    Bench& bench = Bench::The();
    return "http://127.0.0.1:" + std::to_string(bench.Server().Port()) +
           "/cgi-bin/vivazododuvo/VNTGatherMirror.exe?url=" + Escaped(bench.Publisher().GatherURL());
}

void AgentUpToDate(benchmark::State& state) {
    upToDateRate = Rate(state, AgentURL(), AgentHeaders(Bench::The().Committed()));
}
BENCHMARK(AgentUpToDate)->Iterations(1)->Unit(benchmark::kMillisecond);

void AgentChanged(benchmark::State& state) {
    changedRate = Rate(state, AgentURL(), AgentHeaders(Bench::The().Committed() - 1));
}
BENCHMARK(AgentChanged)->Iterations(1)->Unit(benchmark::kMillisecond);

void NginxListing(benchmark::State& state) {
    Bench& bench = Bench::The();
    const Nginx nginx(bench.Publisher().VersionFolder(bench.Committed()) + "/__sdirlistc", "__sdirlistc");
    const double rate = Rate(state, nginx.URL("/__sdirlistc"), {});
    if (rate > 0) {
        state.counters["up_to_date/nginx"] = upToDateRate / rate;
        state.counters["changed/nginx"] = changedRate / rate;
    }
}
BENCHMARK(NginxListing)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
