// The Overview's kept totals over a deployment with a trusted site's
// Patchels (twelve computers; Patchels of four severities and one without,
// one hidden): its figures against the database for an administrator and a
// restricted user, a change in the database reaching the next page through
// a refresh, totals made once per state, and pages asked for while a
// refresh is applied showing the data before or after it, never a mixture.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "WebReports/Pages/Overview/OverviewPageInternal.h"
#include "WebReports/Pages/Overview/OverviewTotalsInternal.h"
#include "WebReports/Pages/PatchelReports/PatchelReports.h"
#include "WebReports/Pages/ReportPagesTesting/ReportPagesDeployment.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

using namespace report_pages_test;

// The computers of each severity the vulnerability section counts:
// "Critical", "Important", "Moderate", "Low", "Unclassified", "None".
using SeverityCounts = std::map<std::string, long long>;

class OverviewTotalsTest : public ReportPagesTest {
protected:
    static void SetUpTestSuite() {
        InstallOverviewPage();
        InstallPatchelReports();
        ReportPagesTest::SetUpTestSuite();
    }

    // The page the query asks for, through the Overview's handler.
    static std::string Page(const std::string& query, const RenderOptions& options = {}) {
        return D().RenderWith(query, options, [](PageContext& page) { ServeOverviewPage(page); });
    }
    // A computer's results all made not relevant (its severity "None"), and
    // given back as they were.
    static void ClearResultsOf(std::uint32_t computer) {
        const std::string saved = "saved_results_" + std::to_string(computer);
        D().Execute(
            "create table if not exists " + saved +
            " as select SiteID, ID, IsRelevant from PATCHELRESULTS where ComputerID = " + std::to_string(computer));
        D().Execute("update PATCHELRESULTS set IsRelevant = 0 where ComputerID = " + std::to_string(computer));
    }
    static void RestoreResultsOf(std::uint32_t computer) {
        D().Execute("update PATCHELRESULTS r set IsRelevant = s.IsRelevant from saved_results_" +
                    std::to_string(computer) + " s where r.ComputerID = " + std::to_string(computer) +
                    " and r.SiteID = s.SiteID and r.ID = s.ID");
    }

    static RenderOptions Bob() {
        RenderOptions bob;
        bob.restrict = RestrictToBob;
        bob.loginKey = "key-bob";
        return bob;
    }

    // Each computer's most severe relevant Patchel (Patchels 1 to 16, the
    // hidden one too; the severity is the Patchel's number modulo 5), as the
    // database holds it, over every computer or bob's.
    static SeverityCounts ExpectedSeverities(bool bobOnly) {
        const std::string computers =
            "from COMPUTERS c where c.IsDeleted = 0" + std::string(bobOnly ? " and c.ComputerID >= 1008" : "");
        const std::string ranks =
            "select c.ComputerID, (select max(case r.ID % 5 when 0 then 4 when 1 then 3 when 2 then 2 when 3 then 1 "
            "else 0 end) from PATCHELRESULTS r where r.ComputerID = c.ComputerID and r.SiteID = 2 and r.ID between 1 "
            "and 16 and r.IsRelevant = 1) as rank " +
            computers;
        SeverityCounts counts;
        const char* names[] = {"Unclassified", "Low", "Moderate", "Important", "Critical"};
        for (const char* name : names) counts[name] = 0;
        counts["None"] = 0;
        for (const std::string& rank : D().QueryColumn("select coalesce(rank, -1) from (" + ranks + ") ranked"))
            ++counts[rank == "-1" ? "None" : names[std::stoi(rank)]];
        return counts;
    }

    // The vulnerability section's table, as the page's CSV gives it.
    static SeverityCounts PageSeverities(const RenderOptions& options = {}) {
        SeverityCounts counts;
        for (const std::vector<std::string>& row :
             CSVRows(Page("page=Main&Partition=CV&graphDetails=1&ExportCSV=1", options)))
            if (row.size() == 2 && row[0] != "Severity") counts[row[0]] = std::stoll(row[1]);
        return counts;
    }

    // The relevant results of the Patchels the statistics count (proper,
    // shown: 1 to 14 and 16), over every computer or bob's.
    static long long ExpectedRelevantResults(bool bobOnly) {
        return D().Count(
            "select count(*) from PATCHELRESULTS r join COMPUTERS c on c.ComputerID = r.ComputerID and "
            "c.IsDeleted = 0 where r.SiteID = 2 and r.IsRelevant = 1 and r.ID between 1 and 16 and r.ID <> 15" +
            std::string(bobOnly ? " and r.ComputerID >= 1008" : ""));
    }
    // "Relevant Patchels Per Computer (average)" of the page's statistics.
    static std::string PageAverage(const RenderOptions& options = {}) {
        for (const std::vector<std::string>& row : CSVRows(Page("page=Main&ExportCSV=1", options)))
            if (row.size() >= 5 && row[3].find("Relevant Patchels Per Computer") != std::string::npos) return row[4];
        return "";
    }
    static std::string Average(long long results, long long computers) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", computers == 0 ? 0.0 : static_cast<double>(results) / computers);
        return text;
    }
};

