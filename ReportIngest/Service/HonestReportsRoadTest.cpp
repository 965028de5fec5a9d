// Honest reports of the shapes that compress best, and the largest ones,
// through the running root server and filling service, directly and through
// one and two tiers of relays (root servers forwarding to a parent): every
// report reaches the database exactly once, however well it compresses, each
// file within what honest content inflates to, and a relay's backlog after
// its parent was down goes in whole.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ReportIngest/Service/FillServiceTestSupport.h"
#include "ReportIngest/Service/RoadTestSupport.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "RootServer/Testing/RunningRootServer.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace {

using fill_service_test::WaitUntil;
using road_test::PostFrom;
using road_test::RunningRelay;
using road_test::WithLongProperty;
using road_test::WithRepeatedProperty;

const std::string kHonestRoadFillingService = VNT_REPORTINGEST_PATH;
// Cloned computers of one shape: enough that a relay's bundle of their
// alike archives inflates past any ratio (some eleven hundred times here).
constexpr std::uint32_t kClones = 25;

// One report of computer `id` with one plural property of `count` equal
// values.
std::string PluralPropertyReport(std::uint32_t id, const std::string& value, std::size_t count) {
    ReportGeneratorOptions options;
    options.ComputerCount = 1;
    options.FirstComputerID = id;
    ReportGenerator generator(options);
    return WithRepeatedProperty(generator.MakeReport(0, true), 700, value, count);
}

// Reports of computers from `first` on, all alike but for their IDs and
// names: a fresh generator of the same seed each, as cloned machines report.
std::vector<std::string> ClonedReports(std::uint32_t first, std::uint32_t count, std::size_t bytes) {
    std::vector<std::string> reports;
    for (std::uint32_t index = 0; index < count; ++index)
        reports.push_back(PluralPropertyReport(first + index, "Not%20installed",
                                               bytes / std::string("700: Not%20installed\n").size()));
    return reports;
}

