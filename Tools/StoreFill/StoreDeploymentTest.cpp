// The stores of one session over a generated deployment: the report
// generator's messages go through the filling service's passes (run by
// vntstorefill) into a server database whose actions the console's object
// writers created and signed;
// the stores load it whole, follow inserts, updates and deletes (with a
// writer open through a refresh), survive their cache-file sections, and
// serve page threads while the worker refreshes them.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ActionFlags.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "ReportIngest/Batches/SignedDeploymentTest.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/XML/SimpleXMLParserPL.h"
#include "Sharewell/XML/XMLWriter.h"
#include "Store/Action/ActionStoreSection.h"
#include "Store/ActionResult/ActionResultStoreSection.h"
#include "Store/Deployment/TestStoreSession.h"
#include "Store/Task/SectionTestSupport.h"

namespace {

// The last generated action is kFirstAction + kActions - 1 = 14, and kFirstAction + kActions = 15
// is the first free ID, which the tests use for an action created later.
constexpr std::uint32_t kActions = 5;  // the generator's action IDs 10..14

using RowTexts = std::set<std::string>;

// The fixture compares two sides as sets of text lines: the Database methods query the tables, the
// Store methods dump a session's stores. Sets make the row order irrelevant, and a mismatch prints
// as readable rows. A field added to one side's text has to be added to the other's in the same
// place.
class StoreDeploymentTest : public SignedDeploymentTest {
protected:
    // The two subfolder names are the ones MakeSession is called with, one for the first session
    // and one for the session that stands for a restart.
    StoreDeploymentTest()
        : SignedDeploymentTest(VNT_STORE_FILL_PATH, "storedeployment", {"session", "restarted"}, kActions) {}

    // The session connects through a callback that captures this fixture, so it must not outlive
    // the test.
    std::unique_ptr<TestStoreSession> MakeSession(const std::string& subfolder = "session") {
        return std::make_unique<TestStoreSession>([this] { return role_->Connect(); },
                                                  FileLocation(folder_->Path() + "/" + subfolder));
    }

    // What the database holds, in the same text form as the stores' dumps.
    RowTexts DatabaseComputers() {
        // A deleted computer keeps its row and is only flagged, so the flag has to be tested here.
        const std::vector<std::string> rows = QueryColumn("select ComputerID from COMPUTERS where IsDeleted = 0");
        return RowTexts(rows.begin(), rows.end());
    }
    // Each computer's report number, as "ComputerID:ReportNumber".
    RowTexts DatabaseReportNumbers() {
        // There is no IsDeleted filter here, so deleted computers would count too; the tests call
        // this before they delete any.
        const std::vector<std::string> rows = QueryColumn("select ComputerID || ':' || ReportNumber from COMPUTERS");
        return RowTexts(rows.begin(), rows.end());
    }
    // The report numbers the generator's computers sent last.
    static RowTexts SentReportNumbers(const ReportGenerator& generator) {
        // Same "ComputerID:ReportNumber" form as the query above, taken from the generator's own
        // count, so the two can be compared directly.
        RowTexts rows;
        for (std::uint32_t index = 0; index < generator.GetOptions().ComputerCount; ++index)
            rows.insert(std::to_string(generator.ComputerID(index)) + ":" +
                        std::to_string(generator.LastReportNumber(index)));
        return rows;
    }
    RowTexts DatabaseActionResults() {
        // The joins drop results whose computer or action is flagged as deleted, since the stores
        // are expected to forget those. Fields run action, computer, state, tries, retries, line:
        // the row the open writer changes later begins "10:1001:6:9:".
        const std::vector<std::string> rows = QueryColumn(
            "select r.ActionID || ':' || r.ComputerID || ':' || r.State || ':' || r.TryCount || ':' || "
            "r.RetryCount || ':' || r.LineNumber from ACTIONRESULTS r join COMPUTERS c on c.ComputerID = "
            "r.ComputerID and c.IsDeleted = 0 join ACTION_FLAGS a on a.ActionID = r.ActionID and a.IsDeleted = 0");
        return RowTexts(rows.begin(), rows.end());
    }
    RowTexts DatabaseComputerNames() {
        // The stored text ends in a line feed, as in 'renamed\n', while the store returns the bare
        // name, so the query trims it.
        const std::vector<std::string> rows = QueryColumn(
            "select q.ComputerID || '=' || rtrim(q.ResultsText, E'\\n') from QUESTIONRESULTS q join COMPUTERS c on "
            "c.ComputerID = q.ComputerID and c.IsDeleted = 0 where q.SiteID = 1 and q.AnalysisID = 1 and "
            "q.PropertyID = 1");
        return RowTexts(rows.begin(), rows.end());
    }

