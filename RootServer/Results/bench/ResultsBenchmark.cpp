// Reports per second into the buffer directory, posted over loopback by
// several clients at once, against the rate at which the same machine can
// write, flush and rename files of the same size in the same way (the
// physical limit). A drain thread empties the directory in both, as the
// filling service does.
//
//   PostReport/<size>/threads:N      HTTP POST to the PostResults plug-in
//   CreateAndRename/<size>/threads:N open "_name", write, fsync, rename, fsync dir
//   CreateAndRenameNoSync/<size>/... the same without the two flushes
//   HandlerOnly/<size>/threads:N      the PostResults handler called directly (no HTTP)
//   EchoPost/<size>/threads:N         the same post to a plug-in that stores nothing
//   PerPostSettingReads               the registry reads each post makes
//   FirstPostsAfterStart/<waiting>    the longest of 16 first posts after a start, beside one walk

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RootServer/PlugIn/RootServerPlugInPaths.h"
#include "RootServer/Results/PostResultsPlugIn.h"
#include "Sharewell/HTTP/Server/ServerTestClasses.h"
#include "Sharewell/ReportSender/ReportSender.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// Deletes every finished file of a directory until stopped.
class Drain {
public:
    explicit Drain(std::string directory) : directory_(std::move(directory)) {
        thread_ = std::thread([this] {
            while (!stop_) {
                std::error_code ignored;
                for (const auto& entry : std::filesystem::directory_iterator(directory_, ignored)) {
                    const std::string name = entry.path().filename().string();
                    if (!name.empty() && name[0] != '_') std::filesystem::remove(entry.path(), ignored);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~Drain() {
        stop_ = true;
        thread_.join();
    }

private:
    std::string directory_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// One installation root for the whole run, below $TMPDIR (or /tmp), removed
// when the program ends.
std::string Root() {
    static const test_support::TemporaryFolder root = [] {
        test_support::TemporaryFolder folder("vnt_results_bench");
        setenv("VNT_INSTALL_ROOT", folder.Path().c_str(), 1);
        return folder;
    }();
    return root.Path();
}

// The PostResults server, built once.
class Server {
public:
    static Server& Instance() {
        static Server server;
        return server;
    }
    std::uint32_t Port() const { return port_; }
    const std::string& Directory() const { return directory_; }
    ResultsBuffer& Buffer() { return buffer_; }
    CriticalSection& Lock() { return plugIn_.GetCriticalSection(); }

private:
    Server()
        : directory_(Prepare()),
          buffer_(settings_, counter_),
          plugIn_(buffer_, settings_, kPostResultsPlugInPath),
          server_(status_) {
        plugIn_.Start();
        HTTPProtocol& protocol = server_.Protocol();
        protocol.SetPort(0);
        protocol.SetHostName("127.0.0.1");
        protocol.GetSettings().serverRootPath = directory_;
        server_.Initialize();
        port_ = protocol.GetPort();
        thread_ = std::make_unique<http_test::ServerThread>(server_, status_);
    }
    static std::string Prepare() {
        const std::string directory = Root() + "/buffer";
        WriteConfigurationString(1, "Veroridira Dezovu", "ReportIngest", "BufferDir", ConstData(directory));
        WriteConfigurationNumber(1, "Veroridira Dezovu", "PostResults", "BufferDirectoryMaxSize", 0xFFFFFFFFu);
        WriteConfigurationNumber(1, "Veroridira Dezovu", "PostResults", "BufferDirectoryMaxCount", 0xFFFFFFFFu);
        return directory;
    }

    std::string directory_;
    test_support::RecordingStatusUpdater status_;
    PostResultsSettings settings_;
    BufferDirCounter counter_;
    ResultsBuffer buffer_;
    PostResultsPlugIn plugIn_;
    http_test::TestServer server_;
    std::uint32_t port_ = 0;
    std::unique_ptr<http_test::ServerThread> thread_;
};

std::mutex drainLock;
std::unique_ptr<Drain> drain;

void StartDrain(benchmark::State& state, const std::string& directory) {
    if (state.thread_index() != 0) return;
    std::lock_guard<std::mutex> hold(drainLock);
    std::filesystem::create_directories(directory);
    drain = std::make_unique<Drain>(directory);
}

void StopDrain(benchmark::State& state) {
    if (state.thread_index() != 0) return;
    std::lock_guard<std::mutex> hold(drainLock);
    drain.reset();
}

void PostReport(benchmark::State& state) {
    Server& server = Server::Instance();
    StartDrain(state, server.Directory());
    const std::string body(static_cast<std::size_t>(state.range(0)), 'r');
    const std::string request =
        "POST /cgi-bin/vivazododuvo/PostResults.exe HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    std::int64_t failures = 0;
    for (auto _ : state) {
        http_test::TestClient client(server.Port());
        client.Send(request);
        const auto response = client.ReceiveResponse();
        if (response.Header("x-vantrel-zazadivi-status") != "1") ++failures;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["failures"] = static_cast<double>(failures);
    StopDrain(state);
}

template <bool kSync>
void CreateAndRename(benchmark::State& state) {
    const std::string directory = Root() + "/physical";
    StartDrain(state, directory);
    const std::string body(static_cast<std::size_t>(state.range(0)), 'r');
    static std::atomic<std::uint64_t> next{0};
    for (auto _ : state) {
        const std::string name = std::to_string(++next);
        const std::string temporary = directory + "/_" + name;
        const int file = ::open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        for (std::size_t written = 0; written < body.size();) {
            const ssize_t count = ::write(file, body.data() + written, body.size() - written);
            if (count <= 0) break;
            written += static_cast<std::size_t>(count);
        }
        if (kSync) ::fsync(file);
        ::close(file);
        ::rename(temporary.c_str(), (directory + "/" + name).c_str());
        if (kSync) {
            const int folder = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::fsync(folder);
            ::close(folder);
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
    StopDrain(state);
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(1024)->Arg(100 * 1024)->Threads(1)->Threads(8)->Threads(32)->UseRealTime()->MinTime(2.0);
}

BENCHMARK(PostReport)->Apply(Sizes);
BENCHMARK(CreateAndRename<true>)->Name("CreateAndRename")->Apply(Sizes);
BENCHMARK(CreateAndRename<false>)->Name("CreateAndRenameNoSync")->Apply(Sizes);

}  // namespace

namespace {
// The settings a post reads on its way: the carbon-copy path and the two
// buffer-directory limits.
void PerPostSettingReads(benchmark::State& state) {
    Server::Instance();
    PostResultsSettings settings;
    for (auto _ : state) {
        benchmark::DoNotOptimize(settings.ReadCarbonCopyPath());
        benchmark::DoNotOptimize(PostResultsSettings::ReadBufferDirectoryMaxSize());
        benchmark::DoNotOptimize(PostResultsSettings::ReadBufferDirectoryMaxCount());
    }
}
BENCHMARK(PerPostSettingReads)->Threads(1)->Threads(8)->UseRealTime();
}  // namespace

namespace {
// A request body in memory; the reply is dropped.
class BodyClient : public ClientWriter {
public:
    explicit BodyClient(const std::string& body) : body_(body) {}
    bool Write(const void*, std::size_t) override { return true; }
    bool Read(void* buffer, std::size_t length, std::size_t& bytesRead) override {
        bytesRead = std::min(length, body_.size() - offset_);
        std::memcpy(buffer, body_.data() + offset_, bytesRead);
        offset_ += bytesRead;
        return true;
    }

private:
    const std::string& body_;
    std::size_t offset_ = 0;
};

// The handler alone, without HTTP: what the file path costs.
void HandlerOnly(benchmark::State& state) {
    Server& server = Server::Instance();
    StartDrain(state, server.Directory());
    const std::string body(static_cast<std::size_t>(state.range(0)), 'r');
    for (auto _ : state) {
        BodyClient client(body);
        server.Buffer().HandlePostResults(client, server.Lock(), "POST", static_cast<std::uint32_t>(body.size()), {});
    }
    state.SetItemsProcessed(state.iterations());
    StopDrain(state);
}
BENCHMARK(HandlerOnly)->Apply(Sizes);
}  // namespace

namespace {
// The same post to a plug-in that stores nothing (it reads the body and
// answers with its size): what the HTTP stack costs by itself.
void EchoPost(benchmark::State& state) {
    static http_test::EchoPlugIn echo;
    Server& server = Server::Instance();
    const std::string body(static_cast<std::size_t>(state.range(0)), 'r');
    const std::string request =
        "POST /cgi-bin/test/echo.exe/size HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    for (auto _ : state) {
        http_test::TestClient client(server.Port());
        client.Send(request);
        benchmark::DoNotOptimize(client.ReceiveResponse());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EchoPost)->Apply(Sizes);
}  // namespace

namespace {
// The first posts after a start, sixteen clients at once, while many reports
// wait in the buffer directory (a restart of a server whose filling service
// was down): the start (the plug-in's, before the listener takes posts),
// then the longest any of the first posts took, beside the reference, one
// walk of the directory (a size per file, as the counter's): what a first
// post waits for when the walk is left to it, under the counter's lock.
//   FirstPostsAfterStart/<reports waiting>
void FirstPostsAfterStart(benchmark::State& state) {
    const auto waiting = static_cast<std::uint64_t>(state.range(0));
    const std::string directory = Root() + "/waiting-" + std::to_string(waiting);
    std::filesystem::create_directories(directory);
    const std::string report(2048, 'r');
    for (std::uint64_t number = 1; number <= waiting; ++number) {
        char name[17];
        std::snprintf(name, sizeof name, "%016llX", static_cast<unsigned long long>(number));
        const std::string path = directory + "/" + name;
        if (std::filesystem::exists(path)) continue;
        std::ofstream(path) << report;
        // Each names its sender, as a stored post does (forty addresses),
        // which the start's walk reads.
        WriteReportSender(FileLocation(path), FormatReportSender(0x0A000000 + static_cast<std::uint32_t>(number % 40)));
    }
    // On the disk, the files just written out first, so that the posts'
    // flushes do not wait for them.
    if (const int folder = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        ::syncfs(folder);
        ::close(folder);
    }
    WriteConfigurationNumber(1, "Veroridira Dezovu", "PostResults", "BufferDirectoryMaxSize", 0xFFFFFFFFu);
    WriteConfigurationNumber(1, "Veroridira Dezovu", "PostResults", "BufferDirectoryMaxCount", 0xFFFFFFFFu);
    constexpr int kClients = 16;
    const std::string body(2048, 'p');
    double longestSeconds = 0;
    double startSeconds = 0;
    for (auto _ : state) {
        // A fresh server's objects over the directory; the other benchmarks'
        // server keeps its own.
        WriteConfigurationString(1, "Veroridira Dezovu", "ReportIngest", "BufferDir", ConstData(directory));
        PostResultsSettings settings;
        WriteConfigurationString(1, "Veroridira Dezovu", "ReportIngest", "BufferDir", ConstData(Root() + "/buffer"));
        BufferDirCounter counter;
        ResultsBuffer buffer(settings, counter);
        CriticalSection lock;
        const auto started = std::chrono::steady_clock::now();
        buffer.InitializeFileNumber(lock);
        startSeconds =
            std::max(startSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<double> took(kClients);
        std::vector<std::thread> clients;
        for (int client = 0; client < kClients; ++client)
            clients.emplace_back([&, client] {
                ++ready;
                while (!go) std::this_thread::yield();
                const auto begin = std::chrono::steady_clock::now();
                BodyClient post(body);
                buffer.HandlePostResults(post, lock, "POST", static_cast<std::uint32_t>(body.size()), {});
                took[static_cast<std::size_t>(client)] =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            });
        while (ready < kClients) std::this_thread::yield();
        go = true;
        for (std::thread& client : clients) client.join();
        const double longest = *std::max_element(took.begin(), took.end());
        longestSeconds = std::max(longestSeconds, longest);
        state.SetIterationTime(longest);
        // The posts' own files go again, so each round finds the same folder.
        for (std::uint64_t number = waiting + 1; number <= waiting + kClients; ++number) {
            char name[17];
            std::snprintf(name, sizeof name, "%016llX", static_cast<unsigned long long>(number));
            std::filesystem::remove(directory + "/" + name);
        }
    }
    BufferDirCounter walked;
    const auto walkStarted = std::chrono::steady_clock::now();
    walked.Recount(FileLocation(directory));
    const double walkSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - walkStarted).count();
    state.counters["longest_first_post_ms"] = longestSeconds * 1000;
    state.counters["start_ms"] = startSeconds * 1000;
    state.counters["walk_ms"] = walkSeconds * 1000;
}
BENCHMARK(FirstPostsAfterStart)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
}  // namespace
