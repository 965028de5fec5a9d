// What relevance questions cost over deployments of a real size held by a
// session: 10,000 computers with a result of each of 1,000 Patchels, and
// 100,000 computers with a result of each of 200 Patchels (every second one
// relevant). Each question is the relevance page's evaluation (parse,
// evaluate through the session inspectors, answers as text), timed beside
// the private PostgreSQL answering the equivalent SQL over the same rows
// through ODBC in the same run, after both answers were checked equal. Each
// round is timed alone; p50_ms and p99_ms are the figures (README.md has the
// last ones).
//
// A deployment is the tests' one (deployment.sql's properties, Patchels and
// actions over every computer) with the computers, their names and the
// Patchel results added by SQL. It takes minutes to fill, so it is kept in a
// database of its own (vnt_kept_inspect_<computers>x<results>, owned by the
// role vnt_kept_deployments) and used again by the next run; a database whose
// filling did not complete, or was made from another recipe, is filled anew.
// The two deployments are loaded one after the other, never both at once.
//
//   session_inspect_benchmark [--gtest_filter=*Computers10000*] [--benchmark_filter=...]
//   drop them:  vntdb "drop database vnt_kept_inspect_10000x1000" (and _100000x200)

#include <benchmark/benchmark.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Database/Interface/ODBCStatement.h"
#include "Inspectors/SessionInspect/Tests/SessionInspectDeployment.h"
#include "WebReports/Data/Sessions/PatchelResultTimeStore.h"

namespace {

struct DeploymentSize {
    int computers;  // IDs from 1000, the generator's eight among them
    int results;    // a computer's results: one of each Patchel of the external site, IDs from 1
};

constexpr int kRelevantEvery = 2;  // Patchel p is relevant on computer c when (p + c) % 2 = 0
constexpr char kKeptOwner[] = "vnt_kept_deployments";
// Names the recipe of the kept rows: a database marked with another is made
// again.
constexpr char kRecipe[] = "session inspect deployment 2";

std::string KeptName(const DeploymentSize& size) {
    return "vnt_kept_inspect_" + std::to_string(size.computers) + "x" + std::to_string(size.results);
}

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

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

class SessionInspectBenchmark : public SessionInspectDeployment, public ::testing::WithParamInterface<DeploymentSize> {
protected:
    void SetUp() override {
        loadPasses_ = 3600 * 1000;  // an hour
        const auto start = std::chrono::steady_clock::now();
        SessionInspectDeployment::SetUp();
        std::cout << KeptName(GetParam()) << ": " << (reused_ ? "kept deployment reused" : "deployment filled in ")
                  << (reused_ ? "" : std::to_string(static_cast<int>(fillSeconds_)) + " s")
                  << "; database ready and session loaded " << static_cast<int>(SecondsSince(start))
                  << " s after the start" << std::endl;
    }

