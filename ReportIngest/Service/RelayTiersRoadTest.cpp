// An agent's report through a chain of relays (root servers forwarding to a
// parent, each of its own installation root) up to the root server and its
// filling service: each tier's bundle adds a level of nesting, and the
// filling service reads no deeper than MaxMessageDepth, so a relay sends a
// file nested that deep as it is, adding no level, and a file posted deeper
// is refused at the first relay with a reply that says why. Every report
// taken reaches the database exactly once, through any number of tiers.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ReportIngest/Service/FillServiceTestSupport.h"
#include "ReportIngest/Service/RoadTestSupport.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "RootServer/Testing/RunningRootServer.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace {

using fill_service_test::WaitUntil;
using road_test::PostFrom;
using road_test::RunningRelay;

const std::string kTiersFillingService = VNT_REPORTINGEST_PATH;
// The filling service's depth, low so that a few tiers reach it (with the
// default of fifteen, fourteen tiers would).
constexpr std::uint32_t kTiersDepth = 3;
constexpr int kMostTiers = 6;

// The report wrapped in `levels` archives, as an agent and the relays
// before this one would have sent it.
std::string Nested(std::string report, std::uint32_t levels) {
    for (std::uint32_t level = 0; level < levels; ++level) report = MakeReportBundle({report});
    return report;
}

class RelayTiersRoadTest : public fill_service_test::FillServiceTest {
protected:
    long long Computers(std::uint32_t first, std::uint32_t count) {
        return CountNow("select count(*) from COMPUTERS where ComputerID >= " + std::to_string(first) +
                        " and ComputerID < " + std::to_string(first + count));
    }
    std::size_t BadDocuments() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(root_->Path() + "/bad")) {
            (void)entry;
            ++count;
        }
        return count;
    }
};

// Tiers 0 (the root server itself) to six: at each, an agent's archive
// (nested one level), a file nested as deep as the filling service reads,
// and one a level deeper. Before, each tier added a level: an agent's
// archive through three tiers or more and the file at the depth through any
// were answered "taken" by every relay and kept as bad documents at the top.
TEST_F(RelayTiersRoadTest, AnAgentsReportThroughUpToSixTiersGoesInOnceOrIsRefusedAtTheFirstRelay) {
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "MaxMessageDepth", kTiersDepth));
    rootserver_program_test::RunningRootServer server(*root_);
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    std::vector<std::unique_ptr<RunningRelay>> relays;
    for (int tier = 0; tier < kMostTiers; ++tier) {
        const std::uint32_t parent = tier == 0 ? server.Port() : relays.back()->Port();
        relays.push_back(std::make_unique<RunningRelay>(*root_, parent, [](const std::string&) {
            EXPECT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "MaxMessageDepth", kTiersDepth));
        }));
        ASSERT_TRUE(relays.back()->IsRunning()) << relays.back()->Server().Child().Output();
    }
    service_test::ChildProcess service(kTiersFillingService, {"-d"}, {{"NOTIFY_SOCKET", ""}});

    // Two computers a tier: its agent's archive, and the file at the depth.
    ReportGeneratorOptions options;
    options.ComputerCount = 2 * (kMostTiers + 1) + 1;
    options.FirstComputerID = 1000;
    ReportGenerator generator(options);
    const std::string tooDeep =
        "Error: Archives nested deeper than the maximum message depth of " + std::to_string(kTiersDepth) + ".\r\n";
    for (int tier = 0; tier <= kMostTiers; ++tier) {
        const std::uint32_t port = tier == 0 ? server.Port() : relays[static_cast<std::size_t>(tier - 1)]->Port();
        const std::string agent = "127.0.5." + std::to_string(10 + tier);
        const auto index = static_cast<std::uint32_t>(2 * tier);
        EXPECT_EQ(PostFrom(port, Nested(generator.MakeReport(index, true), 1), agent), "taken") << tier << " tiers";
        EXPECT_EQ(PostFrom(port, Nested(generator.MakeReport(index + 1, true), kTiersDepth), agent), "taken")
            << tier << " tiers";
        EXPECT_EQ(PostFrom(port, Nested(generator.MakeReport(2 * (kMostTiers + 1), true), kTiersDepth + 1), agent),
                  tooDeep)
            << tier << " tiers";
    }

    const auto relaysEmpty = [&] {
        for (const auto& relay : relays)
            if (relay->Waiting() != 0) return false;
        return true;
    };
    const auto taken = static_cast<std::uint32_t>(2 * (kMostTiers + 1));
    // What the service set aside cannot come in any more: no need to wait.
    EXPECT_TRUE(WaitUntil([&] {
        return (relaysEmpty() && BufferFiles() == 0 && Computers(1000, taken) == taken) || BadDocuments() > 0;
    })) << Log();
    for (std::uint32_t computer = 0; computer < taken; ++computer)
        EXPECT_EQ(Computers(1000 + computer, 1), 1)
            << "computer " << computer << ": " << computer / 2 << " tiers, "
            << (computer % 2 == 0 ? "an agent's archive" : "nested to the depth");
    EXPECT_EQ(Computers(1000 + taken, 1), 0);
    EXPECT_EQ(BadDocuments(), 0u) << Log();
    StopService(service);
}

}  // namespace
