#include "ReportIngest/Batches/FillPass.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "Database/Interface/ODBCErrors.h"
#include "ReportIngest/Batches/FillPassInternal.h"
#include "ReportIngest/Batches/FillTestDatabase.h"
#include "ReportIngest/Batches/PassPipeline.h"
#include "ReportIngest/ClientRequests/ResendRequestQueue.h"
#include "ReportIngest/Queries/SiteContentLookups.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/ReportSender/HandedBackReports.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/Time/Clock.h"

namespace {

// Relevant Patchel count of a generated message: "+" and "=" entries.
int RelevantEntries(const std::string& message) {
    int relevant = 0;
    std::istringstream lines(message);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > 1 && (line[0] == '+' || line[0] == '=') && std::isdigit(static_cast<unsigned char>(line[1])))
            ++relevant;
    }
    return relevant;
}

class FillPassTest : public FillTestDatabase {
protected:
    void SetUp() override {
        FillTestDatabase::SetUp();
        if (HasFatalFailure()) return;
        folder_ = std::make_unique<test_support::TemporaryFolder>("fillpass");
        std::filesystem::create_directory(folder_->Path() + "/buffer");
        std::filesystem::create_directory(folder_->Path() + "/bad");
        settings_.BufferDir = folder_->Path() + "/buffer";
        LoadReservedAnalyses(Handle(), reserved_);
        log_ = std::make_unique<LogWriterRegistration>(
            std::make_unique<CapturingLogWriter>(lines_, std::initializer_list<std::string>{"critical", "debug"}));
    }
    void TearDown() override {
        log_.reset();
        if (HasFailure()) {
            for (const std::string& line : lines_.Lines()) std::cerr << "log: " << line << "\n";
        }
        folder_.reset();
        FillTestDatabase::TearDown();
    }

