// Archive bombs posted to the running root server from several addresses
// while the filling service runs, an agent's archive, a relay's archive and
// a plain report posted behind them: the ordinary reports are taken at their
// first post and go into the database within seconds of the service's work,
// while the bombs cost their senders. Bombs of copies (last round's) have
// their copies passed over and are set aside at once, each kept as a bad
// document with a line naming its sender; bombs of alike archives that are
// no copies are read, each sender's first look (as far as honest content
// of its size inflates), then its budget of the period, its places of the
// buffer directory. Archives that wait for the decompression budget are
// taken in turns by sender, so an ordinary archive does not wait behind
// every archive of the senders before it, and honest content, a relay's and
// a NAT address's included, waits for no budget and no turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ReportIngest/Service/FillServiceTestSupport.h"
#include "ReportIngest/Service/RoadTestSupport.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "RootServer/Testing/RunningRootServer.h"
#include "Sharewell/ReportSender/ReportInflation.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace {

using fill_service_test::ProcessCPUMilliseconds;
using fill_service_test::WaitUntil;
using fill_service_test::WaitUntilWithinWork;
using road_test::PostFrom;
using road_test::RunningRelay;

const std::string kBombRoadFillingService = VNT_REPORTINGEST_PATH;

// A bomb of archives nested three deep, each level holding `fanOut` copies
// of the one below: with thirty, 178 bytes that inflate to 58.5 MB (nine
// hundred messages of 65,000 bytes), within every bound of one file.
std::string NestedArchiveBomb(std::size_t fanOut = 30) {
    std::string level = MakeReportBundle({std::string(65000, 'a')});
    for (int round = 0; round < 2; ++round) level = MakeReportBundle(std::vector<std::string>(fanOut, level));
    return level;
}

// The same three levels, every record different from the others: nine
// hundred archives of one message each ("level N"), thirty of them in each
// of thirty archives, in one. Some twenty kilobytes that inflate to 58.5 MB;
// no copy to pass over.
std::string AlikeArchiveBomb(std::size_t fanOut = 30) {
    std::vector<std::string> middle;
    for (std::size_t outer = 0; outer < fanOut; ++outer) {
        std::vector<std::string> inner;
        for (std::size_t index = 0; index < fanOut; ++index)
            inner.push_back(
                MakeReportBundle({"level " + std::to_string(outer * fanOut + index) + std::string(65000, 'a')}));
        middle.push_back(MakeReportBundle(inner));
    }
    return MakeReportBundle(middle);
}

// A bomb past what honest content of its size inflates to, with no copies
// to pass over: a message of `bytes` bytes that is no report, in fourteen
// stored archives that each count it again, in one deflated archive that
// shrinks it to a few hundred bytes: fifteen times the message.
std::string StoredChainBomb(std::size_t bytes, int number) {
    std::string level = "bomb " + std::to_string(number) + std::string(bytes, 'a');
    for (int depth = 0; depth < 14; ++depth) level = MakeReportBundle({level}, false);
    return MakeReportBundle({level});
}

// An agent's archive of its report, a relay's archive of what it was sent
// (two plain reports and an agent's archive) and a plain report, posted
// from three addresses of their own, each taken at its first post.
void PostOrdinaryReports(std::uint32_t port, const std::vector<std::string>& reports, std::size_t first) {
    ASSERT_EQ(PostFrom(port, MakeReportBundle({reports[first]}), "127.0.0.2"), "taken");
    ASSERT_EQ(
        PostFrom(port,
                 MakeReportBundle({reports[first + 1], MakeReportBundle({reports[first + 2]}), reports[first + 3]}),
                 "127.0.0.3"),
        "taken");
    ASSERT_EQ(PostFrom(port, reports[first + 4], "127.0.0.4"), "taken");
}

struct BombRoadCase {
    const char* name;
    int bombs;
    int addresses;
    // The bombs come in waves, each followed by the ordinary reports.
    int waves;
    // Bombs of alike archives that are no copies, not last round's.
    bool alike;
};