    static RowTexts StoreComputers(const TestStoreSession& session) {
        RowTexts rows;
        for (ComputerID computer : session.computers.GetComputerIDs()) rows.insert(std::to_string(computer));
        return rows;
    }
    // The results are held per action and then per computer; flattening them gives one line for
    // each pair, with the fields in the order of the SQL above.
    static RowTexts StoreActionResults(const ActionResultStore& results) {
        RowTexts rows;
        for (const auto& [action, entry] : results.GetResults()) {
            for (const auto& [computer, result] : entry.computers) {
                rows.insert(std::to_string(action) + ":" + std::to_string(computer) + ":" +
                            std::to_string(result->GetState()) + ":" + std::to_string(result->GetTryCount()) + ":" +
                            std::to_string(result->GetRetryCount()) + ":" + std::to_string(result->GetLineNumber()));
            }
        }
        return rows;
    }
    static RowTexts StoreComputerNames(TestStoreSession& session) {
        RowTexts rows;
        for (ComputerID computer : session.computers.GetComputerIDs()) {
            // A computer without a name is left out, just as the query has no row for it.
            if (auto name = session.ComputerName(computer)) rows.insert(std::to_string(computer) + "=" + *name);
        }
        return rows;
    }

    // Every store against the database.
    void ExpectStoresMatchTheDatabase(TestStoreSession& session, const std::string& when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(StoreComputers(session), DatabaseComputers());
        EXPECT_EQ(StoreActionResults(session.results), DatabaseActionResults());
        EXPECT_EQ(StoreComputerNames(session), DatabaseComputerNames());
        // Compared as ordered vectors rather than sets, so this also checks that the store lists
        // its action IDs ascending and without repeats.
        const std::vector<std::string> actions =
            QueryColumn("select ActionID from ACTION_FLAGS where IsDeleted = 0 order by ActionID");
        std::vector<std::string> stored;
        for (ActionID action : session.actions.GetAllActionIDs()) stored.push_back(std::to_string(action));
        EXPECT_EQ(stored, actions);
    }
};

// The steps share one database and one session and build on each other. Computer 1001 and action
// 10, for instance, must survive the deletes because the open writer at the end updates them.
TEST_F(StoreDeploymentTest, StoresLoadWholeThenFollowInsertsUpdatesAndDeletes) {
    ReportGeneratorOptions options;
    options.ComputerCount = 40;
    ReportGenerator generator(options);
    // Full reports have to come first: a regular report from a computer the database does not know
    // is refused.
    Fill(generator.MakeRound(true));
    ASSERT_EQ(DatabaseComputers().size(), 40U);

    std::unique_ptr<TestStoreSession> session = MakeSession();
    session->RunRound();
    session->RunRound();  // the results of the computers the first round announced
    // Called once for this session. Later rounds keep the names current by themselves, as the
    // newcomers' names and "renamed" show further down.
    session->LoadComputerNames();
    ASSERT_TRUE(session->computers.IsLoaded());
    ASSERT_TRUE(session->results.IsLoaded());
    ASSERT_TRUE(session->propertyResults->IsLoaded());
    ExpectStoresMatchTheDatabase(*session, "whole load");
    // 40 computers times 5 actions is 200 rows. Without this count, an empty database and empty
    // stores would compare as equal.
    EXPECT_EQ(DatabaseActionResults().size(), 40U * kActions);
    for (ActionID action : session->actions.GetAllActionIDs())
        EXPECT_TRUE(session->actions.GetAction(action).IsSignatureVerified()) << action;
    EXPECT_EQ(session->users.GetUsers().size(), 1U);

    // Updates: every computer reports again; each row takes the report's
    // number.
    const RowTexts numbersOfTheFullReports = DatabaseReportNumbers();
    ASSERT_EQ(numbersOfTheFullReports, SentReportNumbers(generator));
    Fill(generator.MakeRound(false));
    EXPECT_EQ(DatabaseReportNumbers(), SentReportNumbers(generator));
    // Proves that the numbers really moved; otherwise stores that had ignored the second reports
    // could still match.
    EXPECT_NE(DatabaseReportNumbers(), numbersOfTheFullReports);
    // One round is enough here, as no new computer has to be announced before its results can be
    // read.
    session->RunRound();
    ExpectStoresMatchTheDatabase(*session, "after the next reports");

    // Inserts: new computers report for the first time; their results are
    // read whole once the computer store has announced them.
    ReportGeneratorOptions newcomers = options;
    // Five computers from ID 5000 on, clear of the first generator's IDs, which start at 1000.
    // That makes 40 + 5 = 45 in the store.
    newcomers.ComputerCount = 5;
    newcomers.FirstComputerID = 5000;
    newcomers.Seed = 2;
    ReportGenerator arriving(newcomers);
    Fill(arriving.MakeRound(true));
    session->RunRound();
    session->RunRound();
    ExpectStoresMatchTheDatabase(*session, "after new computers");
    EXPECT_EQ(session->computers.GetComputerIDs().size(), 45U);

    // Deletes: the console deletes two computers.
    Execute("update COMPUTERS set IsDeleted = 1 where ComputerID in (1000, 5001)");
    session->RunRound();
    ExpectStoresMatchTheDatabase(*session, "after deleting computers");
    EXPECT_EQ(session->computers.GetComputerIDs().count(1000), 0U);
    EXPECT_FALSE(session->results.HasResult(kFirstAction, 1000));

    // An operator deletes an action and creates another: the action store
    // follows, and the deleted action's results go with it.
    DeleteActions(*connection_, {kFirstAction + kActions - 1}, status_, [](ActionID) {});
    AddAction(kFirstAction + kActions);
    session->RunRound();
    ExpectStoresMatchTheDatabase(*session, "after an action was deleted and one created");
    EXPECT_FALSE(session->actions.HasAction(kFirstAction + kActions - 1));
    EXPECT_FALSE(session->results.HasResultsOfAction(kFirstAction + kActions - 1));
    ASSERT_TRUE(session->actions.HasAction(kFirstAction + kActions));
    EXPECT_TRUE(session->actions.GetAction(kFirstAction + kActions).IsSignatureVerified());

    // The console creates two Patchels on the action site, changes one and
    // moves the other to the trash.
    DatabaseObject first(CPropertiesRow(kActionSiteName, 500, true, ManyVersion(), 0, ZonedTime(), "", 0, "Patch one"));
    DatabaseObject second(
        CPropertiesRow(kActionSiteName, 501, true, ManyVersion(), 0, ZonedTime(), "", 0, "Patch two"));
    for (DatabaseObject* patchel : {&first, &second}) {
        patchel->SetFieldText("Relevance", "true");
        CreateObject(*connection_, *patchel);
    }
    session->RunRound();
    const VNTPatchelID one{1, 500};
    const VNTPatchelID two{1, 501};
    // Asserted rather than expected, because GetPatchel is called with this ID next.
    ASSERT_EQ(session->content.patchels.GetAllIDs().count(one), 1U);
    ASSERT_EQ(session->content.patchels.GetAllIDs().count(two), 1U);
    EXPECT_EQ(session->content.patchels.GetPatchel(one).GetName(), "Patch one");
    first.Name = "Patch one, corrected";
    // The Patchel keeps ID 500 under its new name, so the store has to replace its copy. The one
    // moved to the trash must leave the ID list altogether.
    CheckInObject(*connection_, first);
    MoveObjectToTrash(*connection_, second);
    session->RunRound();
    EXPECT_EQ(session->content.patchels.GetPatchel(one).GetName(), "Patch one, corrected");
    EXPECT_EQ(session->content.patchels.GetAllIDs().count(two), 0U);

    // A writer that stays open through a refresh: its rows are seen only
    // after it commits, and not lost because of the refresh in between.
    std::unique_ptr<DatabaseConnection> writer = role_->Connect();
    auto transaction = std::make_unique<ODBCTransaction>(writer->GetODBCHandle());
    // The value 9 serves as the mark: the check before the commit relies on the try count being
    // something else until then.
    ExecuteSQLStatement(writer->GetODBCHandle(),
                        "update ACTIONRESULTS set State = 6, TryCount = 9 where ComputerID = 1001 and ActionID = 10");
    ExecuteSQLStatement(writer->GetODBCHandle(),
                        "update QUESTIONRESULTS set ResultsText = E'renamed\\n' where ComputerID = 1001 and "
                        "SiteID = 1 and AnalysisID = 1 and PropertyID = 1");
    // Meanwhile the other computers report again (1001's rows wait for the
    // writer, which holds them).
    std::vector<std::string> others;
    // Leaving 1001 out is essential. Its report would wait for row locks that this same thread
    // releases only at the commit further down, and the test would hang.
    for (std::uint32_t index = 0; index < options.ComputerCount; ++index)
        if (generator.ComputerID(index) != 1001) others.push_back(generator.MakeReport(index, false));
    Fill(others);
    // This round reads rows that were written after the writer's but committed before them. A
    // store that simply went on from the highest number it had seen could then pass over the
    // writer's rows once they appear.
    session->RunRound();
    EXPECT_NE(session->results.GetResult(kFirstAction, 1001)->GetTryCount(), 9) << "not committed yet";
    EXPECT_NE(session->ComputerName(1001), std::optional<std::string>("renamed"));
    transaction->Commit();
    // The transaction object is gone before the next round, so nothing of the writer is open when
    // the stores look again.
    transaction.reset();
    session->RunRound();
    EXPECT_EQ(session->results.GetResult(kFirstAction, 1001)->GetTryCount(), 9);
    EXPECT_EQ(session->ComputerName(1001), std::optional<std::string>("renamed"));
    ExpectStoresMatchTheDatabase(*session, "after the writer committed");
}

// A report the passes refuse is counted and said, with the service's line,
// and the program's exit status is 1; the reports around it still go in.
TEST_F(StoreDeploymentTest, DroppedReportsAreCountedAndSaid) {
    ReportGeneratorOptions options;
    options.ComputerCount = 3;
    ReportGenerator generator(options);
    Fill(generator.MakeRound(true));
    // Computer 7000 never sends a full report, so the database holds no report number for it.
    ReportGeneratorOptions strangerOptions = options;
    strangerOptions.ComputerCount = 1;
    strangerOptions.FirstComputerID = 7000;
    ReportGenerator stranger(strangerOptions);
    // Made before the cases run, this is computer 1000's report number 2; the second case sends
    // this very text twice.
    const std::string repeated = generator.MakeReport(0, false);

    const std::string buffer = folder_->Path() + "/buffer";
    const std::string errors = folder_->Path() + "/errors";
    // Run through the shell instead of Fill, because a failing exit status is expected and the
    // error stream has to be captured. The program inherits this process's environment, from which
    // it takes the database and role.
    const std::string command =
        "'" + std::string(VNT_STORE_FILL_PATH) + "' '" + buffer + "' '" + folder_->Path() + "/bad' 2> '" + errors + "'";
    struct Case {
        const char* name;
        std::vector<std::string> reports;
        std::vector<std::string> said;
    };
    // In the first case 7000 is refused and 1001 goes in: 1 of 2. In the second, 1002 and the
    // first copy of 1000's report go in and the second copy is refused: 1 of 3.
    const Case cases[] = {
        {"a regular report of a computer the database does not know",
         {stranger.MakeReport(0, false), generator.MakeReport(1, false)},
         {"from computer 7000 because we have no existing sequence number", "1 of 2 reports were dropped"}},
        {"the report numbers already taken, sent again",
         {generator.MakeReport(2, false), repeated, repeated},
         {"Discarding message from computer 1000 because its sequence range end was 2, which has already been "
          "reported.",
          "1 of 3 reports were dropped"}},
    };
    std::uint64_t next = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Carrying the returned number on keeps the second case's files from reusing the first
        // one's numbers.
        next = WritePlainReportFiles(FileLocation(buffer), c.reports, next);
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code, so it must be seen to be a normal
        // exit before WEXITSTATUS means anything. The redirection truncates the errors file, so it
        // holds this run's lines alone.
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string said = test_support::ReadWholeFile(errors);
        for (const std::string& line : c.said) EXPECT_NE(said.find(line), std::string::npos) << said;
        // A refused report is still taken out of the buffer, so the exit status of 1 comes from
        // the drop and not from files left over.
        EXPECT_EQ(said.find("are left"), std::string::npos) << said;
    }
    // The full round gave number 1 and one regular report per computer gave 2. Neither the refused
    // copy nor computer 7000 left a trace.
    EXPECT_EQ(DatabaseReportNumbers(), (RowTexts{"1000:2", "1001:2", "1002:2"}));
}