    // The kept database when its filling completed with this recipe, else
    // the test's own database filled and then kept under the name.
    void PrepareDatabase() override {
        const std::string kept = KeptName(GetParam());
        DatabaseConnection administrator(AdministratorSettings());
        ExecuteSQLStatement(administrator.GetODBCHandle(),
                            "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = '" +
                                std::string(kKeptOwner) + "') THEN CREATE ROLE " + kKeptOwner + " LOGIN PASSWORD '" +
                                kKeptOwner + "'; END IF; END $$");
        const std::vector<std::string> marks =
            ::QueryColumn(administrator,
                          "SELECT coalesce(shobj_description(oid, 'pg_database'), '') FROM "
                          "pg_database WHERE datname = '" +
                              kept + "'");
        reused_ = !marks.empty() && marks.front() == kRecipe;
        if (!reused_) {
            if (!marks.empty())
                ExecuteSQLStatement(administrator.GetODBCHandle(), "DROP DATABASE " + kept + " WITH (FORCE)");
            const auto start = std::chrono::steady_clock::now();
            SessionInspectDeployment::PrepareDatabase();
            for (const char* table : {"COMPUTERS", "QUESTIONRESULTS", "PATCHELRESULTS", "EXTERNAL_OBJECT_DEFS"})
                Execute(std::string("VACUUM (ANALYZE) ") + table);
            connection_.reset();
            role_->KeepDatabaseAs(kept, kKeptOwner);
            ExecuteSQLStatement(administrator.GetODBCHandle(),
                                "COMMENT ON DATABASE " + kept + " IS '" + std::string(kRecipe) + "'");
            fillSeconds_ = SecondsSince(start);
        }
        // From here on the test's statements reach the kept database.
        DatabaseConnectionSettings settings =
            DatabaseConnectionSettings::ForDSN(EnsurePrivateDatabase().dsn, kKeptOwner, kKeptOwner);
        settings.Database = kept;
        connection_ = std::make_unique<DatabaseConnection>(settings);
        // This run's test PKI signs the mastheads the session verifies.
        SetAdminField(*connection_, "Masthead", *masthead_);
        SignMastheads();
    }

    RemoteDatabaseEntry SessionEntry() const override {
        RemoteDatabaseEntry entry = Good("Main");
        entry.userName = kKeptOwner;
        entry.password = kKeptOwner;
        entry.database = KeptName(GetParam());
        return entry;
    }

    void AddRows() override {
        const DeploymentSize& size = GetParam();
        const std::string last = std::to_string(1000 + size.computers - 1);
        const std::string patchels = std::to_string(size.results);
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
            patchels + ") g");
        Execute("insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) select " + site +
                ", g, 1, decode('00000001', 'hex'), decode('00000001', 'hex') from generate_series(21, " + patchels +
                ") g");
        // A computer at a time in batches of 1,000 computers, each batch one
        // statement (the generator's own results of Patchels 1 to 20 stay).
        for (int first = 1000; first <= 1000 + size.computers - 1; first += 1000) {
            const std::string to = std::to_string(std::min(first + 999, 1000 + size.computers - 1));
            Execute(
                "insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, FirstBecameRelevant, "
                "LastBecameRelevant, LastBecameNonRelevant, ReportNumber) select 2, p, c, case when (p + c) % " +
                std::to_string(kRelevantEvery) +
                " = 0 then 1 else 0 end, timestamp '2026-03-04 05:06:07', case when (p + c) % " +
                std::to_string(kRelevantEvery) + " = 0 then timestamp '2026-03-04 05:06:07' end, case when (p + c) % " +
                std::to_string(kRelevantEvery) + " = 0 then null else timestamp '2026-03-05 06:07:08' end, 1 from " +
                "generate_series(" + std::to_string(first) + ", " + to + ") c, generate_series(1, " + patchels +
                ") p on conflict do nothing");
        }
    }

    bool reused_ = false;
    double fillSeconds_ = 0;
};

struct Question {
    const char* name;
    std::string expression;
    std::string sql;
};