    FillPassContext Context(SQLHDBC connection) {
        FillPassContext context;
        context.connection = connection;
        context.settings = &settings_;
        context.reservedAnalyses = &reserved_;
        context.state = &state_;
        context.serverURL = "http://127.0.0.1:1";
        context.reportNumbers = &numbers_;
        context.resendQueue = &resends_;
        context.stopFlag = &stop_;
        const std::string bad = folder_->Path() + "/bad";
        context.badDocuments.directory = [bad] { return bad; };
        context.badDocuments.keep = [] { return 50u; };
        // The COPY sessions, as the service opens them; one found broken
        // (its connection ended by a test) is opened again, as the service's
        // next connected run would.
        sessions_.resize(sessionCount_);
        for (auto& session : sessions_) {
            if (!session || !session->IsConnected())
                session = OpenSessionBeside(connection_->GetODBCHandle(), connection_->GetSettings());
            context.copySessions.push_back(session.get());
        }
        return context;
    }
    // Further sessions the passes write over, their rows split by computer.
    void UseWriters(int count) { sessionCount_ = static_cast<std::size_t>(count) + 1; }
    // Passes until the buffer is empty; the number of passes.
    int RunPasses(SQLHDBC connection) {
        int passes = 0;
        for (;;) {
            FillPass pass(Context(connection));
            pass.Run();
            ++passes;
            if (!pass.IsGroupFull()) return passes;
        }
    }
    // The same, each pass reading the next one's files while it writes, as
    // the service runs them; the messages each pass took.
    std::vector<std::uint32_t> RunPipelinedPasses(SQLHDBC connection) {
        PassPipeline pipeline(&stop_);
        std::vector<std::uint32_t> accepted;
        for (;;) {
            FillPass pass(Context(connection));
            pipeline.Run(pass, true);
            accepted.push_back(pass.GetAcceptedMessageCount());
            if (!pass.IsGroupFull() && !pipeline.CollectNextFiles()) return accepted;
        }
    }
    // A session ends itself as it inserts an action result (written after
    // the computers, Patchel and property results); dropped with
    // "drop trigger end_session on ACTIONRESULTS".
    void EndSessionsWritingActionResults() {
        Execute(
            "create function end_session() returns trigger language plpgsql as "
            "$$ begin perform pg_terminate_backend(pg_backend_pid()); return new; end $$");
        Execute(
            "create trigger end_session before insert on ACTIONRESULTS for each row execute function end_session()");
    }
    // Entries of the buffer but for the files handed back for reuse: what
    // waits for a pass.
    std::size_t BufferFiles() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder_->Path() + "/buffer"))
            if (!IsHandedBackReportName(entry.path().filename().string())) ++count;
        return count;
    }
    FileLocation Buffer() const { return FileLocation(folder_->Path() + "/buffer"); }
    // Whether a line logged so far holds the text.
    bool Logged(const std::string& text) {
        LogManager::Instance().Flush();
        for (const std::string& line : lines_.Lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // The rows that the generator's reports of every computer must leave.
    void ExpectRowsOf(ReportGenerator& generator, const std::vector<std::string>& lastRound) {
        const long long computers = generator.GetOptions().ComputerCount;
        EXPECT_EQ(Count("select count(*) from COMPUTERS"), computers);
        EXPECT_EQ(Count("select count(*) from COMPUTERS where ReportNumber = " +
                        std::to_string(generator.LastReportNumber(0))),
                  computers);
        EXPECT_EQ(Count("select count(*) from COMPUTERS where IsRelay = 1"), (computers + 9) / 10);
        EXPECT_EQ(Count("select count(*) from PATCHELRESULTS"), computers * 20);
        long long relevant = 0;
        for (const std::string& message : lastRound) relevant += RelevantEntries(message);
        EXPECT_EQ(Count("select count(*) from PATCHELRESULTS where IsRelevant = 1"), relevant);
        EXPECT_EQ(Count("select count(*) from ACTIONRESULTS"), computers * 5);
        EXPECT_EQ(Count("select count(*) from QUESTIONRESULTS"), computers * 14);
        EXPECT_EQ(Count("select count(*) from COMPUTER_ADMINISTRATORS where IsAdministerable = 1 and UserID = " +
                        std::to_string(kAdministratorUserID)),
                  computers);
        const std::string first = std::to_string(generator.ComputerID(0));
        EXPECT_EQ(QueryText("select ResultsText from QUESTIONRESULTS where SiteID = 1 and AnalysisID = 1 and "
                            "PropertyID = 1 and ComputerID = " +
                            first),
                  "SIM-" + first + "\n");
        EXPECT_EQ(QueryText("select ResultsText from QUESTIONRESULTS where SiteID = 1 and AnalysisID = 11 and "
                            "ComputerID = " +
                            first),
                  "first value\nsecond%25value\n");
        EXPECT_EQ(QueryText("select ResultsCount from QUESTIONRESULTS where SiteID = 2 and AnalysisID = 100 and "
                            "PropertyID = 3 and ComputerID = " +
                            first),
                  "1");
    }

    ReportIngestSettings settings_;
    ReservedAnalyses reserved_;
    FillPassState state_;
    ReportNumberMap numbers_;
    ResendRequestQueue resends_;
    std::atomic<bool> stop_{false};
    std::unique_ptr<test_support::TemporaryFolder> folder_;
    CapturedLines lines_;
    std::unique_ptr<LogWriterRegistration> log_;
    std::size_t sessionCount_ = 1;
    std::vector<std::unique_ptr<PostgreSQLSession>> sessions_;
};

// Over four connections at once, the rows split by computer: the same rows.
TEST_F(FillPassTest, ReportsOfHundredsOfComputersBecomeExactlyTheExpectedRows) {
    UseWriters(3);
    ReportGeneratorOptions options;
    options.ComputerCount = 300;
    ReportGenerator generator(options);
    // A full refresh of every computer as plain files, then the next report of
    // each in bundles of 50 (one of them nested in another bundle).
    WritePlainReportFiles(Buffer(), generator.MakeRound(true), 1);
    const std::vector<std::string> second = generator.MakeRound(false);
    for (std::size_t start = 0; start < second.size(); start += 50) {
        std::vector<std::string> records(second.begin() + static_cast<long>(start),
                                         second.begin() + static_cast<long>(start + 50));
        if (start == 0) records = {MakeReportBundle(records, false)};
        WriteReportBundleFile(
            FileLocation(folder_->Path() + "/buffer/10000000000000" + std::to_string(10 + start / 50)), records);
    }
    RunPasses(Handle());
    EXPECT_EQ(BufferFiles(), 0u);
    EXPECT_EQ(resends_.Size(), 0u) << "no report was refused for a gap";
    ExpectRowsOf(generator, second);
    EXPECT_EQ(numbers_.size(), 300u);
}

// A computer's first full refresh goes straight into the tables and needs
// no stale reset; one that has rows already (here a Patchel result another
// server's database brought before the computer's first report here) still
// has the rows it did not report reset, in the same pass.
TEST_F(FillPassTest, FullRefreshResetsTheUnreportedRowsOfComputersThatHadRows) {
    UseWriters(1);
    ReportGeneratorOptions options;
    options.ComputerCount = 40;
    ReportGenerator generator(options);
    const std::string known = std::to_string(generator.ComputerID(3));
    Execute(
        "insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, ReportNumber, FirstBecameRelevant, "
        "LastBecameRelevant) values (1, 99999, " +
        known + ", 1, 1, '2024-01-01', '2024-01-01')");
    const std::vector<std::string> round = generator.MakeRound(true);
    WritePlainReportFiles(Buffer(), round, 1);
    RunPasses(Handle());
    EXPECT_EQ(BufferFiles(), 0u);
    EXPECT_EQ(QueryText("select IsRelevant || ' ' || (LastBecameNonRelevant is not null) from PATCHELRESULTS "
                        "where ID = 99999"),
              "0 true");
    EXPECT_EQ(Count("select count(*) from PATCHELRESULTS where ID <> 99999"), 40 * 20);
    long long relevant = 0;
    for (const std::string& message : round) relevant += RelevantEntries(message);
    EXPECT_EQ(Count("select count(*) from PATCHELRESULTS where IsRelevant = 1"), relevant);
    EXPECT_EQ(Count("select count(*) from PATCHELRESULTS where IsRelevant = 1 and FirstBecameRelevant is null"), 0);
    EXPECT_EQ(Count("select count(*) from COMPUTERS"), 40);
    EXPECT_EQ(Count("select count(*) from QUESTIONRESULTS"), 40 * 14);
    EXPECT_EQ(Count("select count(*) from ACTIONRESULTS"), 40 * 5);
}

// Statistics of different computers add into the same bins of their
// property: written over four connections, they must neither wait on each
// other's uncommitted bins nor count twice. Two rounds an hour apart, each
// of every computer, give the same bins as one connection does.
TEST_F(FillPassTest, StatisticsOfManyComputersOverSeveralConnectionsSumAsOnOne) {
    const auto binTotals = [this] {
        return QueryText(
            "select count(*) || ' ' || coalesce(sum(IntegralT_SumC_1), 0) || ' ' || "
            "coalesce(sum(IntegralT_SumC_SumV_X), 0) from STATISTICAL_BINS");
    };
    // Whole seconds, two hours ago: both fills send the same times.
    const Instant start((GetCurrentInstant().GetSeconds() - 7200) * 1'000'000);
    const auto fill = [this, start](int writers) {
        UseWriters(writers);
        for (const std::int32_t row : {kGeneratedFirstStatisticRow, kGeneratedFirstStatisticRow + 1})
            state_.statisticalProperties.insert(RetrievedPropertyID{kActionSiteID, row, 1});
        ReportGeneratorOptions options;
        options.ComputerCount = 40;
        options.Date = start;
        ReportGenerator first(options);
        WritePlainReportFiles(Buffer(), first.MakeRound(true), 1);
        RunPasses(Handle());
        options.Date = options.Date + TimeInterval::Hours(1);
        ReportGenerator second(options);
        for (std::uint32_t i = 0; i < options.ComputerCount; ++i)
            second.SetLastReportNumber(i, first.LastReportNumber(i));
        WritePlainReportFiles(Buffer(), second.MakeRound(false), 100);
        RunPasses(Handle());
        EXPECT_EQ(BufferFiles(), 0u);
        EXPECT_EQ(Count("select count(*) from STATISTICAL_SAMPLES"), 2 * 40);
    };
    fill(3);
    const std::string overFour = binTotals();
    EXPECT_NE(overFour.substr(0, 2), "0 ") << "the statistics reached no bin";

    Execute("delete from STATISTICAL_BINS");
    Execute("delete from STATISTICAL_SAMPLES");
    Execute("delete from QUESTIONRESULTS");
    Execute("delete from COMPUTERS");
    numbers_.clear();
    fill(0);
    EXPECT_EQ(binTotals(), overFour);
}

TEST_F(FillPassTest, GroupLimitSplitsPassesAndEveryFileIsTakenOnce) {
    settings_.MaximumMessageGroupSize = 40;
    ReportGeneratorOptions options;
    options.ComputerCount = 100;
    ReportGenerator generator(options);
    WritePlainReportFiles(Buffer(), generator.MakeRound(true), 1);
    EXPECT_EQ(RunPasses(Handle()), 3);
    EXPECT_EQ(BufferFiles(), 0u);
    EXPECT_EQ(Count("select count(*) from COMPUTERS where ReportNumber = 1"), 100);
}

TEST_F(FillPassTest, CorruptFileIsKeptAsBadDocumentAndTheOthersAreStillTaken) {
    ReportGeneratorOptions options;
    options.ComputerCount = 20;
    ReportGenerator generator(options);
    std::vector<std::string> round = generator.MakeRound(true);
    WritePlainReportFiles(Buffer(), {round.begin(), round.begin() + 10}, 1);
    WriteBytesToFile(ConstData("ResultsMessageVersion: 1.4\nComputerID: not a number\n===\n"),
                     FileLocation(folder_->Path() + "/buffer/00000000000000AA"));
    // An archive whose middle record is damaged: the others are taken.
    std::vector<std::string> records(round.begin() + 10, round.end());
    records.insert(records.begin() + 5, "ResultsMessageVersion: 1.4\nComputerID: 12x\n===\n");
    WriteReportBundleFile(FileLocation(folder_->Path() + "/buffer/00000000000000BB"), records);
    RunPasses(Handle());
    EXPECT_EQ(BufferFiles(), 0u);
    EXPECT_TRUE(std::filesystem::exists(folder_->Path() + "/bad/00000000000000AA"));
    EXPECT_TRUE(std::filesystem::exists(folder_->Path() + "/bad/00000000000000BB"));
    EXPECT_EQ(Count("select count(*) from COMPUTERS"), 20);
}

// A report that fails after it was taken (a bad number in an action status,
// below its Patchel results) leaves nothing: no rows, no report number. The
// archive it came in is kept as a bad document, its other reports are taken,
// and the computer's next report finds the gap and asks for a resend.
TEST_F(FillPassTest, ReportThatFailsAfterItWasTakenLeavesNothing) {
    ReportGeneratorOptions options;
    options.ComputerCount = 6;
    ReportGenerator generator(options);
    std::vector<std::string> round = generator.MakeRound(true);
    const std::string spoiled = std::to_string(generator.ComputerID(2));
    const std::size_t status = round[2].find(":ac=");
    ASSERT_NE(status, std::string::npos);
    round[2].insert(status + 4, "x");
    WriteReportBundleFile(FileLocation(folder_->Path() + "/buffer/00000000000000CC"), round);
    RunPasses(Handle());
    EXPECT_EQ(BufferFiles(), 0u);
    EXPECT_TRUE(std::filesystem::exists(folder_->Path() + "/bad/00000000000000CC"));
    EXPECT_EQ(Count("select count(*) from COMPUTERS"), 5);
    for (const char* table : {"COMPUTERS", "PATCHELRESULTS", "ACTIONRESULTS", "QUESTIONRESULTS"})
        EXPECT_EQ(Count(std::string("select count(*) from ") + table + " where ComputerID = " + spoiled), 0) << table;
    EXPECT_EQ(numbers_.count(generator.ComputerID(2)), 0u);

    while (resends_.Size() > 0) resends_.Pop();
    WritePlainReportFiles(Buffer(), generator.MakeRound(false), 100);
    RunPasses(Handle());
    EXPECT_EQ(Count("select count(*) from COMPUTERS where ReportNumber = 2"), 5);
    EXPECT_EQ(Count("select count(*) from COMPUTERS where ComputerID = " + spoiled), 0);
    ASSERT_EQ(resends_.Size(), 1u);
    EXPECT_EQ(resends_.Pop().ComputerID, generator.ComputerID(2));
}

TEST_F(FillPassTest, FailedWriteRollsBackAndKeepsEveryFile) {
    ReportGeneratorOptions options;
    options.ComputerCount = 30;
    ReportGenerator generator(options);
    const std::vector<std::string> round = generator.MakeRound(true);
    WritePlainReportFiles(Buffer(), round, 1);
    // Property results fail after the computers and Patchel results were
    // written in the same pass.
    Execute(
        "create function refuse_results() returns trigger language plpgsql as "
        "$$ begin raise exception 'refused for the test'; end $$");
    Execute("create trigger refuse before insert on QUESTIONRESULTS for each row execute function refuse_results()");
    {
        FillPass pass(Context(Handle()));
        EXPECT_THROW(pass.Run(), ODBCException);
    }
    EXPECT_EQ(BufferFiles(), 30u);
    EXPECT_TRUE(numbers_.empty()) << "the report numbers of an uncommitted pass are not kept";
    EXPECT_EQ(Count("select count(*) from COMPUTERS"), 0);
    EXPECT_EQ(Count("select count(*) from PATCHELRESULTS"), 0);

    Execute("drop trigger refuse on QUESTIONRESULTS");
    RunPasses(Handle());
    EXPECT_EQ(BufferFiles(), 0u);
    ExpectRowsOf(generator, round);
    EXPECT_EQ(resends_.Size(), 0u);
}

TEST_F(FillPassTest, FileWhoseRowsTheDatabaseRefusesIsSetAsideOneFileAtATime) {
    ReportGeneratorOptions options;
    options.ComputerCount = 12;
    ReportGenerator generator(options);
    WritePlainReportFiles(Buffer(), generator.MakeRound(true), 1);
    // Written over three connections: the refusal on one rolls back the rows
    // the others wrote as well.
    UseWriters(2);
    const std::string poisoned = std::to_string(generator.ComputerID(4));
    Execute(
        "create function refuse_one() returns trigger language plpgsql as $$ begin "
        "if new.ComputerID = " +
        poisoned +
        " then raise exception 'refused for the test'; end if; "
        "return new; end $$");
    Execute("create trigger refuse before insert on QUESTIONRESULTS for each row execute function refuse_one()");
    std::size_t taken = 0;
    {
        FillPass pass(Context(Handle()));
        EXPECT_THROW(pass.Run(), ODBCException);
        EXPECT_TRUE(pass.FailedOnContent());
        taken = pass.GetTakenFileCount();
    }
    EXPECT_EQ(taken, 12u);
    EXPECT_EQ(BufferFiles(), 12u);

    // One file per pass: the refused one is kept aside, the others go in.
    for (std::size_t i = 0; i < taken; ++i) {
        FillPassContext context = Context(Handle());
        context.isolateFile = true;
        FillPass pass(std::move(context));
        pass.Run();
        EXPECT_EQ(pass.GetTakenFileCount(), 1u);
    }
    EXPECT_EQ(BufferFiles(), 0u);
    EXPECT_TRUE(std::filesystem::exists(folder_->Path() + "/bad/" + FormatBufferFileName(5)));
    EXPECT_EQ(Count("select count(*) from COMPUTERS"), 11);
    EXPECT_EQ(Count("select count(*) from COMPUTERS where ComputerID = " + poisoned), 0);
    EXPECT_EQ(numbers_.count(static_cast<std::uint32_t>(std::stoul(poisoned))), 0u);
}

// An archive of three reports the database refuses one of, as its first,
// middle or last record (a routine refusing that computer's property
// results): the file's reports are written again one at a time, the refused
// one alone is set aside with its file as a bad document and a line naming
// it, and the others go in once. The passes after it write over the same
// sessions again.
TEST_F(FillPassTest, ReportTheDatabaseRefusesGoesAloneAndItsArchiveNeighboursGoIn) {
    UseWriters(2);
    ReportGeneratorOptions options;
    options.ComputerCount = 9;
    ReportGenerator generator(options);
    const std::vector<std::string> round = generator.MakeRound(true);
    std::vector<std::uint32_t> poisoned;
    for (std::uint32_t archive = 0; archive < 3; ++archive) {
        WriteReportBundleFile(FileLocation(folder_->Path() + "/buffer/" + FormatBufferFileName(archive + 1)),
                              {round.begin() + archive * 3, round.begin() + archive * 3 + 3});
        poisoned.push_back(generator.ComputerID(archive * 3 + archive));  // first, middle, last
    }
    Execute(
        "create function refuse_some() returns trigger language plpgsql as $$ begin "
        "if new.ComputerID in (" +
        std::to_string(poisoned[0]) + ", " + std::to_string(poisoned[1]) + ", " + std::to_string(poisoned[2]) +
        ") then raise exception 'refused for the test'; end if; return new; end $$");
    Execute("create trigger refuse before insert on QUESTIONRESULTS for each row execute function refuse_some()");
    std::size_t taken = 0;
    {
        FillPass pass(Context(Handle()));
        EXPECT_THROW(pass.Run(), ODBCException);
        EXPECT_TRUE(pass.FailedOnContent());
        taken = pass.GetTakenFileCount();
    }
    ASSERT_EQ(taken, 3u);
    for (std::size_t i = 0; i < taken; ++i) {
        FillPassContext context = Context(Handle());
        context.isolateFile = true;
        FillPass pass(std::move(context));
        pass.Run();
        EXPECT_FALSE(pass.FailedOnContent());
        EXPECT_EQ(pass.GetAcceptedMessageCount(), 2u);
    }
    EXPECT_EQ(BufferFiles(), 0u);
    EXPECT_EQ(Count("select count(*) from COMPUTERS"), 6);
    EXPECT_EQ(Count("select count(*) from QUESTIONRESULTS"), 6 * 14);
    for (std::uint32_t archive = 0; archive < 3; ++archive) {
        const std::string computer = std::to_string(poisoned[archive]);
        EXPECT_TRUE(std::filesystem::exists(folder_->Path() + "/bad/" + FormatBufferFileName(archive + 1)));
        for (const char* table : {"COMPUTERS", "PATCHELRESULTS", "ACTIONRESULTS"})
            EXPECT_EQ(Count(std::string("select count(*) from ") + table + " where ComputerID = " + computer), 0)
                << table;
        EXPECT_EQ(numbers_.count(poisoned[archive]), 0u);
        EXPECT_TRUE(Logged("The database refused report 1 of computer " + computer + " in report file ")) << computer;
    }
    EXPECT_TRUE(Logged("; keeping it as a bad document: 2 of its 3 reports went in; from a sender unknown."));

    // The next reports go over the sessions again; the refused computers'
    // next reports find their gap.
    Execute("drop trigger refuse on QUESTIONRESULTS");
    WritePlainReportFiles(Buffer(), generator.MakeRound(false), 10);
    RunPasses(Handle());
    EXPECT_EQ(BufferFiles(), 0u);
    EXPECT_EQ(Count("select count(*) from COMPUTERS where ReportNumber = 2"), 6);
    EXPECT_EQ(resends_.Size(), 3u);
}

// A report holding a value its database column or the statistics' bins
// cannot hold, as the first, middle or last record of an archive of three:
// only that report is refused (a statistic only that statistic), with a
// line naming the value, and the reports beside it go in. Before, such
// values were stored as other numbers (an action id 4294967295 as -1, a
// retry count of 70000 as -1), a date outside the years the timestamps
// hold lost the rest of its file, and a statistic of 1e77 or more made the
// database refuse the whole file.
TEST_F(FillPassTest, ValuesTheDatabaseCannotHoldRefuseOnlyTheirReportOrStatistic) {
    constexpr std::uint32_t kFloatRow = kGeneratedFirstStatisticRow + 2;
    constexpr std::uint32_t kTimedRow = kGeneratedFirstStatisticRow + 1;
    state_.statisticalProperties.insert(RetrievedPropertyID{kActionSiteID, kFloatRow, 1});
    state_.statisticalProperties.insert(RetrievedPropertyID{kActionSiteID, kTimedRow, 1});
    const std::string floatRow = std::to_string(kFloatRow);
    // The text after the first `mark` up to the next character that is no
    // digit or point becomes `value`.
    const auto replaceAfter = [](std::string report, const std::string& mark, const std::string& value) {
        const std::size_t at = report.find(mark);
        if (at == std::string::npos) return std::string();
        const std::size_t start = at + mark.size();
        return report.replace(start, report.find_first_not_of("0123456789.", start) - start, value);
    };
    // The id of the first row of the first section of the kind (after a
    // Patchel entry's sign).
    const auto firstRowID = [](std::string report, const std::string& section, const std::string& value) {
        const std::size_t at = report.find(section);
        if (at == std::string::npos) return std::string();
        std::size_t start = report.find("\n\n", at) + 2;
        if (!std::isdigit(static_cast<unsigned char>(report[start]))) ++start;
        return report.replace(start, report.find_first_not_of("0123456789", start) - start, value);
    };
    const auto withRow = [](std::string report, const std::string& row) {
        const std::size_t section = report.find("SiteSubType: RetrievedProperties");
        return report.insert(report.find("===\n", section), row);
    };
    const auto withDate = [](std::string report, const std::string& date) {
        const std::size_t at = report.find("\nDate: ") + 7;
        return report.replace(at, report.find('\n', at) - at, date);
    };
    struct Case {
        std::function<std::string(std::string)> spoil;
        const char* line;  // the refusal names this
        bool statistic;    // the statistic alone is dropped, the report goes in
    };
    const std::vector<Case> cases = {
        {[&](std::string r) { return replaceAfter(r, ":ac=", "70000"); },
         "The report's action retry count 65535 is beyond what the database holds (at most 32767).", false},
        {[&](std::string r) { return replaceAfter(r, ":fac=", "40000"); },
         "The report's action try count 40000 is beyond what the database holds (at most 32767).", false},
        {[&](std::string r) { return firstRowID(r, "SiteSubType: ActionResults", "4294967295"); },
         "The report's action id 4294967295 is beyond what the database holds (at most 2147483647).", false},
        {[&](std::string r) { return firstRowID(r, "SiteSubType: ActionResults", "2147483648"); },
         "The report's action id 2147483648 is beyond", false},
        {[&](std::string r) { return firstRowID(r, "SiteType: Patchel", "4294967295"); },
         "The report's Patchel id 4294967295 is beyond", false},
        {[&](std::string r) { return replaceAfter(r, "PatchelContext: ", "4294967295"); },
         "The report's analysis id 4294967295 is beyond", false},
        {[&](std::string r) { return withRow(r, "2147483648: x\n"); }, "The report's property id 2147483648 is beyond",
         false},
        {[&](std::string r) { return withDate(r, "Mon, 01 Jan 0001 00:00:00 +0000"); },
         "The report's date 0001-01-01 00:00:00 UTC is beyond what the database holds (the years 1815 to 9999).",
         false},
        {[&](std::string r) { return withDate(r, "Sat, 31 Dec 1814 12:00:00 +0000"); },
         "The report's date 1814-12-31 12:00:00 UTC is beyond", false},
        {[&](std::string r) { return withDate(r, "Fri, 31 Dec 9999 23:59:59 -2359"); },
         "The report's date 10000-01-01 23:58:59 UTC is beyond", false},
        {[&](std::string r) { return replaceAfter(r, "\n" + floatRow + ": ", "1e77"); },
         "The report's statistic 1e77 is beyond", true},
        {[&](std::string r) { return replaceAfter(r, "\n" + floatRow + ": ", "1e100"); },
         "The report's statistic 1e100 is beyond", true},
        {[&](std::string r) { return replaceAfter(r, "\n" + floatRow + ": ", "1e308"); },
         "The report's statistic 1e308 is beyond", true},
        {[&](std::string r) { return replaceAfter(r, "\n" + floatRow + ": ", "-1.7e308"); },
         "The report's statistic -1.7e308 is beyond", true},
        {[&](std::string r) { return replaceAfter(r, "\n" + floatRow + ": ", "1e400"); },
         "The report's statistic 1e400 is beyond", true},
        {[&](std::string r) { return replaceAfter(r, "), ", "1e200"); }, "The report's statistic 1e+200 is beyond",
         true},
    };
    std::vector<std::uint32_t> spoiled;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        ReportGeneratorOptions options;
        options.ComputerCount = 3;
        options.FirstComputerID = 1000 + 10 * static_cast<std::uint32_t>(index);
        ReportGenerator generator(options);
        std::vector<std::string> round = generator.MakeRound(true);
        for (std::string& report : round)
            report = withRow(report, floatRow + "i: floating point\n" + floatRow + ": 2.5\n");
        const std::size_t place = index % 3;  // first, middle, last
        const std::string spoilt = cases[index].spoil(round[place]);
        ASSERT_FALSE(spoilt.empty()) << cases[index].line;
        ASSERT_NE(spoilt, round[place]) << cases[index].line;
        round[place] = spoilt;
        spoiled.push_back(generator.ComputerID(static_cast<std::uint32_t>(place)));
        WriteReportBundleFile(FileLocation(folder_->Path() + "/buffer/" + FormatBufferFileName(index + 1)), round);
    }
    RunPasses(Handle());
    EXPECT_EQ(BufferFiles(), 0u);
    long long floatSamples = 0;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        const std::string computer = std::to_string(spoiled[index]);
        const std::string first = std::to_string(1000 + 10 * index);
        EXPECT_EQ(Count("select count(*) from COMPUTERS where ComputerID between " + first + " and " + first +
                        " + 2 and ComputerID <> " + computer),
                  2)
            << c.line;
        EXPECT_EQ(Count("select count(*) from COMPUTERS where ComputerID = " + computer), c.statistic ? 1 : 0)
            << c.line;
        EXPECT_TRUE(Logged(c.line)) << c.line;
        if (c.statistic)
            EXPECT_TRUE(Logged(") from computer " + computer + ": The report's statistic ")) << c.line;
        else
            EXPECT_TRUE(
                Logged("Chunk of compressed file in buffer holds a value the database cannot hold; "
                       "discarding chunk.  (" +
                       std::string(c.line)))
                << c.line;
        floatSamples += 2 + (c.statistic && std::string(c.line) == "The report's statistic 1e+200 is beyond" ? 1 : 0);
        EXPECT_TRUE(std::filesystem::exists(folder_->Path() + "/bad/" + FormatBufferFileName(index + 1)) || c.statistic)
            << c.line;
    }
    // The honest statistics went into the bins beside the dropped ones.
    EXPECT_EQ(Count("select count(*) from STATISTICAL_SAMPLES where AnalysisID = " + floatRow), floatSamples);
}

