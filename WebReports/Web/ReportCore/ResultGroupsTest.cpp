// The grouped form of a result table: the pager counts rows on across
// groups, a group off the page is passed over whole, a group's items on the
// page are those whose rows touch it (an item of several rows begun on the
// page before counts on this one), and the count row of a group tells its
// own items.

#include "WebReports/Web/ReportCore/ResultGroups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

class ResultGroupsTest : public ::testing::Test {
protected:
    void SetUp() override { user_.SetSetting("ResultsPerPage", "4"); }

    TemporaryInstallationRoot root_;
    MemoryClientWriter client_;
    WebReportsHTML writer_{client_};
    WebReportsUser user_ = WebReportsUser::ForName("ann");
};

TEST_F(ResultGroupsTest, ItemsOfAGroupOnThePageShown) {
    // Page 2 of 4 rows a page shows rows 4 to 7.
    struct Case {
        const char* what;
        std::int32_t before;  // rows of the groups before
        std::vector<std::int32_t> spans;
        std::int32_t first;
        std::int32_t end;
    };
    const Case cases[] = {
        {"one-row items", 0, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 4, 8},
        {"an item begun on the page before", 0, {3, 3, 3, 3}, 1, 3},
        {"an item ending at the page's start", 0, {4, 4}, 1, 2},
        {"a group after rows of others", 6, {1, 1, 1, 1}, 0, 2},
        {"a group wholly before", 0, {1, 1}, 1, 2},
        {"a group wholly after", 9, {1, 1}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResultGroups groups(writer_, user_, 20, 2);
        groups.PassRows(c.before);
        const GroupItemRange items = groups.ItemsOnPage(c.spans);
        EXPECT_EQ(items.first, c.first);
        EXPECT_EQ(items.end, c.end);
    }
    // Every item outside the normal output.
    MemoryClientWriter csvClient;
    WebReportsHTML csv(csvClient);
    csv.SetOutputMode(kOutputCSV);
    const GroupItemRange all = ResultGroups(csv, user_, 20, 2).ItemsOnPage({3, 3, 3, 3});
    EXPECT_EQ(all.first, 0);
    EXPECT_EQ(all.end, 4);
}

TEST_F(ResultGroupsTest, ThePagerCountsOnAcrossGroups) {
    ResultGroups groups(writer_, user_, 12, 2);
    EXPECT_FALSE(groups.TakeGroup(3)) << "rows 0-2 lie before the page";
    EXPECT_TRUE(groups.TakeGroup(3)) << "rows 3-5 touch it";
    std::vector<bool> shown;
    for (int i = 0; i < 3; ++i) shown.push_back(groups.TakeRow());
    EXPECT_EQ(shown, (std::vector<bool>{false, true, true}));
    const GroupItemRange rows = groups.RowsOnPage(4);
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.end, 2) << "rows 6 and 7 of the next group";
    groups.PassRows(2);
    EXPECT_FALSE(groups.TakeGroup(4)) << "rows 8-11 lie after the page";
    EXPECT_EQ(groups.Pager().GetCurrentRow(), 12);

    groups.WriteCountRow(writer_, {5, "fruit", "fruits", {1, 3}, false, false, "", "colspan=2"},
                         [this] { writer_.WriteCell(writer_.Spaces(1), ""); });
    const std::string page = client_.Output();
    EXPECT_NE(page.find("(5 fruits found. Displaying fruits 2-3)"), std::string::npos) << page;
    EXPECT_LT(page.find("&nbsp;"), page.find("colspan=2")) << "the leading cells first";
}

TEST_F(ResultGroupsTest, ACountRowWithoutItsRangeEndsWithThePagesText) {
    struct Case {
        const char* what;
        GroupCount count;
        const char* line;
    };
    const Case cases[] = {
        {"the page's text for a total",
         {2, "value", "values", {}, true, false, "3 kept.)", ""},
         "(2 values found. 3 kept.)"},
        {"and for none", {0, "value", "values", {}, true, false, "0 kept.)", ""}, "(0 values found. 0 kept.)"},
        {"no text: the line ends", {0, "value", "values", {}, true, false, "", ""}, "(0 values found. )"},
        {"none shown with a range text",
         {0, "value", "values", {}, false, false, "3 kept.)", ""},
         "(0 values found. )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        ResultGroups(writer, user_, 2, 1).WriteCountRow(writer, c.count);
        EXPECT_NE(client.Output().find(c.line), std::string::npos) << client.Output();
    }
}

}  // namespace
