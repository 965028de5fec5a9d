// One small GET (the cost of a request: thread, socket, connect, head) and
// one 4 MiB GET to a file, against the program's own HTTP server on
// loopback.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/GetPost/GetPost.h"

namespace {

class LoopbackSite {
public:
    LoopbackSite() {
        folder_.Write("www/small.txt", "hello");
        folder_.Write("www/large.bin", std::string(4u << 20, 'x'));
        server_ = std::make_unique<HTTPServer>(status_);
        HTTPProtocol& protocol = server_->GetProtocol();
        protocol.SetPort(0);
        protocol.SetHostName("127.0.0.1");
        protocol.GetSettings().serverRootPath = folder_.Path("www");
        server_->Initialize();
        thread_ = std::make_unique<http_test::ServerThread>(*server_, status_);
        base_ = "http://127.0.0.1:" + std::to_string(protocol.GetPort());
    }
    std::string URL(const std::string& path) const { return base_ + path; }
    std::string Output() const { return folder_.Path("out.bin"); }

private:
    test_support::TemporaryFolder folder_;
    test_support::RecordingStatusUpdater status_;
    std::unique_ptr<HTTPServer> server_;
    std::unique_ptr<http_test::ServerThread> thread_;
    std::string base_;
};

void GetRepeatedly(benchmark::State& state, const char* path, std::int64_t bytes) {
    LoopbackSite site;
    GetPostConnectionSettings settings;
    GetStopAdapter stop;
    const std::string url = site.URL(path);
    const std::string output = site.Output();
    for (auto _ : state) {
        int status = 0;
        const int code = HTTPGet(url.c_str(), settings, output.c_str(), nullptr, &status, 20, {}, {}, stop);
        if (code != 0 || status != 200) {
            state.SkipWithError("request failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_GetPostSmallGet(benchmark::State& state) { GetRepeatedly(state, "/small.txt", 5); }
BENCHMARK(BM_GetPostSmallGet)->UseRealTime();

void BM_GetPostLargeGet(benchmark::State& state) { GetRepeatedly(state, "/large.bin", 4 << 20); }
BENCHMARK(BM_GetPostLargeGet)->UseRealTime();

}  // namespace