class HonestReportsRoadTest : public fill_service_test::FillServiceTest {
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

// The shapes that compress best, each sent the three ways: to the root
// server, to a relay of it, and to a relay of that relay. Cloned computers'
// plain reports of 28 KB, or their agents' archives, wait for a relay as it
// starts, so that it sends them on as one bundle of alike
// records (a relay of each, started once the one before has sent its
// own); single computers report one plural property of many equal values
// (what a property listing a setting of every installed program gives),
// posted as their agents' archives.
TEST_F(HonestReportsRoadTest, ReportsThatCompressBestGoInDirectlyAndThroughOneAndTwoTiersOfRelays) {
    rootserver_program_test::RunningRootServer server(*root_);
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    service_test::ChildProcess service(kHonestRoadFillingService, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    struct Shape {
        std::uint32_t first;
        std::uint32_t count;
    };
    std::vector<Shape> shapes;
    std::uint32_t next = 1000;
    // Cloned computers' reports, plain or archived, as bodies.
    const auto cloned = [&](bool archived) {
        std::vector<std::string> bodies = ClonedReports(next, kClones, 28000);
        if (archived)
            for (std::string& body : bodies) body = MakeReportBundle({body});
        shapes.push_back({next, kClones});
        next += kClones;
        return bodies;
    };
    const auto plurals = [&](std::uint32_t port) {
        const std::vector<std::pair<std::string, std::size_t>> values = {
            {"Not%20installed", 20000},
            {"C:%5CProgram%20Files%5CVendor%5Capp.exe", 10000},
            {"0", 50000},
            {"0", 100000},
            {"C:%5CProgram%20Files%20(x86)%5CCommon%20Files%5CVendor%5CShared%5Ctool.dll", 25000}};
        for (const auto& [value, count] : values) {
            ASSERT_EQ(PostFrom(port, MakeReportBundle({PluralPropertyReport(next, value, count)}), "127.0.4.1"),
                      "taken");
            shapes.push_back({next, 1});
            ++next;
        }
    };
    for (const bool archived : {false, true}) {
        const std::vector<std::string> bodies = cloned(archived);
        for (std::size_t index = 0; index < bodies.size(); ++index)
            ASSERT_EQ(PostFrom(server.Port(), bodies[index], "127.0.3." + std::to_string(1 + index)), "taken");
    }
    ASSERT_NO_FATAL_FAILURE(plurals(server.Port()));

    // A relay started over the reports laid into its buffer directory, which
    // it has sent on once it returns.
    std::vector<std::unique_ptr<RunningRelay>> relays;
    const auto relayOf = [&](std::uint32_t parentPort, const std::vector<std::string>& bodies) -> RunningRelay& {
        relays.push_back(std::make_unique<RunningRelay>(*root_, parentPort, [&](const std::string& buffer) {
            WritePlainReportFiles(FileLocation(buffer), bodies, 1);
        }));
        RunningRelay& relay = *relays.back();
        EXPECT_TRUE(relay.IsRunning()) << relay.Server().Child().Output();
        EXPECT_TRUE(WaitUntil([&] { return relay.Waiting() == 0; }));
        return relay;
    };
    RunningRelay& plainRelay = relayOf(server.Port(), cloned(false));
    RunningRelay& archiveRelay = relayOf(server.Port(), cloned(true));
    ASSERT_NO_FATAL_FAILURE(plurals(archiveRelay.Port()));
    relayOf(plainRelay.Port(), cloned(false));
    EXPECT_TRUE(WaitUntil([&] { return plainRelay.Waiting() == 0; }));
    RunningRelay& archiveChild = relayOf(plainRelay.Port(), cloned(true));
    ASSERT_NO_FATAL_FAILURE(plurals(archiveChild.Port()));

    const auto allIn = [&] {
        for (const Shape& shape : shapes)
            if (Computers(shape.first, shape.count) != shape.count) return false;
        return true;
    };
    const auto relaysDone = [&] {
        for (const auto& relay : relays)
            if (relay->Waiting() != 0) return false;
        return true;
    };
    // What the service set aside cannot come in any more: no need to wait.
    EXPECT_TRUE(WaitUntil([&] { return (allIn() && BufferFiles() == 0) || BadDocuments() > 0; })) << Log();
    EXPECT_TRUE(WaitUntil([&] { return relaysDone() && BufferFiles() == 0; }));
    for (const Shape& shape : shapes)
        EXPECT_EQ(Computers(shape.first, shape.count), shape.count) << "computers from " << shape.first;
    EXPECT_EQ(BadDocuments(), 0u) << Log();
    // Each within what honest content inflates to: read at its first look,
    // none of them in its sender's turns.
    EXPECT_EQ(Log().find(" inflates past "), std::string::npos) << Log();
    StopService(service);
}

// A relay whose parent was down holds a backlog; once the parent is back
// the relay sends it on in bundles its parent takes whole, however many
// reports wait. Before, a relay bounded a bundle by its count of files
// alone: five hundred reports of 45 KB came to 22.8 MB, past what the
// parent's filling service reads of one archive, and were lost together.
// Here the bounds are a twentieth of their defaults on both sides (the
// parent's posts, and what its root server and filling service decompress
// of one bundle, 1 MiB; a message at least as long as the longest post),
// and so are the reports: ninety of 45 and 84 KB, 5.4 MB, wait.
TEST_F(HonestReportsRoadTest, ARelaysBacklogGoesInWholeOnceItsParentIsBack) {
    const std::uint32_t bound = 1u << 20;
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey));
    for (const char* name : {"MaxPostLength", "MaxCompressedSize"})
        ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey, name, bound));
    for (const char* name : {"MaximumCompressedMessageSize", "MaximumDecompressedFileBytes", "MaximumMessageSize"})
        ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, name, bound));
    ReportGeneratorOptions options;
    options.ComputerCount = 90;
    ReportGenerator generator(options);
    std::vector<std::string> reports = generator.MakeRound(true);
    for (std::size_t index = 0; index < reports.size(); ++index)
        reports[index] = WithLongProperty(std::move(reports[index]), 700, index < 60 ? 45600 : 84000, index);
    // The relay first, its parent's port not yet listening: its forwards
    // fail, and once they have it refuses its own machine's posts (reports
    // of computers of their own posted to see when, some taken before).
    const std::uint32_t parentPort = test_support::UnusedPort();
    RunningRelay relay(*root_, parentPort, [&](const std::string& buffer) {
        EXPECT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey));
        for (const char* name : {"MaxPostLength", "MaxCompressedSize"})
            EXPECT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey, name, bound));
        WritePlainReportFiles(FileLocation(buffer), reports, 1);
    });
    ASSERT_TRUE(relay.IsRunning()) << relay.Server().Child().Output();
    ReportGeneratorOptions probeOptions;
    probeOptions.ComputerCount = 100;
    probeOptions.FirstComputerID = 5000;
    ReportGenerator probes(probeOptions);
    std::uint32_t probesTaken = 0;
    ASSERT_TRUE(WaitUntil([&] {
        try {
            if (PostFrom(relay.Port(), probes.MakeReport(probesTaken, true), "127.0.0.1") != "taken") return true;
        } catch (const std::exception&) {
            return true;  // turned away without an answer
        }
        return ++probesTaken == probeOptions.ComputerCount;
    }));
    ASSERT_LT(probesTaken, probeOptions.ComputerCount);
    EXPECT_EQ(relay.Waiting(), reports.size() + probesTaken);

    rootserver_program_test::RunningRootServer server(*root_, parentPort);
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    service_test::ChildProcess service(kHonestRoadFillingService, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    EXPECT_TRUE(WaitUntil([&] {
        return (relay.Waiting() == 0 && BufferFiles() == 0 && Computers(1000, 90) == 90 &&
                Computers(5000, probesTaken) == probesTaken) ||
               BadDocuments() > 0;
    })) << Log();
    EXPECT_EQ(Computers(5000, probesTaken), probesTaken);
    EXPECT_EQ(Computers(1000, 90), 90);
    EXPECT_EQ(relay.Waiting(), 0u);
    EXPECT_EQ(BadDocuments(), 0u) << Log();
    StopService(service);
}

