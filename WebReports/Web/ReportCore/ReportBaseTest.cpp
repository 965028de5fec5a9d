#include "WebReports/Web/ReportCore/ReportBase.h"

#include <gtest/gtest.h>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

class TitleReport : public ReportBase {
public:
    using ReportBase::ReportBase;
    void PrintReport() override {
        PrintHeader("Default Title", "", 0, 126, true);
        remaining = parameters;
        writer.EndReportPage();
    }
    URLParameters remaining;
};

class ReportBaseTest : public ::testing::Test {
protected:
    std::string Render(const char* query) {
        parameters_.Clear();
        parameters_.ParseQueryString(query);
        client_.Clear();
        WebReportsHTML writer(client_);
        PageContext context{writer, parameters_, dataContext_, 0, user_, cookies_, ""};
        TitleReport report(context);
        report.PrintReport();
        remaining_ = report.remaining;
        return client_.Output();
    }

    TemporaryInstallationRoot root_;
    NoSessionsGlobalState global_;
    WebReportsDataContext dataContext_{global_, nullptr};
    WebReportsUser user_ = WebReportsUser::ForName("ann");
    CookieJar cookies_;
    URLParameters parameters_;
    URLParameters remaining_;
    MemoryClientWriter client_;
};

TEST_F(ReportBaseTest, HeaderTakesItsParameters) {
    std::string page = Render("page=X&ReportName=Mine&navHistoryIndex=3&Other=1");
    EXPECT_NE(page.find("Mine"), std::string::npos);
    EXPECT_FALSE(remaining_.HasParameter("page"));
    EXPECT_FALSE(remaining_.HasParameter("ReportName"));
    EXPECT_FALSE(remaining_.HasParameter("navHistoryIndex"));
    EXPECT_TRUE(remaining_.HasParameter("Other"));
    EXPECT_TRUE(parameters_.HasParameter("ReportName"));
    page = Render("ReportName=");
    EXPECT_NE(page.find("Default Title"), std::string::npos);
    EXPECT_NE(page.find("wr_progressbg"), std::string::npos);  // the progress bar in the normal output
    EXPECT_EQ(page.find("filterDivID"), std::string::npos);    // no active filter, no box
    EXPECT_THROW(Render("ReportName=a&ReportName=b"), MoreThanOneURLValue);
}

TEST_F(ReportBaseTest, NoProgressBarOutsideTheNormalOutput) {
    std::string page = Render("PrintableVersion=1");  // the router sets the mode; here it stays normal
    WebReportsHTML writer(client_);
    client_.Clear();
    writer.SetOutputMode(kOutputPrintable);
    PageContext context{writer, parameters_, dataContext_, 0, user_, cookies_, ""};
    TitleReport report(context);
    report.PrintReport();
    EXPECT_EQ(client_.Output().find("wr_progressbg"), std::string::npos);
}

TEST_F(ReportBaseTest, TitlesAreEscaped) {
    const std::string page = Render("ReportName=%3Cscript%3Ealert(1)%3C%2Fscript%3E");
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;"), std::string::npos);
}

TEST_F(ReportBaseTest, ActiveFilterBox) {
    dataContext_.GetReportFilter().GetSites().mode = kFilterInclude;
    const std::string page = Render("page=ComputerListReport&Username=u&Password=p");
    EXPECT_NE(page.find("filterDivID"), std::string::npos);
    EXPECT_NE(page.find("name=\"page\" value=\"CreateFilter\""), std::string::npos);
    EXPECT_NE(page.find("name=\"oldPage\" value=\"ComputerListReport\""), std::string::npos);
    EXPECT_EQ(page.find("value=\"p\""), std::string::npos);
}

}  // namespace
