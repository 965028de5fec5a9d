// A flood of fast posts from one address and from five fills the running
// root server's buffer directory while the filling service is stopped, and
// an agent at another address posts beside it: the flooding addresses are
// held to their fair shares of the directory's places once it is contended,
// so every post of the agent is taken; after a restart of the root server
// with the directory as the flood left it, the shares come back from the
// files' sender attributes (the flooders are still refused, the agent is
// not); and once the filling service has taken the files, a flooder posts
// again.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ReportIngest/Service/FillServiceTestSupport.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "RootServer/Testing/RunningRootServer.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace {

using fill_service_test::WaitUntil;

const std::string kShareRoadFillingService = VNT_REPORTINGEST_PATH;
const char* const kShareRoadPostResultsKey = "Software\\Vantrel\\Veroridira Dezovu\\PostResults";
const char* const kShareRoadAgent = "127.0.0.2";
// The directory's places: "." and ".." and 298 files.
constexpr std::uint32_t kShareRoadMaxCount = 300;
// A share is at most a quarter of the places.
constexpr std::uint64_t kShareRoadMostShare = kShareRoadMaxCount / 4;

// Posts the body from the source address: whether it was taken.
bool ShareRoadPost(std::uint32_t port, const std::string& body, const std::string& source) {
    http_test::TestClient client(port, std::chrono::seconds(60), source.c_str());
    client.Send("POST /cgi-bin/vivazododuvo/PostResults.exe HTTP/1.1\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    const http_test::ParsedResponse answer = client.ReceiveResponse();
    return answer.Header("x-vantrel-zazadivi-status") == "1";
}

// Flooders posting as fast as they can, a refused post sent again at once
// (an attacker does not wait for the retry time), several connections of
// each address at a time, until the flood is stopped.
class PostFlood {
public:
    PostFlood(std::uint32_t port, const std::vector<std::string>& addresses, int connectionsEach) {
        for (const std::string& address : addresses) {
            taken_[address] = 0;
            refused_[address] = 0;
            for (int connection = 0; connection < connectionsEach; ++connection)
                threads_.emplace_back([this, port, address] {
                    for (int post = 0; !stop_; ++post) {
                        bool taken = false;
                        try {
                            taken = ShareRoadPost(port, "flood report " + std::to_string(post), address);
                        } catch (const std::exception&) {
                            continue;  // a connection the busy server did not take in time
                        }
                        const std::lock_guard<std::mutex> hold(lock_);
                        ++(taken ? taken_ : refused_)[address];
                    }
                });
        }
    }
    ~PostFlood() { Stop(); }
    PostFlood(const PostFlood&) = delete;
    PostFlood& operator=(const PostFlood&) = delete;

    void Stop() {
        stop_ = true;
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
    }
    // Every flooding address has been refused at least once: it is at its bound.
    bool EveryAddressRefused() {
        const std::lock_guard<std::mutex> hold(lock_);
        return std::all_of(refused_.begin(), refused_.end(), [](const auto& entry) { return entry.second > 0; });
    }
    std::map<std::string, int> Taken() {
        const std::lock_guard<std::mutex> hold(lock_);
        return taken_;
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::map<std::string, int> taken_;
    std::map<std::string, int> refused_;
    std::vector<std::thread> threads_;
};

struct ShareRoadCase {
    const char* name;
    int flooders;
    int connectionsEach;
};

class BufferShareRoadTest : public fill_service_test::FillServiceTest,
                            public ::testing::WithParamInterface<ShareRoadCase> {};

TEST_P(BufferShareRoadTest, AnAgentBesideAFloodIsNeverRefused) {
    const ShareRoadCase& c = GetParam();
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kShareRoadPostResultsKey));
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kShareRoadPostResultsKey, "BufferDirectoryMaxCount",
                                    kShareRoadMaxCount));
    // The flood's bodies are no reports: the service keeps them as bad
    // documents, every one of them.
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "NumBadDocumentsToStore", 5000));
    const std::uint32_t port = test_support::UnusedPort();
    auto server = std::make_unique<rootserver_program_test::RunningRootServer>(*root_, port);
    ASSERT_TRUE(server->IsRunning()) << server->Child().Output();
    std::vector<std::string> flooders;
    for (int address = 0; address < c.flooders; ++address)
        flooders.push_back("127.0.3." + std::to_string(10 + address));

    // The agent's reports, each of a computer of its own: one before the
    // flood, seven beside it, one after the restart.
    ReportGeneratorOptions options;
    options.ComputerCount = 9;
    ReportGenerator generator(options);
    const std::vector<std::string> reports = generator.MakeRound(true);
    ASSERT_TRUE(ShareRoadPost(port, reports[0], kShareRoadAgent));

    PostFlood flood(port, flooders, c.connectionsEach);
    ASSERT_TRUE(WaitUntil([&] { return flood.EveryAddressRefused(); })) << BufferFiles() << " files";
    int agentRefused = 0;
    for (std::size_t report = 1; report < 8; ++report)
        if (!ShareRoadPost(port, reports[report], kShareRoadAgent)) ++agentRefused;
    flood.Stop();
    EXPECT_EQ(agentRefused, 0) << "of 7 posts beside the flood, " << BufferFiles() << " files";
    RecordProperty("AgentRefused", std::to_string(agentRefused));

    // Each flooding address got its share at least: the places divided
    // among the addresses holding files and one more, at most a quarter.
    const std::uint64_t share =
        std::min<std::uint64_t>(kShareRoadMostShare, kShareRoadMaxCount / (flooders.size() + 2));
    for (const auto& [address, taken] : flood.Taken()) {
        EXPECT_GE(static_cast<std::uint64_t>(taken), share) << address;
        RecordProperty("Taken_" + address, std::to_string(taken));
    }

    // A restart with the directory as it is: the walk reads each file's
    // sender, so the flooders are still above their shares.
    const int stopped = server->StopWith(SIGTERM);
    ASSERT_TRUE(WIFEXITED(stopped) || WIFSIGNALED(stopped));
    server.reset();
    server = std::make_unique<rootserver_program_test::RunningRootServer>(*root_, port);
    ASSERT_TRUE(server->IsRunning()) << server->Child().Output();
    for (const std::string& flooder : flooders)
        EXPECT_FALSE(ShareRoadPost(port, "flood report after the restart", flooder)) << flooder;
    EXPECT_TRUE(ShareRoadPost(port, reports[8], kShareRoadAgent));

    // The filling service takes every file (the agent's reports into the
    // database, the flood's as bad documents): the counts follow them out,
    // and a flooder posts again.
    service_test::ChildProcess service(kShareRoadFillingService, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    ASSERT_TRUE(WaitUntil([&] { return BufferFiles() == 0; })) << BufferFiles() << " files left";
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS"), 9);
    EXPECT_TRUE(ShareRoadPost(port, "flood report after the drain", flooders[0]));
    StopService(service);
}

INSTANTIATE_TEST_SUITE_P(Floods, BufferShareRoadTest,
                         ::testing::Values(ShareRoadCase{"OneAddress", 1, 4}, ShareRoadCase{"FiveAddresses", 5, 2}),
                         [](const ::testing::TestParamInfo<ShareRoadCase>& floodCase) { return floodCase.param.name; });

}  // namespace