class ArchiveBombRoadTest : public fill_service_test::FillServiceTest,
                            public ::testing::WithParamInterface<BombRoadCase> {};

class ArchivesInTurnsRoadTest : public fill_service_test::FillServiceTest {};

TEST_P(ArchiveBombRoadTest, OrdinaryReportsBehindBombsGoInWithinSecondsAndNoneIsRefused) {
    const BombRoadCase& c = GetParam();
    // Every bomb kept, to be counted; the folder bounded as a small server's
    // would be.
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "NumBadDocumentsToStore", 5000));
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey));
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey, "BufferDirectoryMaxCount", 300));
    rootserver_program_test::RunningRootServer server(*root_);
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    const std::string bomb = c.alike ? AlikeArchiveBomb() : NestedArchiveBomb();
    ASSERT_LT(bomb.size(), c.alike ? 64u * 1024 : 512u);
    std::vector<std::string> addresses;
    for (int address = 0; address < c.addresses; ++address)
        addresses.push_back("127.0.2." + std::to_string(10 + address));

    // Each wave's ordinary reports (PostOrdinaryReports), each of computers
    // of their own.
    ReportGeneratorOptions options;
    options.ComputerCount = static_cast<std::uint32_t>(5 * c.waves);
    ReportGenerator generator(options);
    const std::vector<std::string> reports = generator.MakeRound(true);

    service_test::ChildProcess service(kBombRoadFillingService, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    ASSERT_TRUE(WaitUntil([&] { return Log().find("Connected to local database.") != std::string::npos; })) << Log();

    int bombsTaken = 0;
    int bombsRefused = 0;
    std::size_t mostWaiting = 0;
    long long slowestOrdinaryMilliseconds = 0;
    const int perWave = c.bombs / c.waves;
    for (int wave = 0; wave < c.waves; ++wave) {
        for (int index = 0; index < perWave; ++index) {
            if (PostFrom(server.Port(), bomb, addresses[static_cast<std::size_t>(index % c.addresses)]) == "taken")
                ++bombsTaken;
            else
                ++bombsRefused;
        }
        mostWaiting = std::max(mostWaiting, BufferFiles());
        const auto behind = std::chrono::steady_clock::now();
        ASSERT_NO_FATAL_FAILURE(PostOrdinaryReports(server.Port(), reports, static_cast<std::size_t>(5 * wave)))
            << "wave " << wave;
        // The ordinary reports go in while the service works on far fewer
        // bytes than the bombs would inflate to (58.5 MB each): their
        // senders' first looks, and a bomb or two.
        const long long computers = 5 * (wave + 1);
        ASSERT_TRUE(WaitUntilWithinWork(
            [&] { return CountNow("select count(*) from COMPUTERS") == computers; }, service.Pid(),
            std::chrono::milliseconds(ProcessCPUMilliseconds(service.Pid())) + std::chrono::seconds(30)))
            << "wave " << wave << ", service processor time " << ProcessCPUMilliseconds(service.Pid()) << " ms\n"
            << Log();
        slowestOrdinaryMilliseconds = std::max<long long>(
            slowestOrdinaryMilliseconds,
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - behind).count());
        // Bombs of copies cost little: none stays in the buffer directory.
        if (!c.alike) {
            ASSERT_TRUE(WaitUntilWithinWork(
                [&] { return BufferFiles() == 0; }, service.Pid(),
                std::chrono::milliseconds(ProcessCPUMilliseconds(service.Pid())) + std::chrono::seconds(30)))
                << "wave " << wave << ": " << BufferFiles() << " files left\n"
                << Log();
        }
    }
    RecordProperty("SlowestOrdinaryMilliseconds", std::to_string(slowestOrdinaryMilliseconds));
    RecordProperty("BombsRefused", std::to_string(bombsRefused));
    RecordProperty("MostFilesWaiting", std::to_string(mostWaiting));
    RecordProperty("ServiceCPUMilliseconds", std::to_string(ProcessCPUMilliseconds(service.Pid())));
    StopService(service);
    EXPECT_LE(mostWaiting, 300u);
    if (!c.alike) {
        EXPECT_EQ(bombsRefused, 0);
    }

    // Every bomb taken is still waiting for its senders' budget or among the
    // bad documents, each of those with its line naming its sender; none
    // gave a row.
    // (A bomb kept while the service stopped, its pass not committed, is in
    // both places.)
    std::set<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(root_->Path() + "/bad"))
        if (test_support::ReadWholeFile(entry.path().string()) == bomb) kept.insert(entry.path().filename().string());
    std::set<std::string> bombFiles = kept;
    for (const auto& entry : std::filesystem::directory_iterator(buffer_))
        if (!IsHandedBackReportName(entry.path().filename().string()) &&
            test_support::ReadWholeFile(entry.path().string()) == bomb)
            bombFiles.insert(entry.path().filename().string());
    EXPECT_EQ(bombFiles.size(), static_cast<std::size_t>(bombsTaken));
    const int keptBombs = static_cast<int>(kept.size());
    EXPECT_GT(keptBombs, 0);
    if (!c.alike) {
        EXPECT_EQ(keptBombs, bombsTaken);
    }
    const std::string log = Log();
    std::set<std::string> named;
    int lines = 0;
    const std::string summary = " in buffer; the archive was processed, but at least one part of it was discarded: ";
    for (std::size_t at = log.find(summary); at != std::string::npos; at = log.find(summary, at + 1)) {
        ++lines;
        const std::size_t from = log.find("; from ", at + summary.size());
        const std::size_t end = log.find(".\n", from);
        if (from != std::string::npos && end != std::string::npos) named.insert(log.substr(from + 7, end - from - 7));
    }
    EXPECT_EQ(lines, keptBombs);
    for (const std::string& sender : named)
        EXPECT_NE(std::find(addresses.begin(), addresses.end(), sender), addresses.end()) << sender;
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS"), 5 * c.waves);
}