TEST_F(FillPassTest, OnlyContentRefusalsCountAsTheFilesFault) {
    struct Case {
        const char* state;
        bool content;
    };
    const Case cases[] = {{"22001", true},  {"23505", true},  {"P0001", true}, {"40001", false},
                          {"57014", false}, {"42P01", false}, {"", false}};
    for (const Case& c : cases) {
        ODBCDiagnostic diagnostic;
        diagnostic.sqlState = c.state;
        try {
            throw ODBCException("x", diagnostic);
        } catch (...) {
            EXPECT_EQ(IsContentRefusal(), c.content) << c.state;
        }
    }
    try {
        throw DatabaseConnectionError(ODBCDiagnostic{"08S01", 0, "gone"});
    } catch (...) {
        EXPECT_FALSE(IsContentRefusal());
    }
}

// A pass whose database connection is cut after some messages.
class CuttingFillPass : public FillPass {
public:
    CuttingFillPass(FillPassContext context, std::function<void()> cut)
        : FillPass(std::move(context)), cut_(std::move(cut)) {}
    void HandleParsedMessage(ResultsMessage& message) override {
        if (++handled_ == 25) cut_();
        FillPass::HandleParsedMessage(message);
    }

private:
    std::function<void()> cut_;
    int handled_ = 0;
};

