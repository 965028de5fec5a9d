// The computer table's kept rows over a deployment of its own (its data is
// changed here): after every change of data, filter, visible computers,
// order or locale the page is the one the uncached road writes, and the
// table says whether it was served, sorted or collected. Also the data
// version's steps and the cache's bound.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Sessions/SessionDataContext.h"
#include "WebReports/Data/Sessions/SessionGlobalState.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Pages/ComputerReports/ReportComputerList.h"
#include "WebReports/Pages/ComputerTable/ComputerTableCache.h"
#include "WebReports/Pages/ComputerTable/ComputerTableInternal.h"
#include "WebReports/Pages/ReportPagesTesting/ReportPagesDeployment.h"

namespace {

using namespace report_pages_test;

class ComputerTableCacheTest : public ReportPagesTest {
protected:
    static void SetUpTestSuite() {
        InstallComputerReports();
        ReportPagesTest::SetUpTestSuite();
    }
    void TearDown() override {
        ComputerTableCache::Shared().SetEnabled(true);
        unsetenv("LC_ALL");
    }
};

enum class Road { kCollected, kSorted, kServed };

// The computer IDs of a page's computer links (name, then ID, per row).
std::vector<std::string> IDsShown(const std::string& page) {
    const std::vector<std::string> links = LinkTexts(page, "SingleComputerReport");
    std::vector<std::string> ids;
    for (std::size_t i = 1; i < links.size(); i += 2) ids.push_back(links[i]);
    return ids;
}

// The page's content (the table and what surrounds it) without the left
// bar's history, which every page adds to, and the number of its progress
// record, which every page takes anew.
std::string Content(const std::string& page) {
    const std::size_t content = page.find("<div id=\"wr_content\">");
    return std::regex_replace(content == std::string::npos ? page : page.substr(content),
                              std::regex("UpdateProgress\\(\\d+\\)"), "UpdateProgress(n)");
}

RenderOptions Admin(std::string resultsPerPage = "100") {
    RenderOptions options;
    options.resultsPerPage = std::move(resultsPerPage);
    return options;
}

RenderOptions Bob() {
    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.userName = "restricted";
    bob.administrator = false;
    bob.loginKey = "key-bob";
    return bob;
}

TEST_F(ComputerTableCacheTest, KeptPagesAreThoseOfTheUncachedRoad) {
    const std::string first = "page=CreateNewReport2&ReportType=sc";
    const std::string byIDDown = first + "&SortColumn=1-0&ColumnSortOrder=-1&ResultPage=2";
    const std::string byTime = first + "&SortColumn=3-0&SortColumn=0-1&ColumnSortOrder=-0-3";
    const std::string tagged = "page=ComputerListReport&RetrievedProperty=Tag&RetrievedValue=alpha";
    const std::string patchel = "&Patchel=" + Encoded(D().PatchelIdentifier(kFirstPatchel));
    const std::string affected = "page=RelevantComputerListReport" + patchel;
    const std::string remediated = "page=RemediatedComputerListReport" + patchel;
    // The property's results load on the first page that asks for them; that
    // page's rows are not kept (the version moved while they were read).
    ComputerTableCache::Shared().SetEnabled(false);
    D().Render(tagged);
    ComputerTableCache::Shared().SetEnabled(true);
    RenderOptions nameFilter = Admin();
    nameFilter.restrict = [](WebReportsDataContext& context) {
        context.GetReportFilter().GetComputers().properties.AddCondition(
            PropertyCondition("Computer Name", std::string("SIM-1001")), false);
    };
    struct Case {
        std::string what;
        std::function<void()> change;
        std::string query;
        RenderOptions options;
        Road road;
    };
    const Case cases[] = {
        {"the first page by name", {}, first, Admin(), Road::kCollected},
        {"the same page again", {}, first, Admin(), Road::kServed},
        {"by ID descending, second page of five", {}, byIDDown, Admin("5"), Road::kSorted},
        {"the same order, another page",
         {},
         first + "&SortColumn=1-0&ColumnSortOrder=-1&ResultPage=3",
         Admin("5"),
         Road::kServed},
        {"by report time descending, then name", {}, byTime, Admin(), Road::kSorted},
        {"by database", {}, first + "&SortColumn=2-1&ColumnSortOrder=-2", Admin(), Road::kSorted},
        {"every row in CSV", {}, first + "&ExportCSV=1", Admin("5"), Road::kServed},
        {"every row printable", {}, first + "&PrintableVersion=1", Admin("5"), Road::kServed},
        {"another collation locale", [] { setenv("LC_ALL", "sv_SE.UTF-8", 1); }, first, Admin(), Road::kSorted},
        {"a name prefix", {}, first + "&ComputerNameBegins=sim-100", Admin(), Road::kCollected},
        {"computers with a property value", {}, tagged, Admin(), Road::kCollected},
        {"the same by name descending", {}, tagged + "&SortColumn=0-0&ColumnSortOrder=-0", Admin(), Road::kSorted},
        {"another value",
         {},
         "page=ComputerListReport&RetrievedProperty=Tag&RetrievedValue=9",
         Admin(),
         Road::kCollected},
        {"the affected computers of a Patchel", {}, affected, Admin(), Road::kCollected},
        {"the same by the time column", {}, affected + "&SortColumn=4-0&ColumnSortOrder=-4", Admin(), Road::kSorted},
        {"the remediated computers", {}, remediated, Admin(), Road::kCollected},
        {"a restricted user", {}, first, Bob(), Road::kCollected},
        {"a report filter", {}, first, nameFilter, Road::kCollected},
        {"a computer renamed",
         [] {
             D().Execute(
                 "update QUESTIONRESULTS set ResultsText = E'AAA renamed\\n' where ComputerID = 1003 and "
                 "SiteID = 1 and AnalysisID = 1 and PropertyID = 1");
             D().Refresh();
         },
         first, Admin(), Road::kCollected},
        {"the restricted user after the change", {}, first, Bob(), Road::kCollected},
        {"a new report time",
         [] {
             D().Execute("update COMPUTERS set LastReportTime = '2031-01-01 00:00:00' where ComputerID = 1009");
             D().Refresh();
         },
         byTime, Admin(), Road::kCollected},
        {"a computer deleted",
         [] {
             D().Execute("update COMPUTERS set IsDeleted = 1 where ComputerID = 1010");
             D().Refresh();
         },
         first, Bob(), Road::kCollected},
        {"a second database connected",
         [&] {
             D().ConnectCopy("Copy", true);
             // The first page over it reads the new session's computer
             // names at once: its rows are read while the version moves, and
             // not kept.
             D().Render(first);
         },
         first, Admin(), Road::kCollected},
        {"the second database again", {}, first, Admin(), Road::kServed},
    };
    ComputerTableCache& cache = ComputerTableCache::Shared();
    for (const Case& c : cases) {
        if (c.change) c.change();
        const ComputerTableCache::Counts before = cache.GetCounts();
        const std::string kept = D().Render(c.query, c.options);
        const ComputerTableCache::Counts after = cache.GetCounts();
        cache.SetEnabled(false);
        const std::string uncached = D().Render(c.query, c.options);
        cache.SetEnabled(true);
        EXPECT_EQ(Content(kept), Content(uncached)) << c.what;
        EXPECT_EQ(after.collected - before.collected, c.road == Road::kCollected ? 1U : 0U) << c.what;
        EXPECT_EQ(after.sorted - before.sorted, c.road == Road::kSorted ? 1U : 0U) << c.what;
        EXPECT_EQ(after.served - before.served, c.road == Road::kServed ? 1U : 0U) << c.what;
        // Asked again, the page is read as it was kept.
        EXPECT_EQ(Content(D().Render(c.query, c.options)), Content(uncached)) << c.what;
        EXPECT_EQ(cache.GetCounts().served - after.served, 1U) << c.what;
    }
    // The changes reached the pages.
    const std::string renamed = D().Render(first);
    EXPECT_NE(renamed.find("AAA renamed"), std::string::npos);
    const std::vector<std::string> byName = IDsShown(renamed);
    EXPECT_LT(std::find(byName.begin(), byName.end(), "1003"), std::find(byName.begin(), byName.end(), "1000"));
    EXPECT_EQ(IDsShown(D().Render(byTime)).front(), "1009");
    // Both databases are the same one, so each computer is there twice.
    EXPECT_EQ(IDsShown(D().Render(first, Bob())),
              (std::vector<std::string>{"1008", "1008", "1009", "1009", "1011", "1011"}));
    EXPECT_NE(D().Render(first).find("(22 computers found."), std::string::npos);
}

TEST_F(ComputerTableCacheTest, DataVersionMovesWithChangesOnly) {
    SessionGlobalState& state = D().State();
    D().Refresh();
    const std::optional<std::vector<std::uint64_t>> idle = state.GetDataVersion();
    ASSERT_TRUE(idle.has_value());
    // Background passes with nothing to do change nothing.
    for (int pass = 0; pass < 3; ++pass) {
        state.DropInvalidSessions();
        state.ServiceForegroundTasks();
    }
    EXPECT_EQ(state.GetDataVersion(), idle);
    // Nor does a refresh that finds nothing new; one that finds a change
    // moves it.
    D().Refresh();
    EXPECT_EQ(state.GetDataVersion(), idle) << "a refresh that found nothing";
    D().Execute("update COMPUTERS set LastReportTime = LastReportTime + interval '1 minute' where ComputerID = 1000");
    D().Refresh();
    const std::optional<std::vector<std::uint64_t>> refreshed = state.GetDataVersion();
    EXPECT_NE(refreshed, idle);
    // A property's results loaded on a page's thread move it too.
    const std::shared_ptr<WebReportsSession> session = state.FindSession(0);
    ASSERT_NE(session, nullptr);
    session->GetRetrievedPropertyResultStore().SetLoadState(ComputerID{999999}, ResultSetLoadState::NotLoaded);
    EXPECT_NE(state.GetDataVersion(), refreshed);
}

TEST_F(ComputerTableCacheTest, KeepsWithinItsBound) {
    SessionDataContext context(D().State(), nullptr);
    context.SetUser("admin", "key-bound");
    context.GetRestrictionFilter().GetDatabases().IncludeAll();
    context.GetReportFilter().GetDatabases().IncludeAll();
    context.PrepareVisibleSets();
    ReportColumnList columns;
    BuildComputerTableColumns(columns, "");
    URLParameters parameters;
    const ColumnSortOrder order(parameters, "");
    const RowSortContext sorting{context, order, columns};
    // Tables of 1,000 rows of 100-character names; the bound holds two.
    const auto rows = [](ComputerRowList& list) {
        for (ComputerID id = 0; id < 1000; ++id)
            list.Add(WebReportsComputerWithTime(std::string(100, 'a' + static_cast<char>(id % 26)), id, 0));
    };
    ComputerTableCache probe(1ull << 30);
    ASSERT_TRUE(probe.Find(context, "probe", sorting, rows).has_value());
    const std::uint64_t limit = probe.GetBytes() * 5 / 2;
    EXPECT_GT(probe.GetBytes(), 100'000U) << "the names at least";
    ComputerTableCache cache(limit);
    for (int table = 0; table < 6; ++table) {
        const std::optional<SortedComputerRows> sorted = cache.Find(context, std::to_string(table), sorting, rows);
        ASSERT_TRUE(sorted.has_value());
        EXPECT_EQ(sorted->Size(), 1000U);
        EXPECT_LE(cache.GetBytes(), limit);
    }
    EXPECT_EQ(cache.GetTableCount(), 2U);
    EXPECT_EQ(cache.GetCounts().dropped, 4U);
    // The latest tables stay; the first went.
    EXPECT_TRUE(cache.Find(context, "5", sorting, rows).has_value());
    EXPECT_EQ(cache.GetCounts().served, 1U);
    cache.Find(context, "0", sorting, rows);
    EXPECT_EQ(cache.GetCounts().collected, 7U);
    // Sorted as the stable sort orders them: by name, ties in added order.
    const std::optional<SortedComputerRows> sorted = cache.Find(context, "0", sorting, rows);
    ASSERT_TRUE(sorted.has_value());
    EXPECT_EQ(sorted->At(0).computer, 0U);
    EXPECT_EQ(sorted->At(1).computer, 26U);
    EXPECT_EQ(sorted->At(999).computer, 987U);
}

}  // namespace