// The largest reports the root server takes, plain and as their agents'
// archives: each one it answers as taken reaches the database, and one
// longer is refused at the post, with an error the agent sees. Before, the
// filling service took no message past its own 4 MiB, whatever the root
// server's bound (20 MiB by default): reports of 5, 12 and 20 MiB, and the
// archives of them, were answered as taken and kept as bad documents. Here
// the root server's bound is 4 MiB and the filling service's own is left
// at 1 MiB, as if never raised: a message as long as the root server's
// longest post is filled all the same.
TEST_F(HonestReportsRoadTest, ReportsUpToTheLongestPostGoInPlainAndArchived) {
    const std::uint32_t longest = 4u << 20;
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey));
    for (const char* name : {"MaxPostLength", "MaxCompressedSize"})
        ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey, name, longest));
    for (const char* name : {"MaximumCompressedMessageSize", "MaximumMessageSize"})
        ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, name, 1u << 20));
    rootserver_program_test::RunningRootServer server(*root_);
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    service_test::ChildProcess service(kHonestRoadFillingService, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    std::uint32_t next = 1000;
    const auto report = [&](std::size_t size) {
        ReportGeneratorOptions options;
        options.ComputerCount = 1;
        options.FirstComputerID = next;
        ReportGenerator generator(options);
        return WithLongProperty(generator.MakeReport(0, true), 700, size, next);
    };
    std::vector<std::pair<std::uint32_t, std::string>> taken;
    for (const std::size_t size : {std::size_t{2} << 20, std::size_t{longest}}) {
        for (const bool archived : {false, true}) {
            const std::string text = report(size);
            ASSERT_EQ(text.size(), size);
            EXPECT_EQ(PostFrom(server.Port(), archived ? MakeReportBundle({text}) : text, "127.0.0.2"), "taken");
            taken.emplace_back(next++, std::to_string(size) + (archived ? " bytes archived" : " bytes plain"));
        }
    }
    EXPECT_EQ(PostFrom(server.Port(), report(longest + 1), "127.0.0.2"),
              "Error: Content length exceeds maximum post length limit.\r\n");
    EXPECT_TRUE(WaitUntil([&] {
        for (const auto& [computer, shape] : taken)
            if (Computers(computer, 1) != 1) return BadDocuments() > 0;
        return BufferFiles() == 0;
    })) << Log();
    for (const auto& [computer, shape] : taken) EXPECT_EQ(Computers(computer, 1), 1) << shape << " taken, not filled";
    EXPECT_EQ(BadDocuments(), 0u) << Log();
    StopService(service);
}

}  // namespace