TEST_F(FillPassTest, LostConnectionInTheMiddleLosesNothingAndWritesNothingTwice) {
    ReportGeneratorOptions options;
    options.ComputerCount = 60;
    ReportGenerator generator(options);
    WritePlainReportFiles(Buffer(), generator.MakeRound(true), 1);
    // The first pass takes the full refreshes; then a second report of each
    // computer arrives and the connection is lost while they are read.
    RunPasses(Handle());
    const std::vector<std::string> second = generator.MakeRound(false);
    WritePlainReportFiles(Buffer(), second, 100);
    std::unique_ptr<DatabaseConnection> passConnection = role_->Connect();
    {
        CuttingFillPass pass(Context(passConnection->GetODBCHandle()), [this] { role_->TerminateSessions(); });
        EXPECT_THROW(pass.Run(), DatabaseConnectionError);
    }
    EXPECT_EQ(BufferFiles(), 60u);
    EXPECT_EQ(numbers_.begin()->second, 1u) << "the map holds what the database holds";

    // The restart: new connections, the same report files.
    connection_ = role_->Connect();
    passConnection = role_->Connect();
    state_ = FillPassState();
    RunPasses(passConnection->GetODBCHandle());
    EXPECT_EQ(BufferFiles(), 0u);
    EXPECT_EQ(resends_.Size(), 0u) << "no report was missed or seen twice";
    ExpectRowsOf(generator, second);

    // The same reports again (as after a crash between commit and deletion)
    // are refused as already reported and change nothing.
    WritePlainReportFiles(Buffer(), second, 200);
    const std::string before = QueryText("select max(Sequence) from QUESTIONRESULTS");
    RunPasses(passConnection->GetODBCHandle());
    EXPECT_EQ(QueryText("select max(Sequence) from QUESTIONRESULTS"), before);
    EXPECT_EQ(BufferFiles(), 0u);
}

