// A relay's agents beside clients that post what the relay sends alone
// (damaged archives, bombs): the relay forwards its files in turns by the
// agent that posted them, each forward of one agent's files naming it, with
// no wait after a file that went alone, and holds one client to its share
// of its folder from the first file, so an honest agent's reports go on
// ahead of the jammers' queue instead of behind it.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ReportIngest/Service/FillServiceTestSupport.h"
#include "ReportIngest/Service/RoadTestSupport.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "RootServer/Testing/RunningRootServer.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/ReportSender/ReportSender.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace {

using fill_service_test::WaitUntil;
using road_test::PostFrom;
using road_test::RunningRelay;

const std::string kTurnsFillingService = VNT_REPORTINGEST_PATH;
const std::string kJammer = "127.0.6.1";
const std::string kBomber = "127.0.6.2";
const std::string kHonest = "127.0.6.3";

class RelayTurnsRoadTest : public fill_service_test::FillServiceTest {
protected:
    long long Computers(std::uint32_t first, std::uint32_t count) {
        return CountNow("select count(*) from COMPUTERS where ComputerID >= " + std::to_string(first) +
                        " and ComputerID < " + std::to_string(first + count));
    }
    // The root server's buffer files in the order they came in (their names).
    std::vector<std::string> BufferInOrder() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(buffer_))
            files[entry.path().filename().string()] = entry.path().string();
        std::vector<std::string> paths;
        for (const auto& [name, path] : files) paths.push_back(path);
        return paths;
    }
};

// Behind a relay whose parent is down, an honest agent posts a report, a
// jammer damaged archives until the relay refuses it, a second one bombs
// (archives that inflate far past what honest content does), and the agent
// a second report; then the parent comes back. The relay's forwards reach
// the root server in this order: the agent's reports are ahead of every
// file of the jammers but one of each, in one bundle named for the agent,
// and every forward of a jammer's file names that jammer. Before, the relay
// forwarded in name order, one file a forward, each followed by the
// three-second wait: the agent's second report came after all 35 of the
// jammers' files, some 100 s later, and none was named; and the jammer was
// taken up to half the relay's folder (47 of 100 files) before any share
// applied, where it is held to its share (25) now.
TEST_F(RelayTurnsRoadTest, AnAgentsReportsGoAheadOfTheJammersQueueAtARelay) {
    const std::uint32_t parentPort = test_support::UnusedPort();
    RunningRelay relay(*root_, parentPort, [](const std::string&) {
        EXPECT_TRUE(WriteConfigurationNumber(2, "VNTRelay", "PostResults", "ResultTimeLimit", 3));
        EXPECT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey));
        EXPECT_TRUE(
            WriteRegistryNumber(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey, "BufferDirectoryMaxCount", 100));
    });
    ASSERT_TRUE(relay.IsRunning()) << relay.Server().Child().Output();

    ReportGeneratorOptions options;
    options.ComputerCount = 2;
    options.FirstComputerID = 1000;
    ReportGenerator generator(options);
    std::string damaged = MakeReportBundle({"a report"});
    damaged[9] = static_cast<char>(damaged[9] ^ 0x55);
    // Thirty copies of an archive of 65,000 bytes: some 150 bytes that
    // inflate to 1.95 MB.
    const std::string bomb =
        MakeReportBundle(std::vector<std::string>(30, MakeReportBundle({std::string(65000, 'a')})));

    ASSERT_EQ(PostFrom(relay.Port(), MakeReportBundle({generator.MakeReport(0, true)}), kHonest), "taken");
    int jammed = 0;
    while (jammed < 100 && PostFrom(relay.Port(), damaged, kJammer) == "taken") ++jammed;
    EXPECT_GT(jammed, 0);
    EXPECT_LE(jammed, 25);
    for (int index = 0; index < 5; ++index) ASSERT_EQ(PostFrom(relay.Port(), bomb, kBomber), "taken");
    ASSERT_EQ(PostFrom(relay.Port(), MakeReportBundle({generator.MakeReport(1, true)}), kHonest), "taken");
    const std::size_t posted = static_cast<std::size_t>(jammed) + 5 + 2;
    ASSERT_EQ(relay.Waiting(), posted);

    // The parent back, its filling service not yet: its buffer keeps the
    // forwards in the order they came.
    rootserver_program_test::RunningRootServer server(*root_, parentPort);
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    ASSERT_TRUE(WaitUntil([&] { return relay.Waiting() == 0; })) << relay.Waiting() << " still at the relay";
    const std::vector<std::string> arrived = BufferInOrder();
    std::size_t othersAhead = 0;
    std::size_t othersSoFar = 0;
    std::size_t honestForwards = 0;
    for (const std::string& path : arrived) {
        const std::string content = test_support::ReadWholeFile(path);
        const std::string named = ReadReportAgent(FileLocation(path));
        if (content == damaged) {
            EXPECT_EQ(named, kJammer) << path;
            ++othersSoFar;
        } else if (content == bomb) {
            EXPECT_EQ(named, kBomber) << path;
            ++othersSoFar;
        } else {
            EXPECT_EQ(named, kHonest) << path;
            othersAhead = othersSoFar;
            ++honestForwards;
        }
    }
    EXPECT_GE(honestForwards, 1u);
    EXPECT_LE(othersAhead, 2u) << "of the jammers' " << posted - 2 << " files";

    service_test::ChildProcess service(kTurnsFillingService, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    EXPECT_TRUE(WaitUntil([&] { return Computers(1000, 2) == 2; })) << Log();
    EXPECT_EQ(Computers(1000, 2), 2);
    StopService(service);
}

}  // namespace
