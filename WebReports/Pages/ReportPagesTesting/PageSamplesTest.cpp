// The bytes of a sample of report pages over the generated deployment, each
// against the copy kept under PageSamples/: lists in every output mode,
// sorted both ways, on later pages, for a restricted user, and single-object
// pages with their tables. A change to how pages are assembled must leave
// every byte they write as it was; a change that means to alter a page
// writes the samples again with VNT_WRITE_PAGE_SAMPLES=1 and shows the
// difference in review.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Sharewell/TestSupport/BuildPath.h"
#include "WebReports/Data/Sessions/SessionGlobalState.h"
#include "WebReports/Pages/ActionReports/ReportActionList.h"
#include "WebReports/Pages/AnalysisReports/AnalysisReports.h"
#include "WebReports/Pages/AssetReports/AssetReports.h"
#include "WebReports/Pages/ComputerReports/ReportComputerList.h"
#include "WebReports/Pages/IssueReports/IssueReports.h"
#include "WebReports/Pages/OperatorReports/OperatorReports.h"
#include "WebReports/Pages/PatchelReports/PatchelReports.h"
#include "WebReports/Pages/PropertyReports/PropertyReports.h"
#include "WebReports/Pages/ReportPagesTesting/ReportPagesDeployment.h"

namespace {

using namespace report_pages_test;

struct PageSample {
    const char* name;
    // The query after "page=", with "{P1}" standing for the encoded
    // identifier of the first Patchel, "{P2}" of the second, "{A}" of the
    // analysis, "{T}" of the first task and "{B}" of the baseline.
    const char* query;
    bool asBob = false;
    const char* resultsPerPage = "100";
};

const PageSample kSamples[] = {
    {"computers", "CreateNewReport2&ReportType=sc"},
    {"computers-sorted-down", "CreateNewReport2&ReportType=sc&SortColumn=1-0&ColumnSortOrder=-1"},
    {"computers-page-2", "CreateNewReport2&ReportType=sc&SortColumn=1-0&ColumnSortOrder=-1&ResultPage=2", false, "5"},
    {"computers-csv", "CreateNewReport2&ReportType=sc&SortColumn=1-1&ColumnSortOrder=-1&ExportCSV=1"},
    {"computers-bob", "CreateNewReport2&ReportType=sc", true},
    {"computer-groups", "CreateNewReport2&ReportType=cg"},
    {"computers-with-value", "ComputerListReport&RetrievedProperty=Tag&RetrievedValue=alpha"},
    {"relevant-computers", "RelevantComputerListReport&Patchel={P1}"},
    {"remediated-computers", "RemediatedComputerListReport&Patchel={P1}"},
    {"single-computer", "SingleComputerReport&ComputerName=Main%2F1000"},
    {"single-computer-hostile", "SingleComputerReport&ComputerName=Main%2F1005"},
    {"patchels", "CreateNewReport2&ReportType=tf"},
    {"patchels-page-2", "CreateNewReport2&ReportType=tf&ResultPage=2", false, "5"},
    {"patchels-printable", "CreateNewReport2&ReportType=tf&PrintableVersion=1&ResultPage=2", false, "5"},
    {"patchels-sorted", "CreateNewReport2&ReportType=tf&SortColumn=8-0&ColumnSortOrder=-8"},
    {"patchels-csv", "CreateNewReport2&ReportType=tf&ExportCSV=1"},
    {"relevant-patchels", "CreateNewReport2&ReportType=rf"},
    {"tasks", "CreateNewReport2&ReportType=tl"},
    {"baselines", "CreateNewReport2&ReportType=bl"},
    {"hidden-items", "CreateNewReport2&ReportType=hf"},
    {"single-patchel", "SinglePatchelReport&PatchelID={P1}"},
    {"single-task", "SingleTaskReport&TaskID={T}"},
    {"single-baseline", "SingleBaselineReport&BaselineID={B}"},
    {"open-actions", "OpenActionsOnPatchel&Patchel={P1}"},
    {"patchel-progress", "PatchelProgressReport&PatchelParam={P1}"},
    {"issue-compliance", "VCReport&firstDay=7&secondDay=30&PatchelParam={P1}"},
    {"issue-assessment", "VAReport&PatchelParam={P1}&PatchelParam={P2}"},
    {"issue-assessment-csv", "VAReport&ExportCSV=1&PatchelParam={P1}&PatchelParam={P2}"},
    {"analyses", "CreateNewReport2&ReportType=il"},
    {"analyses-page-2", "CreateNewReport2&ReportType=il&ResultPage=2", false, "2"},
    {"single-analysis", "SingleAnalysisReport&AnalysisID={A}&AnalysisDB=Main&AnalysisInteger=-1"},
    {"analysis-computers", "SingleAnalysisComputerListReport&AnalysisID={A}&AnalysisDB=Main&AnalysisInteger=-1"},
    {"actions", "ActionSummaryReport"},
    {"actions-sorted", "ActionSummaryReport&SortColumn=3-0&ColumnSortOrder=-3"},
    {"actions-page-2", "ActionSummaryReport&ResultPage=2", false, "3"},
    {"actions-csv", "ActionSummaryReport&ActionColumn=Fixed&ActionColumn=Failed&ExportCSV=1"},
    {"single-action", "SingleActionReport&ActionID=Main%2F10"},
    {"single-action-group", "SingleActionReport&ActionID=Main%2F17"},
    {"actions-by-operators", "ActionSummaryReport&ActionUser=A%26B&ActionUser=bob"},
    {"operators", "CreateNewReport2&ReportType=ao"},
    {"operators-sorted", "CreateNewReport2&ReportType=ao&SortColumn=7-0&ColumnSortOrder=-7"},
    {"operators-bob", "CreateNewReport2&ReportType=ao", true},
    {"single-operator", "SingleOperatorReport&OperatorID=Main%2Fadmin"},
    {"assets", "UnmanagedAssetsReport"},
    {"assets-csv", "UnmanagedAssetsReport&ExportCSV=1"},
    {"single-asset", "SingleUnmanagedAssetReport&AssetID=Main%2F1"},
    {"retrieved-properties", "RetrievedPropertiesReport&RetrievedProperties=Tag&GraphRetrievedPropertiesType=none"},
    {"property-list",
     "RetrievedPropertiesList&PrimaryRetrievedProperties=Tag&SecondaryRetrievedProperties=&"
     "TertiaryRetrievedProperties="},
    // Groups whose rows go on over pages: computers with their Patchels
    // under them, the top values and the rest.
    {"property-list-patchels-page-2",
     "RetrievedPropertiesList&PrimaryRetrievedProperties=Tag&SecondaryRetrievedProperties=&"
     "TertiaryRetrievedProperties=&SummarizeRetrievedProperties=Tag&ShowPatchels=1&ResultPage=2",
     false, "7"},
    {"property-list-patchels-page-3",
     "RetrievedPropertiesList&PrimaryRetrievedProperties=Tag&SecondaryRetrievedProperties=&"
     "TertiaryRetrievedProperties=&ShowPatchels=1&ShowRemediatedPatchels=1&ResultPage=3",
     false, "7"},
    {"property-list-counts-csv",
     "RetrievedPropertiesList&PrimaryRetrievedProperties=Tag&SecondaryRetrievedProperties=&"
     "TertiaryRetrievedProperties=&IncludeDB=1&ShowPatchels=1&HidePatchels=1&HideComputers=1&ExportCSV=1"},
    {"retrieved-properties-page-2",
     "RetrievedPropertiesReport&RetrievedProperties=Tag&GraphRetrievedPropertiesType=none&GraphLimit=3&ResultPage=2",
     false, "2"},
    {"computer-properties", "CreateNewReport2&ReportType=cs"},
    {"issue-assessment-form", "CreateNewReport2&ReportType=va"},
    {"issue-compliance-form", "CreateNewReport2&ReportType=vc"},
    {"issue-compliance-form-edited", "VCReport&EditReport=1&PatchelParam={P1}&firstDay=3&secondDay=9"},
    {"patchel-progress-form", "CreateNewReport2&ReportType=fp"},
    {"patchel-history-form", "CreateNewReport2&ReportType=ft"},
    {"patchel-history", "SinglePatchelHistoryReport&GroupInterval=hour&PatchelParam={P1}&PatchelParam={P2}"},
    {"relevant-issue-history", "PatchelHistoryReport&ReportType=fh"},
    {"relevant-issue-history-csv", "PatchelHistoryReport&ReportType=fh&ExportCSV=1"},
    {"relevant-per-computer-history", "PatchelHistoryReport&ReportType=af"},
    {"computer-property-list", "CreateNewReport2&ReportType=cl"},
};

class PageSamplesTest : public ReportPagesTest {
protected:
    static void SetUpTestSuite() {
        InstallComputerReports();
        InstallPatchelReports();
        InstallActionReports();
        InstallAnalysisReports();
        InstallIssueReports();
        InstallOperatorReports();
        InstallAssetReports();
        InstallPropertyReports();
        ReportPagesTest::SetUpTestSuite();
    }