TEST_F(OverviewTotalsTest, FiguresFollowTheDatabaseTheLoginAndItsChanges) {
    EXPECT_EQ(PageSeverities(), ExpectedSeverities(false));
    EXPECT_EQ(PageAverage(), Average(ExpectedRelevantResults(false), kComputerCount));
    // A restricted user's figures cover its computers only.
    EXPECT_EQ(PageSeverities(Bob()), ExpectedSeverities(true));
    EXPECT_EQ(PageAverage(Bob()), Average(ExpectedRelevantResults(true), 4));
    PageSeverities();

    // Asked again with nothing changed, the kept totals serve (the first
    // pages loaded the property results the restriction reads).
    const OverviewTotalsCounts before = GetOverviewTotalsCounts();
    PageSeverities();
    PageAverage();
    PageSeverities(Bob());
    EXPECT_EQ(GetOverviewTotalsCounts().made, before.made) << "nothing changed: nothing made again";
    EXPECT_GT(GetOverviewTotalsCounts().served, before.served);

    // A change in the database reaches the next page after a refresh.
    const SeverityCounts old = ExpectedSeverities(false);
    ClearResultsOf(1001);
    ClearResultsOf(1009);
    D().Refresh();
    ASSERT_NE(ExpectedSeverities(false), old) << "the change must show in the figures";
    EXPECT_EQ(PageSeverities(), ExpectedSeverities(false));
    EXPECT_EQ(PageAverage(), Average(ExpectedRelevantResults(false), kComputerCount));
    EXPECT_EQ(PageSeverities(Bob()), ExpectedSeverities(true));
    RestoreResultsOf(1001);
    RestoreResultsOf(1009);
    D().Refresh();
    EXPECT_EQ(PageSeverities(), old);
}

// Pages asked for on another thread while refreshes bring changes show the
// figures of one state or the other, never a mixture of two.
TEST_F(OverviewTotalsTest, APageDuringARefreshShowsOneStateOrTheNext) {
    const SeverityCounts first = ExpectedSeverities(false);
    ClearResultsOf(1002);
    const SeverityCounts second = ExpectedSeverities(false);
    RestoreResultsOf(1002);
    ASSERT_NE(first, second);

    std::atomic<bool> stop{false};
    std::set<SeverityCounts> seen;
    std::thread pages([&] {
        while (!stop) seen.insert(PageSeverities());
    });
    for (int round = 0; round < 6; ++round) {
        if (round % 2 == 0)
            ClearResultsOf(1002);
        else
            RestoreResultsOf(1002);
        D().Refresh();
    }
    stop = true;
    pages.join();
    EXPECT_FALSE(seen.empty());
    for (const SeverityCounts& counts : seen) EXPECT_TRUE(counts == first || counts == second);
    EXPECT_EQ(PageSeverities(), first) << "six changes bring the first state back";
}

// The single Patchel page keeps its affected and remediated computers'
// rows between requests: after a change and a refresh it shows the new ones.
TEST_F(OverviewTotalsTest, APatchelsComputerRowsFollowAChange) {
    const std::string query = "page=SinglePatchelReport&PatchelID=" + Encoded(D().PatchelIdentifier(1));
    const auto counted = [&](bool relevant) {
        return D().Count(
            "select count(*) from PATCHELRESULTS r join COMPUTERS c on c.ComputerID = r.ComputerID and c.IsDeleted = 0 "
            "where r.SiteID = 2 and r.ID = 1 and r.IsRelevant = " +
            std::string(relevant ? "1" : "0"));
    };
    const auto shows = [&](const std::string& page, long long computers) {
        return page.find("(" + std::to_string(computers) + " computer") != std::string::npos;
    };
    // The two computer sections of the page.
    const auto sections = [&] {
        const std::string page = D().Render(query);
        const std::size_t begin = page.find("Affected Computers</h3>");
        const std::size_t end = page.find("Action Results</h3>");
        return begin == std::string::npos || end == std::string::npos ? std::string() : page.substr(begin, end - begin);
    };
    const std::string before = sections();
    EXPECT_TRUE(shows(before, counted(true))) << before;
    EXPECT_EQ(sections(), before) << "kept rows, the same sections";
    // Two of its affected computers no longer need it.
    ClearResultsOf(1006);
    ClearResultsOf(1007);
    D().Refresh();
    const std::string after = sections();
    EXPECT_TRUE(shows(after, counted(true)));
    EXPECT_TRUE(shows(after, counted(false)));
    EXPECT_NE(after, before);
    RestoreResultsOf(1006);
    RestoreResultsOf(1007);
    D().Refresh();
    EXPECT_EQ(sections(), before);
}

// The computer chart's current point and the pie's slices come from the
// kept totals: asked again they count no computer; a computer deleted in the
// database leaves both after a refresh (the last case: it stays deleted).
TEST_F(OverviewTotalsTest, TheComputerChartAndThePieFollowTheKeptTotals) {
    // The table of Total Number of Computers (by day in CSV): today's row,
    // the last with a count, holds the current point.
    const auto chartComputers = [] {
        std::string count;
        for (const std::vector<std::string>& row :
             CSVRows(Page("page=Main&Partition=CT&graphDetails=1&ExportCSV=1&TimePeriod=Day")))
            if (row.size() == 2 && row[0] != "Time" && row[1] != "0") count = row[1];
        return count;
    };
    const auto live = [] { return std::to_string(D().Count("select count(*) from COMPUTERS where IsDeleted = 0")); };
    const auto total = [](const SeverityCounts& counts) {
        long long sum = 0;
        for (const auto& [severity, count] : counts) sum += count;
        return sum;
    };
    EXPECT_EQ(chartComputers(), live());
    EXPECT_EQ(total(PageSeverities()), kComputerCount);
    const OverviewTotalsCounts before = GetOverviewTotalsCounts();
    EXPECT_EQ(chartComputers(), live());
    EXPECT_EQ(PageSeverities(), ExpectedSeverities(false));
    EXPECT_EQ(GetOverviewTotalsCounts().made, before.made) << "nothing changed: nothing counted again";

    D().Execute("update COMPUTERS set IsDeleted = 1 where ComputerID = 1003");
    D().Refresh();
    EXPECT_EQ(live(), std::to_string(kComputerCount - 1));
    EXPECT_EQ(chartComputers(), live());
    EXPECT_EQ(PageSeverities(), ExpectedSeverities(false));
}

}  // namespace