INSTANTIATE_TEST_SUITE_P(Bombs, ArchiveBombRoadTest,
                         ::testing::Values(BombRoadCase{"EightyFromFourAddresses", 80, 4, 1, false},
                                           BombRoadCase{"FourHundredFromFortyAddresses", 400, 40, 4, false},
                                           BombRoadCase{"FortyAlikeFromFourAddresses", 40, 4, 1, true}),
                         [](const ::testing::TestParamInfo<BombRoadCase>& bombCase) { return bombCase.param.name; });

// Archives that wait for the decompression budget go in turns by sender.
// Bombs that inflate past honest content, each different (a message of
// 433,000 bytes in a chain of stored archives, 6.5 MB each), ten from each
// of four addresses, posted before an agent's archive, a relay's archive and
// a plain report: the budget of all senders lets the bombs' first looks and
// three bombs be read in the period, and the ordinary archives go in at
// their first looks, instead of waiting behind all forty for the next
// period.
TEST_F(ArchivesInTurnsRoadTest, ArchivesWaitingForTheBudgetGoInTurnsBySender) {
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "MaximumDecompressedFileBytes", 8u << 20));
    ASSERT_TRUE(
        WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "MaximumDecompressedAllSendersBytes", 32u << 20));
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "DecompressionPeriodSeconds", 3600));
    rootserver_program_test::RunningRootServer server(*root_);
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    for (int round = 0; round < 10; ++round)
        for (int address = 0; address < 4; ++address)
            ASSERT_EQ(PostFrom(server.Port(), StoredChainBomb(433000, 4 * round + address),
                               "127.0.2." + std::to_string(10 + address)),
                      "taken");
    std::vector<std::filesystem::path> bombFiles;
    for (const auto& entry : std::filesystem::directory_iterator(buffer_)) bombFiles.push_back(entry.path());
    ReportGeneratorOptions options;
    options.ComputerCount = 5;
    ReportGenerator generator(options);
    ASSERT_NO_FATAL_FAILURE(PostOrdinaryReports(server.Port(), generator.MakeRound(true), 0));

    service_test::ChildProcess service(kBombRoadFillingService, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntilWithinWork([&] { return CountNow("select count(*) from COMPUTERS") == 5; }, service.Pid(),
                                    std::chrono::seconds(60)))
        << "service processor time " << ProcessCPUMilliseconds(service.Pid()) << " ms\n"
        << Log();
    RecordProperty(
        "OrdinaryInMilliseconds",
        std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
    ASSERT_TRUE(WaitUntilWithinWork(
        [&] {
            return Log().find("Report archives of every sender wait for the next 3600 seconds") != std::string::npos;
        },
        service.Pid(), std::chrono::seconds(60)))
        << Log();
    StopService(service);
    const auto left = std::count_if(bombFiles.begin(), bombFiles.end(),
                                    [](const auto& path) { return std::filesystem::exists(path); });
    // 32 MiB lets four first looks of 3.7 MB, two bombs of 6.5 MB and a
    // third be read; the rest wait.
    EXPECT_GE(left, 40 - 4);
    EXPECT_LE(left, 40 - 2);
}

}  // namespace

