// Reports holding a value the database cannot hold, among honest reports of
// the same archive, through the running root server, relays and filling
// service with statistics kept: each such report is refused alone (a
// statistic only that statistic) with a line naming the value, and every
// honest report of its archive or relay's bundle goes in once.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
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

const std::string kRefusedValuesFillingService = VNT_REPORTINGEST_PATH;
// A floating-point statistic of the action site beside the generator's.
constexpr std::uint32_t kFloatStatisticRow = kGeneratedFirstStatisticRow + 2;
constexpr std::uint32_t kReportsAnArchive = 3;

std::string WithPropertyRow(std::string report, const std::string& row) {
    const std::size_t section = report.find("SiteSubType: RetrievedProperties");
    return report.insert(report.find("===\n", section), row);
}

// The text after the first `mark`, up to the next character that is no
// digit or point, made `value`; empty when the report has no `mark`.
std::string ReplacedAfter(std::string report, const std::string& mark, const std::string& value) {
    const std::size_t at = report.find(mark);
    if (at == std::string::npos) return std::string();
    const std::size_t start = at + mark.size();
    return report.replace(start, report.find_first_not_of("0123456789.", start) - start, value);
}

std::string WithDate(std::string report, const std::string& date) {
    const std::size_t at = report.find("\nDate: ") + 7;
    return report.replace(at, report.find('\n', at) - at, date);
}

// The first action's id made `value`.
std::string WithFirstActionID(std::string report, const std::string& value) {
    const std::size_t start = report.find("\n\n", report.find("SiteSubType: ActionResults")) + 2;
    return report.replace(start, report.find_first_not_of("0123456789", start) - start, value);
}

struct Spoiling {
    std::function<std::string(const std::string&)> spoil;
    const char* line;  // the line of the refusal holds this
    bool statistic;    // the statistic alone is dropped, the report goes in
};

std::vector<Spoiling> Spoilings() {
    // The value of the timed statistic, which the bins take at once, also
    // of a computer's first report.
    const auto statistic = [](const char* value) {
        return [value](const std::string& r) { return ReplacedAfter(r, " ), ", value); };
    };
    return {
        {statistic("1e77"), "The report's statistic 1e+77 is beyond", true},
        {statistic("1e100"), "The report's statistic 1e+100 is beyond", true},
        {statistic("1e308"), "The report's statistic 1e+308 is beyond", true},
        {statistic("-1.7e308"), "The report's statistic -1.7e+308 is beyond", true},
        {statistic("1e400"), "The report's statistic inf is beyond", true},
        {[](const std::string& r) { return WithDate(r, "Mon, 01 Jan 0001 00:00:00 +0000"); },
         "The report's date 0001-01-01 00:00:00 UTC is beyond what the database holds", false},
        {[](const std::string& r) { return WithDate(r, "Sat, 31 Dec 1814 12:00:00 +0000"); },
         "The report's date 1814-12-31 12:00:00 UTC is beyond", false},
        {[](const std::string& r) { return WithDate(r, "Fri, 31 Dec 9999 23:59:59 -2359"); },
         "The report's date 10000-01-01 23:58:59 UTC is beyond", false},
        {[](const std::string& r) { return WithFirstActionID(r, "4294967295"); },
         "The report's action id 4294967295 is beyond what the database holds (at most 2147483647).", false},
        {[](const std::string& r) { return ReplacedAfter(r, ":ac=", "70000"); },
         "The report's action retry count 65535 is beyond what the database holds (at most 32767).", false},
    };
}

class RefusedValuesRoadTest : public fill_service_test::FillServiceTest {
protected:
    void SetUp() override {
        FillServiceTest::SetUp();
        if (HasFatalFailure()) return;
        // The two statistics the reports carry are kept.
        for (const std::uint32_t id : {kGeneratedFirstStatisticRow + 1, kFloatStatisticRow}) {
            Execute(
                "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, "
                "ContentType, Name, Fields) values (" +
                std::to_string(id) +
                ", 0, decode('00000001', 'hex'), 0, timestamp '2026-03-04 05:06:07', 'admin', 5, 'Load', " +
                FieldsExpression({{"KeepStatistics", 0, "Yes"}}) + ")");
            Execute(
                "insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) values ('ActionSite', " +
                std::to_string(id) + ", 0, decode('00000001', 'hex'), decode('00000001', 'hex'))");
        }
    }

    // Full reports of `count` computers from `first` on, each with the
    // floating-point statistic 2.5.
    static std::vector<std::string> HonestReports(std::uint32_t first, std::uint32_t count) {
        ReportGeneratorOptions options;
        options.ComputerCount = count;
        options.FirstComputerID = first;
        ReportGenerator generator(options);
        std::vector<std::string> reports = generator.MakeRound(true);
        const std::string row = std::to_string(kFloatStatisticRow);
        for (std::string& report : reports)
            report = WithPropertyRow(std::move(report), row + "i: floating point\n" + row + ": 2.5\n");
        return reports;
    }