TEST_P(SessionInspectBenchmark, AgainstTheEquivalentSQL) {
    const DeploymentSize& size = GetParam();
    const std::string one = std::to_string(1000 + size.computers / 2 + 21);
    const std::vector<Question> questions = {
        {"RelevantPatchelsOfOneComputer", "names of relevant patchels of vnt computers whose (id of it = " + one + ")",
         "select d.Name from PATCHELRESULTS r join SITENAMEMAP s on s.SiteID = r.SiteID join EXTERNAL_OBJECT_DEFS d "
         "on d.Sitename = s.Sitename and d.ID = r.ID and d.IsPatchel = 1 where r.ComputerID = " +
             one + " and r.IsRelevant = 1 order by d.Name"},
        {"CountNamesEndingIn7", "number of vnt computers whose (name of it ends with \"7\")",
         "select count(*) from COMPUTERS c join QUESTIONRESULTS q on q.ComputerID = c.ComputerID and q.SiteID = 1 "
         "and q.AnalysisID = 1 and q.PropertyID = 1 where c.IsDeleted = 0 and q.IsFailure = 0 and q.ResultsCount > 0 "
         "and split_part(q.ResultsText, E'\\n', 1) like '%7'"},
        {"CountDebian",
         "number of vnt computers whose (value of result from (vnt property \"OS\") of it contains \"Debian\")",
         "select count(*) from COMPUTERS c join QUESTIONRESULTS q on q.ComputerID = c.ComputerID and q.SiteID = 1 "
         "and q.AnalysisID = 20 and q.PropertyID = 1 where c.IsDeleted = 0 and q.IsFailure = 0 and q.ResultsText "
         "like '%Debian%'"},
    };
    ASSERT_EQ(Rows("select count(*) from COMPUTERS"), std::to_string(size.computers));
    const PatchelResultTimeStore& results = state_->FindSession(0)->GetPatchelResultTimeStore();
    ASSERT_EQ(std::to_string(results.GetResultCount()), Rows("select count(*) from PATCHELRESULTS"))
        << "the session holds every Patchel result";
    std::cout << "  the session holds " << results.GetResultCount() << " Patchel results in "
              << results.EstimateMemoryUsage() / (1024 * 1024) << " MiB ("
              << results.EstimateMemoryUsage() / std::max<std::uint64_t>(results.GetResultCount(), 1)
              << " bytes a result); PostgreSQL keeps them in "
              << Rows("select pg_total_relation_size('patchelresults') / 1048576") << " MiB; peak resident "
              << PeakResidentMegabytes() << " MiB" << std::endl;
    std::unique_ptr<SessionDataContext> data = MakeDataContext(false);
    const std::string prefix = std::to_string(size.computers) + "x" + std::to_string(size.results) + "/";
    for (const Question& question : questions) {
        // Both give the same answer before either is timed (the values in
        // the order SQL sorts them).
        std::vector<std::string> expected = QueryColumn(question.sql);
        std::string relevance = Evaluate(*data, question.expression);
        std::vector<std::string> values;
        std::stringstream split(relevance);
        for (std::string value; std::getline(split, value, '|');) values.push_back(value);
        std::sort(values.begin(), values.end());
        ASSERT_EQ(JoinedAnswers(values), JoinedAnswers(expected)) << question.expression;
        std::cout << "  " << question.name << ": " << values.size() << " values, "
                  << relevance.substr(0, std::min<std::size_t>(relevance.size(), 60)) << "\n";

        benchmark::RegisterBenchmark(
            (prefix + question.name + "/relevance").c_str(),
            [&, question](benchmark::State& state) {
                Measure(state, [&] { benchmark::DoNotOptimize(Evaluate(*data, question.expression)); });
            })
            ->Iterations(100)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + question.name + "/PostgreSQL").c_str(),
                                     [&, question](benchmark::State& state) {
                                         Measure(state, [&] { benchmark::DoNotOptimize(QueryColumn(question.sql)); });
                                     })
            ->Iterations(100)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    // A reporter of this run's own (the library's default one does not
    // survive a second run in one process), in colour only on a terminal.
    benchmark::ConsoleReporter reporter(isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_Color
                                                                   : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The next deployment registers its own; these point into this test.
    benchmark::ClearRegisteredBenchmarks();
}

// The name of a deployment's test ("Computers10000x1000").
std::string DeploymentTestName(const ::testing::TestParamInfo<DeploymentSize>& deployment) {
    return "Computers" + std::to_string(deployment.param.computers) + "x" + std::to_string(deployment.param.results);
}

INSTANTIATE_TEST_SUITE_P(Deployments, SessionInspectBenchmark,
                         ::testing::Values(DeploymentSize{10000, 1000}, DeploymentSize{100000, 200}),
                         DeploymentTestName);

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