TEST_F(FillPassTest, ConnectionLostWhileWritingCommitsNothingAndTheRetryTakesEverything) {
    ReportGeneratorOptions options;
    options.ComputerCount = 40;
    ReportGenerator generator(options);
    const std::vector<std::string> round = generator.MakeRound(true);
    WritePlainReportFiles(Buffer(), round, 1);
    // The session ends itself while the action results (written after the
    // computers, Patchel and property results) go in.
    EndSessionsWritingActionResults();
    std::unique_ptr<DatabaseConnection> passConnection = role_->Connect();
    {
        FillPass pass(Context(passConnection->GetODBCHandle()));
        EXPECT_THROW(pass.Run(), DatabaseConnectionError);
    }
    EXPECT_EQ(BufferFiles(), 40u);
    EXPECT_TRUE(numbers_.empty());
    EXPECT_EQ(Count("select count(*) from COMPUTERS"), 0);
    EXPECT_EQ(Count("select count(*) from QUESTIONRESULTS"), 0);

    Execute("drop trigger end_session on ACTIONRESULTS");
    passConnection = role_->Connect();
    state_ = FillPassState();
    RunPasses(passConnection->GetODBCHandle());
    EXPECT_EQ(BufferFiles(), 0u);
    ExpectRowsOf(generator, round);
}