TEST_F(StoreDeploymentTest, CacheFileSectionsReadBackGiveTheSameStores) {
    ReportGeneratorOptions options;
    options.ComputerCount = 30;
    ReportGenerator generator(options);
    Fill(generator.MakeRound(true));
    std::unique_ptr<TestStoreSession> session = MakeSession();
    session->RunRound();
    session->RunRound();
    session->LoadComputerNames();
    ExpectStoresMatchTheDatabase(*session, "whole load");

    RecordingStatusUpdater status;
    const std::string computers =
        WriteSectionDocument([&](XMLLineWriter& writer) { session->computers.WriteStoreSection(writer, status); });
    // The action section is written through an XMLWriter of its own, and the block ends writer and
    // receiver before the string is used.
    std::string actions;
    {
        StringReceiver receiver(actions);
        XMLWriter writer(receiver, 2);
        WriteActionStore(session->actions, writer, status);
        writer.Finish();
    }
    const std::string results = WriteSectionDocument([&](XMLLineWriter& writer) {
        WriteActionResultStore(session->actions, session->results, session->computers.GetComputerIDs(), writer, status);
    });

    // No round runs before the sections are read, so whatever the comparisons below find came from
    // the text.
    std::unique_ptr<TestStoreSession> restarted = MakeSession("restarted");
    ComputerStoreXMLHandler computerHandler(restarted->computers, status);
    ReadSectionDocument(computerHandler, computers);
    // The actions are read before the results, whose handler is given the action store as well.
    ActionStoreXMLHandler actionHandler(restarted->actions, status);
    SimpleXMLParserPL(actionHandler).Parse(actions);
    ActionResultStoreXMLHandler resultHandler(restarted->actions, restarted->results, status);
    ReadSectionDocument(resultHandler, results);

    EXPECT_EQ(restarted->computers.GetReportTimes(), session->computers.GetReportTimes());
    // The sequence has to come back along with the rows, as it tells the next refresh where to go
    // on.
    EXPECT_EQ(restarted->computers.GetSequence(), session->computers.GetSequence());
    EXPECT_EQ(restarted->actions.GetAllActionIDs(), session->actions.GetAllActionIDs());
    EXPECT_EQ(restarted->actions.GetSequenceNumber(), session->actions.GetSequenceNumber());
    EXPECT_EQ(restarted->actions.GetUnverifiedActionIDs(), session->actions.GetAllActionIDs())
        << "a verified flag read from the file is checked again";
    EXPECT_EQ(StoreActionResults(restarted->results), StoreActionResults(session->results));
    EXPECT_EQ(restarted->results.GetSequenceNumber(), session->results.GetSequenceNumber());

    // The next refresh after the restart reads only what changed since, and
    // checks the signatures again.
    Fill(generator.MakeRound(false));
    restarted->RunRound();
    restarted->RunRound();
    // The names are loaded afresh: none of the three sections above was written from the property
    // results.
    restarted->LoadComputerNames();
    ExpectStoresMatchTheDatabase(*restarted, "after the restart's refresh");
    EXPECT_TRUE(restarted->actions.GetUnverifiedActionIDs().empty());
    for (ActionID action : restarted->actions.GetAllActionIDs())
        EXPECT_TRUE(restarted->actions.GetAction(action).IsSignatureVerified()) << action;
}