    struct Spoilt {
        std::uint32_t computer;
        const Spoiling* how;
    };
    // Every honest computer in once, every spoilt one as its spoiling says,
    // with its line.
    void ExpectFilled(const std::vector<std::uint32_t>& honest, const std::vector<Spoilt>& spoilt) {
        std::string ids;
        for (const std::uint32_t computer : honest) ids += (ids.empty() ? "" : ", ") + std::to_string(computer);
        const long long honestIn = CountNow("select count(*) from COMPUTERS where ComputerID in (" + ids + ")");
        EXPECT_EQ(honestIn, static_cast<long long>(honest.size()));
        std::cout << "honest reports in the database: " << honestIn << " of " << honest.size() << "\n";
        for (const std::uint32_t computer : honest)
            EXPECT_EQ(CountNow("select count(*) from COMPUTERS where ReportNumber = 1 and ComputerID = " +
                               std::to_string(computer)),
                      1)
                << computer;
        // Whether one line of the log holds both texts, in that order.
        const auto lineWith = [](const std::string& log, const std::string& first, const std::string& then) {
            for (std::size_t at = log.find(first); at != std::string::npos; at = log.find(first, at + 1)) {
                const std::size_t later = log.find(then, at);
                if (later != std::string::npos && log.find('\n', at) > later) return true;
            }
            return false;
        };
        const auto named = [&](const std::string& log, const Spoilt& one) {
            const std::string computer = std::to_string(one.computer);
            if (one.how->statistic) return lineWith(log, ") from computer " + computer + ": ", one.how->line);
            return lineWith(log,
                            "Chunk of compressed file in buffer holds a value the database cannot hold; discarding "
                            "chunk.  (" +
                                std::string(one.how->line),
                            "(computer " + computer + ", report 1)");
        };
        // The lines reach the log file a little after the rows commit.
        EXPECT_TRUE(WaitUntil([&] {
            const std::string log = Log();
            for (const Spoilt& one : spoilt)
                if (!named(log, one)) return false;
            return true;
        }));
        const std::string log = Log();
        for (const Spoilt& one : spoilt) {
            const std::string computer = std::to_string(one.computer);
            EXPECT_EQ(CountNow("select count(*) from COMPUTERS where ComputerID = " + computer),
                      one.how->statistic ? 1 : 0)
                << one.how->line;
            EXPECT_TRUE(named(log, one)) << computer << ": " << one.how->line;
        }
        // The honest statistics are in beside the dropped ones: every
        // computer's sample, and the timed values' bins.
        EXPECT_EQ(CountNow("select count(*) from STATISTICAL_SAMPLES where AnalysisID = " +
                           std::to_string(kFloatStatisticRow)),
                  CountNow("select count(*) from COMPUTERS"));
        EXPECT_GT(CountNow("select count(*) from STATISTICAL_BINS where IntegralT_SumC_1 > 0 and AnalysisID = " +
                           std::to_string(kGeneratedFirstStatisticRow + 1)),
                  0);
    }
};

// Archives of three reports posted to the root server and relays' bundles
// of seven plain reports, each value at the start, in the middle and at the
// end of one of each. Before, a statistic of 1e77 or more made the
// database refuse the whole file and a date outside the years 1815 to 9999
// lost the reports after it; action ids and retry counts past their columns
// went in as other numbers.
TEST_F(RefusedValuesRoadTest, OnlyTheReportOfAValueTheDatabaseCannotHoldIsRefused) {
    rootserver_program_test::RunningRootServer server(*root_);
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    service_test::ChildProcess service(kRefusedValuesFillingService, {"-d"}, {{"NOTIFY_SOCKET", ""}});
    const std::vector<Spoiling> spoilings = Spoilings();
    std::vector<std::uint32_t> honest;
    std::vector<Spoilt> spoilt;
    std::uint32_t next = 1000;
    // The reports of one archive or bundle, spoilt at the places given.
    const auto batch = [&](std::uint32_t count, const std::vector<std::pair<std::size_t, const Spoiling*>>& places) {
        std::vector<std::string> reports = HonestReports(next, count);
        for (std::uint32_t index = 0; index < count; ++index) {
            const Spoiling* how = nullptr;
            for (const auto& [place, spoiling] : places)
                if (place == index) how = spoiling;
            if (how) {
                const std::string spoiled = how->spoil(reports[index]);
                EXPECT_FALSE(spoiled.empty()) << how->line;
                reports[index] = spoiled;
                spoilt.push_back({next + index, how});
            } else {
                honest.push_back(next + index);
            }
        }
        next += count;
        return reports;
    };

    // An archive of three reports posted straight to the root server.
    for (const Spoiling& spoiling : spoilings) {
        for (std::size_t place = 0; place < kReportsAnArchive; ++place) {
            const std::vector<std::string> reports = batch(kReportsAnArchive, {{place, &spoiling}});
            ASSERT_EQ(PostFrom(server.Port(), MakeReportBundle(reports), "127.0.6.1"), "taken");
        }
    }
    // A relay's bundle of seven reports, three of them spoilt: its first,
    // middle and last, each value once in each place over the bundles.
    std::vector<std::unique_ptr<RunningRelay>> relays;
    for (std::size_t bundle = 0; bundle < spoilings.size(); ++bundle) {
        const std::vector<std::string> reports = batch(7, {{0, &spoilings[bundle]},
                                                           {3, &spoilings[(bundle + 1) % spoilings.size()]},
                                                           {6, &spoilings[(bundle + 2) % spoilings.size()]}});
        relays.push_back(std::make_unique<RunningRelay>(*root_, server.Port(), [&](const std::string& buffer) {
            WritePlainReportFiles(FileLocation(buffer), reports, 1);
        }));
        ASSERT_TRUE(relays.back()->IsRunning()) << relays.back()->Server().Child().Output();
    }

    const auto filled = [&] {
        for (const auto& relay : relays)
            if (relay->Waiting() != 0) return false;
        long long expected = static_cast<long long>(honest.size());
        for (const Spoilt& one : spoilt) expected += one.how->statistic ? 1 : 0;
        return BufferFiles() == 0 && CountNow("select count(*) from COMPUTERS") == expected;
    };
    EXPECT_TRUE(WaitUntil(filled)) << Log();
    ExpectFilled(honest, spoilt);
    StopService(service);
}

}  // namespace