    static std::string Query(const PageSample& sample) {
        std::string query = std::string("page=") + sample.query;
        const std::pair<std::string, std::string> names[] = {
            {"{P1}", Encoded(D().PatchelIdentifier(kFirstPatchel))},
            {"{P2}", Encoded(D().PatchelIdentifier(kFirstPatchel + 1))},
            {"{T}", Encoded(D().PatchelIdentifier(kFirstTask))},
            {"{B}", Encoded(D().PatchelIdentifier(kBaseline))},
            {"{A}", Encoded(D().PatchelIdentifier(kAnalysis))},
        };
        for (const auto& [name, value] : names)
            for (std::size_t at = query.find(name); at != std::string::npos; at = query.find(name, at))
                query.replace(at, name.size(), value);
        return query;
    }

    static std::string Render(const PageSample& sample) {
        RenderOptions options;
        options.resultsPerPage = sample.resultsPerPage;
        if (sample.asBob) {
            options.userName = "bob";
            options.administrator = false;
            options.restrict = RestrictToBob;
        }
        // The recent history holds this page only, whatever was written before.
        D().State().ClearHistory(options.userName);
        return Stable(D().Render(Query(sample), options));
    }

    // The page with what differs from one deployment, or one rendering, to
    // the next put in fixed words: the progress tracker's number and the
    // times of the generated reports.
    static std::string Stable(std::string page) {
        static const std::regex progress("UpdateProgress\\([0-9]+\\)");
        // 2026-12-19 18:41:42, 12/19/2026 6:41 PM, Sat, Dec 19, 2026 at 6:41 PM,
        // Sat, 19 Dec 2026 18:00:00 +0000 (the charts' points)
        static const std::regex times(
            "[0-9]{4}-[0-9]{2}-[0-9]{2}( [0-9]{2}:[0-9]{2}(:[0-9]{2})?)?"
            "|[0-9]{1,2}/[0-9]{1,2}/[0-9]{4}( [0-9]{1,2}:[0-9]{2}(:[0-9]{2})?( [AP]M)?)?"
            "|([A-Z][a-z]{2}, )?[A-Z][a-z]{2} [0-9]{1,2}, [0-9]{4}( at [0-9]{1,2}:[0-9]{2}( [AP]M)?)?"
            "|[A-Z][a-z]{2}, [0-9]{1,2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} [+-][0-9]{4}");
        page = std::regex_replace(page, progress, "UpdateProgress(index)");
        return std::regex_replace(page, times, "(time)");
    }
};

// The folder of the kept samples: PageSamples/ beside this file in the
// checkout the build folder was made from.
std::string SampleFolder() {
    std::ifstream cache(test_support::BuildFolder() + "/CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size()) + "/WebReports/Pages/ReportPagesTesting/PageSamples";
    throw std::runtime_error("the build folder names no source folder");
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first line where two texts differ, with a line either side.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected), b(actual);
    std::string lineA, lineB, previous;
    for (int number = 1;; ++number) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB) return "the same lines, different line ends";
        if (!moreA || !moreB || lineA != lineB)
            return "line " + std::to_string(number) + " after\n  " + previous + "\nkept:\n  " +
                   (moreA ? lineA : "(end)") + "\nnow:\n  " + (moreB ? lineB : "(end)");
        previous = lineA;
    }
}

TEST_F(PageSamplesTest, EveryPageWritesTheBytesKeptForIt) {
    const std::string folder = SampleFolder();
    const char* write = std::getenv("VNT_WRITE_PAGE_SAMPLES");
    const bool writing = write != nullptr && std::string(write) == "1";
    for (const PageSample& sample : kSamples) {
        SCOPED_TRACE(sample.name);
        const std::string page = Render(sample);
        // The same deployment gives the same bytes twice over: a page that
        // does not cannot be compared.
        const std::string again = Render(sample);
        ASSERT_TRUE(page == again) << "the page is not the same twice: " << FirstDifference(page, again);
        const std::string path = folder + "/" + sample.name + ".html";
        if (writing) {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << page;
            ASSERT_TRUE(out.good()) << path;
            continue;
        }
        const std::string kept = ReadFile(path);
        ASSERT_FALSE(kept.empty()) << "no sample kept at " << path;
        EXPECT_TRUE(kept == page) << FirstDifference(kept, page);
    }
}

}  // namespace
