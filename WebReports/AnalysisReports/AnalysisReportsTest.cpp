// The analysis pages over a generated deployment (twelve computers
// reporting an analysis of three properties through the filling service's
// passes; a global activation by a master operator, a local one by another
// operator, an analysis never activated and a hidden one): the rows of All
// Analyses, the computers with a value against the database, local
// activations restricting the computers, sorting, paging and hostile values.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WebReports/AnalysisReports/AnalysisReports.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/ReportPagesTesting/ReportPagesDeployment.h"
#include "WebReports/Request/URLParameters.h"

namespace {

using namespace report_pages_test;

class AnalysisPagesTest : public ReportPagesTest {
protected:
    static void SetUpTestSuite() {
        InstallAnalysisReports();
        ReportPagesTest::SetUpTestSuite();
    }

    // The computers on which the analysis is relevant whose first value of
    // property 1 is the value, by computer ID.
    static std::vector<std::string> ComputersWithValue(const std::string& value, const std::string& extra = "") {
        return D().QueryColumn(
            "select r.ComputerID from PATCHELRESULTS r join QUESTIONRESULTS q on q.ComputerID = r.ComputerID and "
            "q.SiteID = 2 and q.AnalysisID = 100 and q.PropertyID = 1 where r.SiteID = 2 and r.ID = 100 and "
            "r.IsRelevant = 1 and q.IsFailure = 0 and rtrim(q.ResultsText, E'\\n') = '" +
            value + "'" + extra + " order by r.ComputerID");
    }
    // The most frequent value of property 1 among those computers.
    static std::string CommonValue() {
        return D().QueryText(
            "select rtrim(q.ResultsText, E'\\n') from PATCHELRESULTS r join QUESTIONRESULTS q on q.ComputerID = "
            "r.ComputerID and q.SiteID = 2 and q.AnalysisID = 100 and q.PropertyID = 1 where r.SiteID = 2 and r.ID "
            "= 100 and r.IsRelevant = 1 and q.IsFailure = 0 group by 1 order by count(*) desc, 1 limit 1");
    }
    static std::string AnalysisQuery(std::int32_t activation) {
        return "&AnalysisID=" + URLParameter::WithValue("x", D().PatchelIdentifier(kAnalysis)).ToQueryPart().substr(2) +
               "&AnalysisDB=Main&AnalysisInteger=" + std::to_string(activation);
    }
};

// The computer IDs of the computer table (each row links its name, then
// its ID), sorted.
std::vector<std::string> ComputerIDs(const std::string& page) {
    const std::vector<std::string> links = LinkTexts(page, "SingleComputerReport");
    std::vector<std::string> ids;
    for (std::size_t i = 1; i < links.size(); i += 2) ids.push_back(links[i]);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(AnalysisPagesTest, AllAnalysesShowsTheActivationsThatCount) {
    const std::string page = D().Render("page=CreateNewReport2&ReportType=il");
    // The global activation stands alone for its analysis; the analysis never
    // activated has its "Not Activated" row; the hidden one is left out.
    EXPECT_EQ(LinkTexts(page, "SingleAnalysisReport"), (std::vector<std::string>{"Idle Analysis", "Results Analysis"}))
        << page;
    EXPECT_NE(page.find("(2 analyses found."), std::string::npos);
    EXPECT_NE(page.find("Activated Globally"), std::string::npos);
    EXPECT_NE(page.find("Not Activated"), std::string::npos);
    EXPECT_EQ(page.find("Hidden Analysis"), std::string::npos);
    EXPECT_NE(page.find("AnalysisInteger=" + std::to_string(kGlobalActivation)), std::string::npos);

    const struct {
        const char* query;
        std::vector<std::string> names;
    } cases[] = {
        {"&AnalysisBeginsWith=%20%20RES", {"Results Analysis"}},
        {"&AnalysisBeginsWith=xres", {}},
        {"&SortColumn=0-0&ColumnSortOrder=-0", {"Results Analysis", "Idle Analysis"}},
        {"&SortColumn=4-1&ColumnSortOrder=-4", {"Idle Analysis", "Results Analysis"}},
        {"&SortColumn=5-0&ColumnSortOrder=-5", {"Idle Analysis", "Results Analysis"}},
        {"&SortColumn=3-1&ColumnSortOrder=-3", {"Idle Analysis", "Results Analysis"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(
            LinkTexts(D().Render(std::string("page=CreateNewReport2&ReportType=il") + c.query), "SingleAnalysisReport"),
            c.names);
    }
    RenderOptions one;
    one.resultsPerPage = "1";
    const std::string second = D().Render("page=CreateNewReport2&ReportType=il&ResultPage=2", one);
    EXPECT_EQ(LinkTexts(second, "SingleAnalysisReport"), (std::vector<std::string>{"Results Analysis"}));
    const std::string csv = D().Render("page=CreateNewReport2&ReportType=il&ResultPage=2&ExportCSV=1", one);
    EXPECT_NE(csv.find("\"Idle Analysis\""), std::string::npos);
    EXPECT_NE(csv.find("\"Results Analysis\""), std::string::npos);
    const std::string hostile = D().Render("page=CreateNewReport2&ReportType=il&AnalysisBeginsWith=%3Cscript%3E");
    EXPECT_EQ(hostile.find("<script>"), std::string::npos);
}

TEST_F(AnalysisPagesTest, ComputersWithAValueMatchTheDatabase) {
    const std::string value = CommonValue();
    const std::string query = "page=AnalysisComputerList&RetrievedProperty=Result%20One&RetrievedValue=" +
                              URLParameter::WithValue("x", value).ToQueryPart().substr(2);
    const std::string page = D().Render(query + AnalysisQuery(-1));
    EXPECT_NE(page.find("Computers with \"Result One\" value of \"" + value + "\""), std::string::npos) << page;
    EXPECT_EQ(ComputerIDs(page), ComputersWithValue(value));
    EXPECT_FALSE(ComputersWithValue(value).empty());

    // The local activation of bob counts only the computers bob administers.
    const std::string local = D().Render(query + AnalysisQuery(static_cast<std::int32_t>(kLocalActivation)));
    EXPECT_EQ(ComputerIDs(local), ComputersWithValue(value, " and r.ComputerID >= 1008"));

    // A value in another case, a prefix nobody has, an unknown property.
    std::string upper = value;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(ComputerIDs(D().Render("page=AnalysisComputerList&RetrievedProperty=Result%20One&RetrievedValue=" +
                                       URLParameter::WithValue("x", upper).ToQueryPart().substr(2) + AnalysisQuery(-1)))
                    .empty());
    EXPECT_TRUE(ComputerIDs(D().Render(query + "&ComputerNameBegins=zzz" + AnalysisQuery(-1))).empty());
    EXPECT_TRUE(ComputerIDs(D().Render("page=AnalysisComputerList&RetrievedProperty=Nothing&RetrievedValue=" +
                                       URLParameter::WithValue("x", value).ToQueryPart().substr(2) + AnalysisQuery(-1)))
                    .empty());

    const std::string empty =
        D().Render("page=AnalysisComputerList&RetrievedProperty=Result%20One&RetrievedValue=" + AnalysisQuery(-1));
    EXPECT_NE(empty.find("<i>&lt;no value&gt;</i>"), std::string::npos);
    const std::string hostile = D().Render(
        "page=AnalysisComputerList&RetrievedProperty=%3Cb%3Ep&RetrievedValue=%22%3E%3Cscript%3E" + AnalysisQuery(-1));
    EXPECT_EQ(hostile.find("<script>"), std::string::npos);
    EXPECT_EQ(hostile.find("<b>p"), std::string::npos);
    EXPECT_THROW(D().Render("page=AnalysisComputerList&RetrievedValue=x" + AnalysisQuery(-1)), URLParameterNotFound);
}

}  // namespace
