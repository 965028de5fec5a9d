// The session cache file over a loaded deployment with signed actions, their
// results and the Patchels' result times: every store section the reader
// knows comes back into a fresh session of the same database as it was
// written, in both layouts and both containers.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Store/Task/ThreadedTaskManager.h"
#include "WebReports/Data/Sessions/SessionCacheFile.h"
#include "WebReports/Data/Sessions/SessionGlobalState.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/Sessions/WebReportsStatusUpdater.h"
#include "WebReports/Pages/ReportPagesTesting/ReportPagesDeployment.h"

namespace {

using namespace report_pages_test;

// What the computer, result-time, action and action-result sections carry,
// as the stores hold it.
struct Sections {
    std::size_t computers = 0;
    std::uint64_t resultTimes = 0;
    std::size_t resultTimeColumns = 0;
    std::uint64_t resultTimeSequence = 0;
    std::set<ActionID> actions;
    std::uint64_t actionSequence = 0;
    std::uint32_t actionResults = 0;
    std::map<ActionID, std::size_t> resultsPerAction;
    std::int64_t actionResultSequence = 0;
};

Sections StoredSections(WebReportsSession& session) {
    Sections sections;
    sections.computers = session.GetComputerStore().GetComputerIDs().size();
    PatchelResultTimeStore& times = session.GetPatchelResultTimeStore();
    sections.resultTimes = times.GetResultCount();
    sections.resultTimeColumns = times.GetColumnCount();
    sections.resultTimeSequence = times.GetSequenceNumber();
    const ActionStore& actions = session.GetActionStore();
    sections.actions.insert(actions.GetAllActionIDs().begin(), actions.GetAllActionIDs().end());
    sections.actionSequence = actions.GetSequenceNumber();
    const ActionResultStore& results = session.GetActionResultStore();
    sections.actionResults = results.GetResultCount();
    for (const auto& [action, entry] : results.GetResults())
        sections.resultsPerAction[action] = results.GetResultsOfAction(action).size();
    sections.actionResultSequence = results.GetSequenceNumber();
    return sections;
}

using SessionCacheFileTest = ReportPagesTest;

TEST_F(SessionCacheFileTest, EverySectionReadsBackIntoAFreshSessionOfTheDatabase) {
    SessionGlobalState& state = D().State();
    const std::shared_ptr<WebReportsSession> loaded = state.FindSession(state.GetDatabaseID(D().DatabaseName()));
    ASSERT_NE(loaded, nullptr);
    const Sections written = StoredSections(*loaded);
    ASSERT_GT(written.computers, 0U);
    ASSERT_GT(written.resultTimes, 0U);
    ASSERT_FALSE(written.actions.empty());
    ASSERT_GT(written.actionResults, 0U);

    struct Case {
        const char* copy;
        bool readable;
        bool compress;
    };
    const Case cases[] = {{"Readable copy", true, false}, {"Compact copy", false, true}};
    const test_support::TemporaryFolder folder("sessioncache");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        const FileLocation path(folder.Path() + "/" + c.copy + ".dat");
        WriteWebReportsSessionToDisk(*loaded, path, c.readable, c.compress);
        // A session of the same database under another name, not loaded.
        D().ConnectCopy(c.copy, false);
        const std::shared_ptr<WebReportsSession> fresh = state.FindSession(state.GetDatabaseID(c.copy));
        ASSERT_NE(fresh, nullptr);
        ASSERT_TRUE(StoredSections(*fresh).actions.empty()) << "nothing read before the file";
        // The result-time section names its Patchels' sites, which the
        // reader finds in the session's site store: that store is loaded.
        RunTaskSynchronously(fresh->GetSiteStore().CreateRefreshTask(fresh->GetConnection()));
        ASSERT_EQ(StoredSections(*fresh).resultTimes, 0U);
        WebReportsStatusUpdater progress;
        LoadWebReportsSessionFromDisk(*fresh, path, progress);
        const Sections read = StoredSections(*fresh);
        EXPECT_EQ(read.computers, written.computers);
        EXPECT_EQ(read.resultTimes, written.resultTimes);
        EXPECT_EQ(read.resultTimeColumns, written.resultTimeColumns);
        EXPECT_EQ(read.resultTimeSequence, written.resultTimeSequence);
        EXPECT_EQ(read.actions, written.actions);
        EXPECT_EQ(read.actionSequence, written.actionSequence);
        EXPECT_EQ(read.actionResults, written.actionResults);
        EXPECT_EQ(read.resultsPerAction, written.resultsPerAction);
        EXPECT_EQ(read.actionResultSequence, written.actionResultSequence);
    }
}

}  // namespace
