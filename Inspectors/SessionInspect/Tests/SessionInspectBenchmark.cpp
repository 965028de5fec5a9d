// What two questions cost over a deployment of 100,000 computers and 1,000
// Patchels held by a session: the relevance page's evaluation (parse,
// evaluate through the session inspectors, answers as text) beside the
// private PostgreSQL answering the equivalent SQL over the same rows through
// ODBC, in the same run. Each round is timed alone; p50_ms and p99_ms are the
// figures (README.md has the last ones). The deployment is the tests' one
// (deployment.sql's properties, Patchels and actions over every computer)
// with the computers and Patchels added by SQL.
//
//   session_inspect_benchmark [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Inspectors/SessionInspect/Tests/SessionInspectDeployment.h"

namespace {

constexpr int kComputers = 100000;   // IDs from 1000, the generator's eight among them
constexpr int kPatchels = 1000;      // of the external site, IDs from 1
constexpr int kRelevantEvery = 100;  // a computer needs Patchel p when (p + computer) % 100 = 0
constexpr int kOneComputer = 54321;

// Times every round alone and gives the median and the 99th percentile.
void Measure(benchmark::State& state, const std::function<void()>& round) {
    std::vector<double> milliseconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        round();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        milliseconds.push_back(elapsed.count() * 1000.0);
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    auto at = [&](double share) {
        const auto index = static_cast<std::size_t>(share * static_cast<double>(milliseconds.size()));
        return milliseconds[std::min(index, milliseconds.size() - 1)];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
}

class SessionInspectBenchmark : public SessionInspectDeployment {
protected:
    void AddRows() override {
        const std::string last = std::to_string(1000 + kComputers - 1);
        Execute(
            "insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) select g, timestamp "
            "'2026-03-04 05:06:07', 1 from generate_series(1008, " +
            last + ") g");
        Execute(
            "insert into QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, "
            "ResultsCount, ResultsText, ReportNumber) select 1, 1, 1, g, 0, 0, 1, 'SIM-' || g || E'\\n', 1 from "
            "generate_series(1008, " +
            last + ") g");
        const std::string site = "(select Sitename from SITENAMEMAP where SiteID = 2)";
        Execute(
            "insert into EXTERNAL_OBJECT_DEFS (Sitename, ID, IsPatchel, Version, ParentID, CreationTime, "
            "UserName, ContentType, Name, Fields) select " +
            site +
            ", g, 1, decode('00000001', 'hex'), 0, timestamp '2026-03-04 05:06:07', 'loader', 0, 'Patchel ' || "
            "g, convert_to('<?xml version=\"1.0\" encoding=\"UTF-8\"?><Object><Fields><Name>Relevance</Name>"
            "<Number>1</Number><Contents>true</Contents></Fields><Fields><Name>__FieldCount</Name><Number>0"
            "</Number><Contents>2</Contents></Fields></Object>', 'UTF8') from generate_series(21, " +
            std::to_string(kPatchels) + ") g");
        Execute("insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) select " + site +
                ", g, 1, decode('00000001', 'hex'), decode('00000001', 'hex') from generate_series(21, " +
                std::to_string(kPatchels) + ") g");
        Execute(
            "insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, FirstBecameRelevant, "
            "LastBecameRelevant, ReportNumber) select 2, p, c, 1, timestamp '2026-03-04 05:06:07', timestamp "
            "'2026-03-04 05:06:07', 1 from generate_series(1000, " +
            last + ") c, generate_series(1, " + std::to_string(kPatchels) + ") p where (p + c) % " +
            std::to_string(kRelevantEvery) + " = 0 on conflict do nothing");
    }
};

TEST_F(SessionInspectBenchmark, AgainstTheEquivalentSQL) {
    struct Question {
        const char* name;
        std::string expression;
        std::string sql;
    };
    const std::string one = std::to_string(kOneComputer);
    const std::vector<Question> questions = {
        {"CountDebian",
         "number of vnt computers whose (value of result from (vnt property \"OS\") of it contains \"Debian\")",
         "select count(*) from COMPUTERS c join QUESTIONRESULTS q on q.ComputerID = c.ComputerID and q.SiteID = 1 "
         "and q.AnalysisID = 20 and q.PropertyID = 1 where c.IsDeleted = 0 and q.IsFailure = 0 and q.ResultsText "
         "like '%Debian%'"},
        {"RelevantPatchelsOfOneComputer", "names of relevant patchels of vnt computers whose (id of it = " + one + ")",
         "select d.Name from PATCHELRESULTS r join SITENAMEMAP s on s.SiteID = r.SiteID join EXTERNAL_OBJECT_DEFS d "
         "on d.Sitename = s.Sitename and d.ID = r.ID and d.IsPatchel = 1 where r.ComputerID = " +
             one + " and r.IsRelevant = 1 order by d.Name"},
    };
    ASSERT_EQ(Rows("select count(*) from COMPUTERS"), std::to_string(kComputers));
    std::unique_ptr<SessionDataContext> data = MakeDataContext(false);
    for (const Question& question : questions) {
        // Both give the same answer before either is timed (the Patchel
        // names in the order SQL sorts them).
        std::vector<std::string> names = QueryColumn(question.sql);
        std::string relevance = Evaluate(*data, question.expression);
        std::vector<std::string> values;
        std::stringstream split(relevance);
        for (std::string value; std::getline(split, value, '|');) values.push_back(value);
        std::sort(values.begin(), values.end());
        ASSERT_EQ(JoinedAnswers(values), JoinedAnswers(names)) << question.expression;
        std::cout << question.name << ": " << relevance << "\n";

        benchmark::RegisterBenchmark(
            (std::string(question.name) + "/relevance").c_str(),
            [&, question](benchmark::State& state) {
                Measure(state, [&] { benchmark::DoNotOptimize(Evaluate(*data, question.expression)); });
            })
            ->Iterations(100)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(question.name) + "/PostgreSQL").c_str(),
                                     [&, question](benchmark::State& state) {
                                         Measure(state, [&] { benchmark::DoNotOptimize(QueryColumn(question.sql)); });
                                     })
            ->Iterations(100)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
}

// Both inspector libraries, loaded as the server loads them.
class LibrariesLoaded : public ::testing::Environment {
public:
    void SetUp() override {
        LoadEngineAndBaseInspectors();
        LoadInspectorLibrary(SESSION_INSPECT_PATH);
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    benchmark::Initialize(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new LibrariesLoaded);
    const int failed = RUN_ALL_TESTS();
    benchmark::Shutdown();
    return failed;
}