TEST_F(StoreDeploymentTest, PageThreadsReadWhileTheWorkerRefreshes) {
    ReportGeneratorOptions options;
    options.ComputerCount = 30;
    ReportGenerator generator(options);
    Fill(generator.MakeRound(true));
    std::unique_ptr<TestStoreSession> session = MakeSession();
    session->RunRound();
    session->RunRound();
    session->LoadComputerNames();

    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> reads{0};
    std::atomic<int> passes{0};
    // One page thread: until told to stop, it takes the shared lock, walks the stores as a page
    // would, and lets go again so that a refresh can get in.
    auto page = [&] {
        std::vector<ActionResultPtr> held;
        while (!stop.load()) {
            {
                // Held for the whole walk, so the IDs listed, the HasResult check and the
                // GetResult after it all see the same state. Being shared, it lets the four pages
                // read side by side.
                const std::shared_lock<std::shared_mutex> shared = session->LockForPage();
                for (ComputerID computer : session->computers.GetComputerIDs()) {
                    for (ActionID action : session->actions.GetAllActionIDs()) {
                        if (session->results.HasResult(action, computer))
                            held.push_back(session->results.GetResult(action, computer));
                    }
                    if (session->ComputerName(computer)) reads.fetch_add(1);
                    // The answer is not used; the call is there to run beside the other readers.
                    session->propertyResults->IsAdministeredBy("admin", computer);
                }
                for (ActionID action : session->actions.GetAllActionIDs()) {
                    // Two pages may both miss and both put the same action, so the cache has to
                    // accept writes from several threads that hold only the shared lock.
                    if (!session->results.GetCache(0).Find(action))
                        session->results.GetCache(0).Put(action, std::make_shared<int>(1));
                }
            }
            // The copies outlive the lock: the store may drop its own meanwhile.
            held.clear();
            passes.fetch_add(1);
        }
    };
    std::vector<std::thread> pages;
    for (int i = 0; i < 4; ++i) pages.emplace_back(page);
    // This thread plays the worker: four times new reports go in and a round refreshes the stores
    // while the pages keep reading.
    for (int round = 0; round < 4; ++round) {
        Fill(generator.MakeRound(false));
        session->RunRound();
    }
    while (passes.load() < 8) std::this_thread::yield();  // the readers have read, whatever the load
    stop = true;
    // The threads use this test's locals by reference, so they must end before those go. After the
    // join, the stores can be compared without the page lock.
    for (std::thread& thread : pages) thread.join();
    EXPECT_GT(reads.load(), 0U);
    ExpectStoresMatchTheDatabase(*session, "after refreshes under readers");
}

}  // namespace
