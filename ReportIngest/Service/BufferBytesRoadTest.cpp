// Addresses within their shares posting large reports at once into the
// running root server's buffer directory, with the filling service stopped
// and running, and an agent at another address posting beside them: each
// post counts by its declared size from its check on, against the limit
// and against its sender's share, so the folder never holds more than its
// byte limit and none of the agent's posts is refused. The three shapes, at
// a 4 MiB limit instead of 1 GiB and with the reports scaled about alike:
// thirteen addresses posting 93 KB reports (19 MB against 1 GiB; a share,
// 4 MiB among fifteen, holds three of them and a little) with the service
// stopped, the same with it running and the flood sending every refused
// post again at once, and 64 posts of 82 KB (20 MB) from two addresses at
// once. Before, posts under way counted against nothing below half the
// limit and an address held its share and one more post: the thirteen
// filled the folder and the agent was refused, the two took it past its
// limit (5.2 MB against 4 MiB) and the agent was refused 6 of 7 times.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ReportIngest/Service/FillServiceTestSupport.h"
#include "ReportIngest/Service/RoadTestSupport.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "RootServer/Testing/RunningRootServer.h"
#include "Sharewell/ReportSender/HandedBackReports.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace {

using fill_service_test::WaitUntil;

const std::string kBytesRoadFillingService = VNT_REPORTINGEST_PATH;
const char* const kBytesRoadAgent = "127.0.0.2";
constexpr std::uint32_t kBytesRoadMaxSize = 4u << 20;

// Posts the body from the source address: whether it was taken.
bool BytesRoadPost(std::uint32_t port, const std::string& body, const std::string& source) {
    return road_test::PostFrom(port, body, source) == "taken";
}

// The bytes of the folder's files but for those handed back for reuse:
// what waits there, and what is being written.
std::uint64_t WaitingBytes(const std::string& folder) {
    std::uint64_t bytes = 0;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
        if (IsHandedBackReportName(entry.path().filename().string())) continue;
        const std::uint64_t size = entry.file_size(failed);
        if (!failed) bytes += size;
    }
    return bytes;
}

// The most the folder held, looked at every few milliseconds until stopped.
class FolderPeak {
public:
    explicit FolderPeak(const std::string& folder)
        : thread_([this, folder] {
              while (!stop_) {
                  peak_ = std::max<std::uint64_t>(peak_, WaitingBytes(folder));
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~FolderPeak() { Stop(); }
    FolderPeak(const FolderPeak&) = delete;
    FolderPeak& operator=(const FolderPeak&) = delete;
    std::uint64_t Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return peak_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> peak_{0};
    std::thread thread_;
};

// Each address posts its reports over several connections at once, each
// connection `posts` of them, a refused one sent again at once when `again`
// is set (an attacker does not wait for the retry time), else ending the
// connection's posts.
class LargePosts {
public:
    LargePosts(std::uint32_t port, const std::vector<std::string>& addresses, int connectionsEach, std::size_t size,
               bool again, int posts)
        : body_(size, 'f') {
        for (const std::string& address : addresses) {
            refused_[address] = 0;
            for (int connection = 0; connection < connectionsEach; ++connection)
                threads_.emplace_back([this, port, address, again, posts] {
                    for (int post = 0; !stop_ && post < posts; ++post) {
                        bool taken = false;
                        try {
                            taken = BytesRoadPost(port, body_, address);
                        } catch (const std::exception&) {
                            continue;  // a connection the busy server did not take in time
                        }
                        const std::lock_guard<std::mutex> hold(lock_);
                        if (!taken) ++refused_[address];
                        if (!taken && !again) return;
                    }
                });
        }
    }
    ~LargePosts() { Stop(); }
    LargePosts(const LargePosts&) = delete;
    LargePosts& operator=(const LargePosts&) = delete;

    void Stop() {
        stop_ = true;
        Join();
    }
    void Join() {
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
    }
    int Refused() {
        const std::lock_guard<std::mutex> hold(lock_);
        int refused = 0;
        for (const auto& [address, count] : refused_) refused += count;
        return refused;
    }

private:
    const std::string body_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::map<std::string, int> refused_;
    std::vector<std::thread> threads_;
};

struct BytesRoadCase {
    const char* name;
    int addresses;
    int connectionsEach;
    std::size_t size;
    bool fillingServiceRuns;  // and the flood sends its refused posts again
    int postsEach;            // per connection
};

class BufferBytesRoadTest : public fill_service_test::FillServiceTest,
                            public ::testing::WithParamInterface<BytesRoadCase> {};

TEST_P(BufferBytesRoadTest, TheFolderStaysWithinItsLimitAndTheAgentIsNeverRefused) {
    const BytesRoadCase& c = GetParam();
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey));
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey, "BufferDirectoryMaxSize",
                                    kBytesRoadMaxSize));
    // The flood's bodies are no reports: the service keeps them as bad
    // documents, every one of them.
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "NumBadDocumentsToStore", 5000));
    rootserver_program_test::RunningRootServer server(*root_, test_support::UnusedPort());
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    std::unique_ptr<service_test::ChildProcess> service;
    if (c.fillingServiceRuns)
        service =
            std::make_unique<service_test::ChildProcess>(kBytesRoadFillingService, std::vector<std::string>{"-d"},
                                                         std::map<std::string, std::string>{{"NOTIFY_SOCKET", ""}});

    std::vector<std::string> flooders;
    for (int address = 0; address < c.addresses; ++address)
        flooders.push_back("127.0.4." + std::to_string(10 + address));
    ReportGeneratorOptions options;
    options.ComputerCount = 8;
    ReportGenerator generator(options);
    const std::vector<std::string> reports = generator.MakeRound(true);
    ASSERT_TRUE(BytesRoadPost(server.Port(), reports[0], kBytesRoadAgent));

    FolderPeak peak(buffer_);
    int agentRefused = 0;
    int refused = 0;
    {
        LargePosts flood(server.Port(), flooders, c.connectionsEach, c.size, c.fillingServiceRuns, c.postsEach);
        for (std::size_t report = 1; report < 4; ++report)
            if (!BytesRoadPost(server.Port(), reports[report], kBytesRoadAgent)) ++agentRefused;
        flood.Join();
        refused = flood.Refused();
        for (std::size_t report = 4; report < reports.size(); ++report)
            if (!BytesRoadPost(server.Port(), reports[report], kBytesRoadAgent)) ++agentRefused;
    }
    const std::uint64_t most = peak.Stop();
    EXPECT_EQ(agentRefused, 0) << "of " << reports.size() - 1 << " posts beside the flood";
    EXPECT_LE(most, kBytesRoadMaxSize);
    RecordProperty("AgentRefused", std::to_string(agentRefused));
    RecordProperty("FolderPeakBytes", std::to_string(most));
    RecordProperty("FloodRefused", std::to_string(refused));
    if (service) {
        EXPECT_TRUE(WaitUntil([&] { return CountNow("select count(*) from COMPUTERS") == 8; }));
        StopService(*service);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, BufferBytesRoadTest,
                         ::testing::Values(BytesRoadCase{"ThirteenAddressesServiceStopped", 13, 2, 93000, false, 8},
                                           BytesRoadCase{"ThirteenAddressesServiceRunning", 13, 2, 93000, true, 8},
                                           BytesRoadCase{"TwoAddressesAtOnce", 2, 32, 82000, false, 1}),
                         [](const ::testing::TestParamInfo<BytesRoadCase>& bytesCase) { return bytesCase.param.name; });

}  // namespace