TEST_F(FillPassTest, StopDuringTheScanWritesNothingAndKeepsTheFiles) {
    ReportGeneratorOptions options;
    options.ComputerCount = 5;
    ReportGenerator generator(options);
    WritePlainReportFiles(Buffer(), generator.MakeRound(true), 1);
    stop_ = true;
    FillPass pass(Context(Handle()));
    pass.Run();
    EXPECT_EQ(BufferFiles(), 5u);
    EXPECT_TRUE(numbers_.empty());
    EXPECT_EQ(Count("select count(*) from COMPUTERS"), 0);
}

// Sixty computers' first reports a file each, thirty a pass: each pass
// reads the next one's files while it writes.
class ReadAheadTest : public FillPassTest {
protected:
    void SetUp() override {
        FillPassTest::SetUp();
        settings_.MaximumMessageGroupSize = 30;
        UseWriters(2);
    }
};

TEST_F(ReadAheadTest, EveryFileGoesInOnePassAndRepeatsOfThePassBeforeAreDropped) {
    ReportGeneratorOptions options;
    options.ComputerCount = 60;
    ReportGenerator generator(options);
    WritePlainReportFiles(Buffer(), generator.MakeRound(true), 1);
    EXPECT_EQ(RunPipelinedPasses(Handle()), (std::vector<std::uint32_t>{30, 30}));
    // The second pass of the next reports, read while the first writes,
    // holds ten reports the first one takes as well: they are repeats only
    // once the first has committed.
    const std::vector<std::string> second = generator.MakeRound(false);
    std::vector<std::string> files(second.begin(), second.begin() + 30);
    files.insert(files.end(), second.begin(), second.begin() + 10);
    files.insert(files.end(), second.begin() + 30, second.end());
    WritePlainReportFiles(Buffer(), files, 100);
    EXPECT_EQ(RunPipelinedPasses(Handle()), (std::vector<std::uint32_t>{30, 20, 10}));
    EXPECT_EQ(BufferFiles(), 0u);
    EXPECT_EQ(resends_.Size(), 0u) << "no report was missed or seen twice";
    ExpectRowsOf(generator, second);
}