namespace {

// Bombs from forty addresses, each inflating past what honest content of
// its size does, posted before a relay's backlog of honest reports and its
// agents' archives and before agents' archives posted from behind one
// address (a NAT): every honest report is in the database within seconds,
// each read at its first look in name order, while the bombs are read only
// in their senders' turns within their budgets, most of them still waiting
// at the end, and the service's memory and its bad documents stay within
// their bounds. Before, the relay's bundles and the NAT address's archives
// were one sender's archives each, a megabyte's first turn and then turns
// and budgets shared with the bombs': the bombs' first turns spent the
// budget of all senders, and the honest reports waited for the next period.
// Scaled down: every bound of one file and one post 1 MiB on both sides, a
// file's decompression 4 MiB, the budgets 8 MiB a sender and 32 MiB in
// all, over an hour.
TEST_F(ArchivesInTurnsRoadTest, HonestContentGoesInAtOnceBesideBombsFromFortyAddresses) {
    const std::uint32_t bound = 1u << 20;
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey));
    for (const char* name : {"MaxPostLength", "MaxCompressedSize"})
        ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey, name, bound));
    for (const char* name : {"MaximumCompressedMessageSize", "MaximumMessageSize"})
        ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, name, bound));
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "MaximumDecompressedFileBytes", 4u << 20));
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "MaximumDecompressedSenderBytes", 8u << 20));
    ASSERT_TRUE(
        WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "MaximumDecompressedAllSendersBytes", 32u << 20));
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, "DecompressionPeriodSeconds", 3600));
    rootserver_program_test::RunningRootServer server(*root_);
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    // The memory the checked build keeps of what it freed, to find uses
    // after the free (256 MiB by default, filled by hundreds of files read),
    // is the checker's, not the service's: four megabytes of it here.
    const char* const checks = std::getenv("ASAN_OPTIONS");
    const std::string quarantine =
        std::string(checks ? checks : "") + (checks && *checks ? ":" : "") + "quarantine_size_mb=4";
    service_test::ChildProcess service(kBombRoadFillingService, {"-d"},
                                       {{"NOTIFY_SOCKET", ""}, {"ASAN_OPTIONS", quarantine}});
    ASSERT_TRUE(WaitUntil([&] { return Log().find("Connected to local database.") != std::string::npos; })) << Log();

    // 3.9 MB from some seven hundred bytes: within a file's bound, past
    // honest content.
    constexpr int kBombs = 400;
    const std::string bomb = StoredChainBomb(260000, 0);
    ASSERT_FALSE(InflatesAsHonestContent(bomb.size(), 15 * 260000));
    for (int index = 0; index < kBombs; ++index)
        ASSERT_EQ(PostFrom(server.Port(), bomb, "127.0.7." + std::to_string(10 + index % 40)), "taken");

    std::vector<std::filesystem::path> bombFiles;
    for (const auto& entry : std::filesystem::directory_iterator(buffer_))
        if (!IsHandedBackReportName(entry.path().filename().string())) bombFiles.push_back(entry.path());

    // Computers 1000 on, reports of 45.6 KB: thirty plain and thirty agents'
    // archives waiting for a relay (with this server's bounds, so that its
    // bundles are ones its parent takes), and forty agents' archives from
    // behind one address; each more than a megabyte together, what a sender
    // could once decompress before the turns it shared with the bombs.
    ReportGeneratorOptions options;
    options.ComputerCount = 100;
    ReportGenerator generator(options);
    std::vector<std::string> reports = generator.MakeRound(true);
    for (std::size_t index = 0; index < reports.size(); ++index)
        reports[index] = road_test::WithLongProperty(std::move(reports[index]), 700, 45600, index);
    std::vector<std::string> relayed(reports.begin(), reports.begin() + 60);
    for (std::size_t index = 30; index < relayed.size(); ++index) relayed[index] = MakeReportBundle({relayed[index]});
    const auto started = std::chrono::steady_clock::now();
    RunningRelay relay(*root_, server.Port(), [&](const std::string& relayBuffer) {
        EXPECT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey));
        for (const char* name : {"MaxPostLength", "MaxCompressedSize"})
            EXPECT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, road_test::kPostResultsKey, name, bound));
        WritePlainReportFiles(FileLocation(relayBuffer), relayed, 1);
    });
    ASSERT_TRUE(relay.IsRunning()) << relay.Server().Child().Output();
    for (std::size_t index = 60; index < reports.size(); ++index)
        ASSERT_EQ(PostFrom(server.Port(), MakeReportBundle({reports[index]}), "127.0.6.1"), "taken");

    ASSERT_TRUE(WaitUntilWithinWork(
        [&] { return CountNow("select count(*) from COMPUTERS") == 100; }, service.Pid(),
        std::chrono::milliseconds(ProcessCPUMilliseconds(service.Pid())) + std::chrono::seconds(30)))
        << "in: " << CountNow("select count(*) from COMPUTERS") << ", relay waiting " << relay.Waiting()
        << ", service processor time " << ProcessCPUMilliseconds(service.Pid()) << " ms\n"
        << Log();
    RecordProperty(
        "HonestInMilliseconds",
        std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
    // The bombs stay contained: the budget of all senders is spent, and the
    // bombs that are not wait for it.
    ASSERT_TRUE(WaitUntilWithinWork(
        [&] {
            return Log().find("Report archives of every sender wait for the next 3600 seconds") != std::string::npos;
        },
        service.Pid(), std::chrono::milliseconds(ProcessCPUMilliseconds(service.Pid())) + std::chrono::seconds(30)))
        << Log();
    const std::uint64_t peakKiB = [&] {
        std::ifstream status("/proc/" + std::to_string(service.Pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
        return 0ull;
    }();
    StopService(service);
    const auto left = std::count_if(bombFiles.begin(), bombFiles.end(),
                                    [](const auto& path) { return std::filesystem::exists(path); });
    // What 32 MiB allows: the first bombs met, read whole in their turns
    // while the budget was still free (a look of a megabyte and 3.9 MB
    // each), until the looks and they spent it.
    EXPECT_GE(left, kBombs - 8);
    std::size_t badDocuments = 0;
    std::uintmax_t badBytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root_->Path() + "/bad")) {
        ++badDocuments;
        badBytes += entry.file_size();
    }
    EXPECT_LE(badDocuments, 50u);
    EXPECT_LE(badBytes, 256u << 20);
    // As the README's bound for the checked build, a bomb's file bound and
    // the pass's messages on top of the program's 100 MiB.
    EXPECT_LT(peakKiB, 192u * 1024) << "peak resident memory in KiB";
    RecordProperty("PeakMemoryKiB", std::to_string(peakKiB));
    RecordProperty("BombsLeft", std::to_string(left));
    EXPECT_EQ(CountNow("select count(*) from COMPUTERS"), 100);
}

}  // namespace
