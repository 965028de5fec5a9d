/*
 * Renders single rows of the shared result tables into memory and searches the resulting HTML
 * text. The fixture holds what a row needs: a data context without sessions, empty parameters, a
 * column list and an HTML writer over a memory client. Each test fills a column list, passes a row
 * to WriteResultRow and takes the text back out. The checks look for fragments rather than whole
 * rows, so a change of markup around a cell need not break them.
 */
#include "WebReports/Web/ReportCore/RowWriters.h"

#include <gtest/gtest.h>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

class RowWritersTest : public ::testing::Test {
protected:
    ReportTableContext Table() { return ReportTableContext{writer_, parameters_, dataContext_, "", columns_}; }
    // Empties the client after copying its text, so that checks on one row cannot match what an
    // earlier row left behind.
    std::string Take() {
        std::string text = client_.Output();
        client_.Clear();
        return text;
    }

    // The order of declaration matters: dataContext_ is built on global_ and writer_ on client_,
    // so each must come after the member it uses and is destroyed before it.
    TemporaryInstallationRoot root_;
    NoSessionsGlobalState global_;
    WebReportsDataContext dataContext_{global_, nullptr};
    URLParameters parameters_;
    ReportColumnList columns_;
    MemoryClientWriter client_;
    WebReportsHTML writer_{client_};
};

TEST_F(RowWritersTest, StoredReportsEscapeAndRefuseScriptLinks) {
    for (std::int32_t kind : {ColumnKind::kName, ColumnKind::kCreator, ColumnKind::kEditLink, ColumnKind::kFavorite})
        StoredReportColumns().Add(columns_, kind, "h");
    WebReport report;
    report.id.ObjectID = 7;
    report.type = WebReport::kExternal;
    // A script in place of an external report's address: the name cell must not turn it into a
    // link.
    report.data = "javascript:alert(1)";
    report.name = "<img src=x onerror=alert(1)>";
    report.username = "Eve<b>";
    report.isPublic = true;
    // Differs from the report's username just in the case of the "b", which is what the edit link
    // check below relies on.
    const WebReportsUser owner = WebReportsUser::ForName("eve<B>");
    writer_.StartStripedTable("", "", "");
    // No site and number 7 is the identity of the report above, so its favourite cell must offer
    // the removal.
    const std::set<ReportIdentity> favourites{{std::nullopt, 7}};
    const ReportTableContext table = Table();
    WriteResultRow(writer_, StoredReportColumns(), columns_, StoredReportCells{table, owner, favourites}, report);
    const std::string row = Take();
    EXPECT_EQ(row.find("<img"), std::string::npos) << row;
    EXPECT_EQ(row.find("javascript:alert"), std::string::npos) << row;
    EXPECT_NE(row.find("Eve&lt;b&gt;"), std::string::npos);
    EXPECT_NE(row.find("page=EditStoredReport"), std::string::npos);  // the owner may edit, case ignored
    EXPECT_NE(row.find("RemoveFavoriteReport"), std::string::npos);
}

TEST_F(RowWritersTest, ScheduledActivities) {
    columns_ = ScheduledActivityColumns().Choose(
        {ColumnKind::kNextTimeOrDate, ColumnKind::kPeriod, ColumnKind::kOptions, ColumnKind::kName});
    // Starts out disabled, so the next time cell reads "Disabled" whatever the next attempt is,
    // and the cells are in italics.
    ScheduledActivity activity("ann", ScheduledActivity::kAlert, "", 0, 0, true);
    activity.SetOption("RunOnChange", "0");
    activity.SetNextAttempt(0);
    const ReportTableContext table = Table();
    const ScheduledActivityCells cells{table, [](const ScheduledActivity&) { return std::string("Alert <1>"); }};
    WriteResultRow(writer_, ScheduledActivityColumns(), columns_, cells, activity);
    std::string row = Take();
    EXPECT_NE(row.find("<i>Disabled</i>"), std::string::npos) << row;
    EXPECT_NE(row.find("<i>None</i>"), std::string::npos);
    EXPECT_NE(row.find("Alert &lt;1&gt;"), std::string::npos) << row;  // the name escaped in its link
    // The same activity once enabled: the next time cell now follows its options instead of the
    // disabled state.
    activity.SetDisabled(false);
    activity.SetOption("RunOnChange", "");
    // 7 sets the three lowest bits, and the options cell joins one text for each of them with
    // slashes.
    activity.SetOutputBits(7);
    WriteResultRow(writer_, ScheduledActivityColumns(), columns_, cells, activity);
    row = Take();
    EXPECT_NE(row.find("On Refresh"), std::string::npos);
    EXPECT_NE(row.find("Email / Archive / Custom"), std::string::npos);
}

TEST_F(RowWritersTest, MissingPatchels) {
    // Five columns, so that a row writer going on column by column would give five cells instead
    // of the one expected.
    for (int i = 0; i < 5; ++i) columns_.Add(ColumnKind::kPatchelName, "h", true);
    writer_.StartStripedTable("", "", "");
    // A default row has no fields, which is how a list marks a Patchel that the stores do not
    // hold.
    WriteResultRow(writer_, PatchelColumns(), columns_, Table(), PatchelListRow{});
    std::string row = Take();
    EXPECT_NE(row.find("&lt;Patchel not found.&gt;"), std::string::npos);
    // The inner search finds the first cell, the outer one starts a character later and must find
    // no second.
    EXPECT_EQ(row.find("<td", row.find("<td") + 1), std::string::npos);  // a single cell
}

TEST_F(RowWritersTest, ComponentsValuesAndDataPoints) {
    ComponentColumns().Add(columns_, ColumnKind::kAffected);
    // 3 applicable and 2 other computers give 3 of 3 + 2, thus "3/5"; with 0 unknown the cell ends
    // there.
    WriteResultRow(writer_, ComponentColumns(), columns_, Table(), ComponentRow{1, "c", std::nullopt, 3, 2, 0});
    EXPECT_NE(Take().find(">3/5<"), std::string::npos);
    // The 4 unknown computers are named beside the fraction and do not enter its total, which
    // stays 5.
    WriteResultRow(writer_, ComponentColumns(), columns_, Table(), ComponentRow{1, "c", std::nullopt, 3, 2, 4});
    EXPECT_NE(Take().find("3/5 (4 unknown)"), std::string::npos);

    const ReportColumnList values =
        PropertyValueColumns().Choose({ColumnKind::kName, ColumnKind::kPercentageOrProperty});
    // Built by hand because Table() passes columns_, which still holds the component column added
    // above.
    ReportTableContext valueTable{writer_, parameters_, dataContext_, "", values};
    // 1 of 3 computers is 33.33%. The count column is left out on purpose: it would carry a link
    // even for "Multiple Results", and the check for no link at all would fail.
    WriteResultRow(writer_, PropertyValueColumns(), values, valueTable,
                   PropertyValueRow{"Multiple Results", 1, 3, "/webreports?page=X"});
    std::string row = Take();
    EXPECT_NE(row.find("33.33%"), std::string::npos);
    EXPECT_EQ(row.find("<a"), std::string::npos);
    // A value of its own links to its computers, escaped.
    WriteResultRow(writer_, PropertyValueColumns(), values, valueTable,
                   PropertyValueRow{"a<b", 1, 3, "/webreports?page=X"});
    row = Take();
    EXPECT_NE(row.find("href=\"/webreports?page=X\""), std::string::npos) << row;
    EXPECT_NE(row.find("a&lt;b"), std::string::npos) << row;
}

}  // namespace