TEST_F(ReadAheadTest, CommitThatFailsWhileTheNextPassIsReadLosesNothingAndWritesNothingTwice) {
    ReportGeneratorOptions options;
    options.ComputerCount = 60;
    ReportGenerator generator(options);
    const std::vector<std::string> round = generator.MakeRound(true);
    WritePlainReportFiles(Buffer(), round, 1);
    // The sessions end themselves while the first pass writes its action
    // results, the second pass's files being read meanwhile.
    EndSessionsWritingActionResults();
    std::unique_ptr<DatabaseConnection> passConnection = role_->Connect();
    {
        PassPipeline pipeline(&stop_);
        FillPass pass(Context(passConnection->GetODBCHandle()));
        EXPECT_THROW(pipeline.Run(pass, true), DatabaseConnectionError);
        EXPECT_FALSE(pipeline.CollectNextFiles()) << "the next pass's files go with the failed pass";
    }
    EXPECT_EQ(BufferFiles(), 60u);
    EXPECT_TRUE(numbers_.empty());
    EXPECT_EQ(Count("select count(*) from COMPUTERS"), 0);

    // The restart reads the failed pass's files first, then the others.
    Execute("drop trigger end_session on ACTIONRESULTS");
    passConnection = role_->Connect();
    state_ = FillPassState();
    EXPECT_EQ(RunPipelinedPasses(passConnection->GetODBCHandle()), (std::vector<std::uint32_t>{30, 30}));
    EXPECT_EQ(BufferFiles(), 0u);
    EXPECT_EQ(resends_.Size(), 0u) << "no report was missed or seen twice";
    ExpectRowsOf(generator, round);
}

TEST_F(ReadAheadTest, StopWhileTheNextPassIsReadWritesItNothingAndKeepsItsFiles) {
    ReportGeneratorOptions options;
    options.ComputerCount = 60;
    ReportGenerator generator(options);
    const std::vector<std::string> round = generator.MakeRound(true);
    WritePlainReportFiles(Buffer(), round, 1);
    {
        PassPipeline pipeline(&stop_);
        FillPass first(Context(Handle()));
        pipeline.Run(first, true);
        EXPECT_EQ(first.GetAcceptedMessageCount(), 30u);
        // The stop comes while the next pass's files are read or just after:
        // either way that pass writes nothing.
        stop_ = true;
        FillPass second(Context(Handle()));
        pipeline.Run(second, true);
        EXPECT_EQ(second.GetDeletedFileCount(), 0u);
    }
    EXPECT_EQ(BufferFiles(), 30u);
    EXPECT_EQ(numbers_.size(), 30u) << "the map holds what the database holds";
    EXPECT_EQ(Count("select count(*) from COMPUTERS"), 30);

    stop_ = false;
    EXPECT_EQ(RunPipelinedPasses(Handle()), (std::vector<std::uint32_t>{30}));
    EXPECT_EQ(BufferFiles(), 0u);
    EXPECT_EQ(resends_.Size(), 0u);
    ExpectRowsOf(generator, round);
}

TEST_F(FillPassTest, MissingReservedAnalysisStopsThePassBeforeItStarts) {
    reserved_.erase("Computer Name");
    try {
        FillPass pass(Context(Handle()));
        FAIL();
    } catch (const ExceptionPL& error) {
        EXPECT_STREQ(error.what(), "Couldn't find reserved property named \"Computer Name\".");
    }
}

}  // namespace
