// The row list of report tables and the sortable headings: a stable sort by
// the request's keys (named by position among the sortable columns), the
// view that must be built before it is read, and the heading links that
// make a column the primary key or reverse it.

#include "WebReports/Web/ReportCore/ObjectList.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Database/Objects/WebReportRecord.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/PageLinksTestSupport.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTablesInternal.h"

namespace {

// Site 1 is "Beta", site 2 "Alpha"; other sites have no name.
class SiteNamingContext : public WebReportsDataContext {
public:
    explicit SiteNamingContext(WebReportsGlobalState& global) : WebReportsDataContext(global, nullptr) {}
    // The names run against the numbers, so a sort by site number instead of display name would
    // give a different order and fail the site cases.
    std::string GetSiteDisplayName(std::int32_t siteID) override {
        return siteID == 1 ? "Beta" : siteID == 2 ? "Alpha" : "";
    }
};

WebReport Report(const char* name, std::optional<std::int32_t> site, const char* owner) {
    WebReport report;
    report.name = name;
    report.id.Site = site;
    report.username = owner;
    return report;
}

// Reads through the view, so it throws ExceptionPL while the view is not built. The owner is
// appended to tell rows of equal name apart: "b/x" and "b/z" show whether a tie kept its order.
std::vector<std::string> Names(const WebReportsObjectList<WebReport>& list) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.Size(); ++i) names.push_back(list.At(i).name + "/" + list.At(i).username);
    return names;
}

class ObjectListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Requests name columns by position among the sortable ones, not by kind: position 0 is
        // Name, 1 is Site (kind 9) and 2 is Owner (kind 25). Kind 3 takes no position.
        columns_.Add(0, "Name", true);
        columns_.Add(3, "Not sortable", false);
        columns_.Add(9, "Site", true);
        columns_.Add(25, "Owner", true);
        // The rows hold ties on purpose: "b" occurs twice, "a" and "A" compare equal as sort
        // texts, and two rows share site 1.
        for (const WebReport& report :
             {Report("b", 1, "x"), Report("a", std::nullopt, "y"), Report("b", 2, "z"), Report("A", 1, "w")})
            list_.Add(report);
    }
    // Sorts the fixture's one list in place, so each call starts from the order the last one left.
    // The context only refers to the order and the columns, which therefore have to live until
    // Sort returns.
    void Sort(const std::string& query) {
        URLParameters parameters;
        parameters.ParseQueryString(query);
        const ColumnSortOrder order(parameters, "");
        list_.Sort(RowSortContext{context_, order, columns_});
    }

    TemporaryInstallationRoot root_;
    NoSessionsGlobalState global_;
    // Initialized from global_, so it has to be declared after it.
    SiteNamingContext context_{global_};
    ReportColumnList columns_;
    WebReportsObjectList<WebReport> list_;
};

TEST_F(ObjectListTest, SortsStablyByTheRequestedKeys) {
    EXPECT_THROW(list_.At(0), ExceptionPL) << "the view is built by Sort or BuildView";
    list_.BuildView();
    EXPECT_EQ(Names(list_), (std::vector<std::string>{"b/x", "a/y", "b/z", "A/w"}));
    struct Case {
        const char* query;
        std::vector<std::string> order;
    };
    // The cases build on each other, since ties keep the order of the case before; moving one can
    // change what the next expects. In a query "SortColumn=1-0" means position 1 descending (1 at
    // the end is ascending), and ColumnSortOrder names the primary key last: "-0-1" sorts by
    // position 1, then by position 0.
    const Case cases[] = {
        // Without parameters: the name ascending; equal names keep their order.
        {"", {"a/y", "A/w", "b/x", "b/z"}},
        {"SortColumn=0-0&ColumnSortOrder=-0", {"b/x", "b/z", "a/y", "A/w"}},
        // Sortable column 1 is the site: no site sorts as the empty text.
        {"SortColumn=1-1&ColumnSortOrder=-1", {"a/y", "b/z", "b/x", "A/w"}},
        // Site descending, then name ascending.
        {"SortColumn=1-0&SortColumn=0-1&ColumnSortOrder=-0-1", {"A/w", "b/x", "b/z", "a/y"}},
        {"SortColumn=2-0&ColumnSortOrder=-2", {"b/z", "a/y", "b/x", "A/w"}},
        // A key beyond the sortable columns decides nothing: the order of
        // the last sort stays.
        {"SortColumn=7-0&ColumnSortOrder=-7", {"b/z", "a/y", "b/x", "A/w"}},
    };
    for (const Case& c : cases) {
        Sort(c.query);
        EXPECT_EQ(Names(list_), c.order) << c.query;
    }
    // Adding may move the stored rows, to which the view holds pointers, so the list drops the
    // view and refuses reading until it is built again.
    list_.Add(Report("c", 1, "v"));
    EXPECT_FALSE(list_.IsViewValid());
    EXPECT_THROW(list_.At(0), ExceptionPL);
    // An unknown kind raises, whereas an unknown position, as in the last case above, is skipped
    // before any comparison takes place.
    EXPECT_THROW(CompareWebReportsByColumn(Report("a", 1, ""), Report("b", 1, ""), context_, 5),
                 UnknownColumnException);
    // A copy keeps the order of its own rows.
    Sort("SortColumn=0-0&ColumnSortOrder=-0");
    // The copy is read without sorting it: this works only because copying a valid view rebuilds
    // it over the copy's own rows.
    const WebReportsObjectList<WebReport> copy = list_;
    EXPECT_EQ(Names(copy), Names(list_));
}

// A page's range sorted alone holds the rows a whole sort puts there, ties
// in the order the view had, for every window and sort order.
TEST_F(ObjectListTest, ARangeSortedAloneHoldsWhatTheWholeSortPutsThere) {
    WebReportsObjectList<WebReport> many;
    const char* const names[] = {"a", "A", "b", "B", "c"};
    // Names repeat every 5 rows, sites every 3 and owners every 11. No two of the 60 rows agree in
    // all three (5 * 3 * 11 = 165), yet each single column has many ties, which is where a range
    // sort could go wrong.
    for (int i = 0; i < 60; ++i) {
        many.Add(Report(names[(i * 7) % 5], i % 3 == 0 ? std::nullopt : std::optional<std::int32_t>(i % 3),
                        ("o" + std::to_string(i % 11)).c_str()));
    }
    const char* const queries[] = {"", "SortColumn=0-0&ColumnSortOrder=-0", "SortColumn=1-1&ColumnSortOrder=-1",
                                   "SortColumn=1-0&SortColumn=2-1&ColumnSortOrder=-0-1"};
    // Each window takes its own path through SortRange: {0, 10} needs no nth_element, {10, 20} and
    // {50, 60} do, {55, 70} is cut to the 60 rows, {0, 60} becomes a whole Sort, and {30, 30} is
    // empty.
    const std::pair<std::size_t, std::size_t> windows[] = {{0, 10}, {10, 20}, {50, 60}, {55, 70}, {0, 60}, {30, 30}};
    for (const char* earlier : queries) {
        for (const char* query : queries) {
            for (const auto& [first, end] : windows) {
                SCOPED_TRACE(std::string(earlier) + " then " + query + " rows " + std::to_string(first));
                // Both lists come from the same earlier order, whose ties the sorts keep.
                URLParameters before;
                before.ParseQueryString(earlier);
                const ColumnSortOrder beforeOrder(before, "");
                many.Sort(RowSortContext{context_, beforeOrder, columns_});
                // Both copies carry the valid view along, so their sorts start from the earlier
                // order and not from the order of adding.
                WebReportsObjectList<WebReport> whole = many;
                WebReportsObjectList<WebReport> range = many;
                URLParameters parameters;
                parameters.ParseQueryString(query);
                const ColumnSortOrder order(parameters, "");
                whole.Sort(RowSortContext{context_, order, columns_});
                range.SortRange(RowSortContext{context_, order, columns_}, first, end);
                const std::vector<std::string> all = Names(whole);
                const std::vector<std::string> part = Names(range);
                // The end is cut as SortRange cuts it: for {55, 70} only rows 55 to 59 exist, and
                // an iterator at 70 would lie outside the vector.
                const std::size_t last = std::min<std::size_t>(end, all.size());
                // Only the window is compared, because SortRange leaves the rows outside it in no
                // particular order.
                EXPECT_EQ(std::vector<std::string>(part.begin() + static_cast<long>(first),
                                                   part.begin() + static_cast<long>(last)),
                          std::vector<std::string>(all.begin() + static_cast<long>(first),
                                                   all.begin() + static_cast<long>(last)));
            }
        }
    }
}

// A row type whose comparison reads a table of its own through the context.
struct RankedRow {
    std::string name;
};
// Deriving from RowSortExtras lets the context carry the table as a base pointer, which GetExtras
// casts back to this type.
struct RankTable : RowSortExtras {
    std::map<std::string, int> ranks;
};
// Found through the namespace of RankedRow when Sort is instantiated, so it has to stay beside
// that type; without it Sort would still compile but throw. The column is ignored: rows compare by
// rank whatever the kind.
int CompareRowsByColumn(const RankedRow& a, const RankedRow& b, const RowSortContext& context, const ReportColumn&) {
    const RankTable& table = context.GetExtras<RankTable>();
    // A name missing from the table makes at() throw std::out_of_range, so every row to be sorted
    // needs a rank.
    const int rankA = table.ranks.at(a.name);
    const int rankB = table.ranks.at(b.name);
    return rankA < rankB ? -1 : (rankB < rankA ? 1 : 0);
}

TEST_F(ObjectListTest, EmptyListsAndRowExtras) {
    ReportColumnList columns;
    // Standing first, this column shows that positions skip unsortable ones: the default key,
    // position 0, still means Name.
    columns.Add(3, "Not sortable", false);
    columns.Add(0, "Name", true);
    URLParameters none;
    const ColumnSortOrder byName(none, "");
    WebReportsObjectList<WebReport> empty;
    empty.Sort(RowSortContext{context_, byName, columns});
    EXPECT_EQ(empty.Size(), 0U) << "an empty list sorts";

    WebReportsObjectList<RankedRow> ranked;
    for (const char* name : {"x", "y", "z"}) ranked.Add(RankedRow{name});
    RankTable table;
    table.ranks = {{"x", 3}, {"y", 1}, {"z", 2}};
    // The ranks y 1, z 2, x 3 give "yzx", which is neither the order of adding nor that of the
    // names, so only the table can have produced it.
    ranked.Sort(RowSortContext{context_, byName, columns, &table});
    EXPECT_EQ(ranked.At(0).name + ranked.At(1).name + ranked.At(2).name, "yzx");
    // The missing table is noticed when two rows are first compared, so the list needs at least
    // two rows for this to throw.
    EXPECT_THROW(ranked.Sort(RowSortContext{context_, byName, columns}), ExceptionPL) << "no table given";
}

class SortHeadingTest : public ::testing::Test {
protected:
    // Gives the markup of one heading for a table whose current request is the query. The column
    // is a position among the sortable columns, as in SortColumn.
    std::string Heading(const std::string& query, std::int32_t column, const std::string& prefix = "") {
        URLParameters parameters;
        parameters.ParseQueryString(query);
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        WriteSortableHeading(writer, parameters, user_, "Title", column, prefix);
        return client.Output();
    }
    TemporaryInstallationRoot root_;
    WebReportsUser user_ = WebReportsUser::ForName("ann");
};

TEST_F(SortHeadingTest, AHeadingMakesItsColumnPrimaryOrReversesIt) {
    // The first click on heading 2 of a table sorted by column 0 ascending.
    const std::string first = Heading("SortColumn=0-1&ColumnSortOrder=-0&x=1", 2);
    // Column 2 goes to the end of ColumnSortOrder as the new primary key, ascending; column 0
    // keeps its direction as the second key, and the unrelated x=1 is carried along.
    EXPECT_EQ(PostedLinkQuery(first, "Title"), "ColumnSortOrder=-0-2&SortColumn=2-1&SortColumn=0-1&x=1");
    EXPECT_NE(first.find("<td align=\"left\">&nbsp;</td>"), std::string::npos) << "not the primary column";
    // The second click reverses it and keeps column 0 behind it.
    const std::string second = Heading("SortColumn=2-1&SortColumn=0-1&ColumnSortOrder=-0-2", 2);
    EXPECT_EQ(PostedLinkQuery(second, "Title"), "ColumnSortOrder=-0-2&SortColumn=2-0&SortColumn=0-1");
    // The arrow shows the present direction while the link holds the opposite one: sorted by 2-1
    // the heading has the up arrow and links to 2-0.
    EXPECT_NE(second.find("uparrow.gif\" height=\"13\" width=\"13\" alt=\"\">"), std::string::npos) << second;
    EXPECT_NE(Heading("SortColumn=2-0&ColumnSortOrder=-2", 2).find("downarrow.gif"), std::string::npos);
    // Without parameters column 0 is the ascending primary key.
    EXPECT_NE(Heading("", 0).find("uparrow.gif"), std::string::npos);
    // An empty query counts as column 0 ascending, so the first click already reverses it to 0-0.
    EXPECT_EQ(PostedLinkQuery(Heading("", 0), "Title"), "ColumnSortOrder=-0&SortColumn=0-0");
    // A prefixed table has its own parameters and leaves the others alone.
    EXPECT_EQ(PostedLinkQuery(Heading("SortColumn=1-1&ColumnSortOrder=-1", 1, "T"), "Title"),
              "ColumnSortOrder=-1&SortColumn=1-1&TColumnSortOrder=-0-1&TSortColumn=1-1&TSortColumn=0-1");
}

TEST_F(SortHeadingTest, HeadingRowsAndCells) {
    URLParameters parameters;
    ReportColumnList columns;
    columns.Add(0, "Name", true);
    // Although added as sortable, the column with the empty heading gets a bare cell and takes no
    // position: Date's link below names position 1, not 2.
    columns.Add(1, "", true);
    columns.Add(2, "Plain", false);
    columns.Add(3, "Date", true);
    MemoryClientWriter client;
    WebReportsHTML writer(client);
    writer.StartRow("");
    WriteColumnHeadingRow(writer, parameters, user_, columns, "", 6, "");
    const std::string row = client.Output();
    EXPECT_NE(row.find("class=\"columnHeadingOut\""), std::string::npos);
    EXPECT_NE(row.find("<th></th>"), std::string::npos);
    EXPECT_NE(row.find("<th align=\"left\" valign=\"top\"><table>\n<tr><td align=\"center\">Plain</td>"),
              std::string::npos)
        << row;
    EXPECT_NE(row.find("</table>\n&nbsp;&nbsp;</th>"), std::string::npos) << "Date is two short of six";
    // "Date" is the second sortable column.
    EXPECT_EQ(PostedLinkQuery(row, "Date"), "ColumnSortOrder=-0-1&SortColumn=1-1&SortColumn=0-1");

    MemoryClientWriter cells;
    WebReportsHTML cellWriter(cells);
    WriteColumnHeadingCells(cellWriter, parameters, user_, {"A", "", "B"}, "", 0, "x=1");
    EXPECT_NE(cells.Output().find("<td></td>"), std::string::npos);
    // Here too the empty heading is not counted, so "B", third in the list, is position 1.
    EXPECT_EQ(PostedLinkQuery(cells.Output(), "B"), "ColumnSortOrder=-0-1&SortColumn=1-1&SortColumn=0-1");
    MemoryClientWriter csv;
    WebReportsHTML csvWriter(csv);
    // The mode is set before the row starts, so that the whole row is written as CSV.
    csvWriter.SetOutputMode(kOutputCSV);
    csvWriter.StartRow("");
    WriteColumnHeadingRow(csvWriter, parameters, user_, columns, "", 0, "");
    csvWriter.EndRow();
    // In CSV the headings are plain quoted texts without links or arrows, and the empty heading
    // leaves an empty field, which keeps the later headings above their own columns.
    EXPECT_EQ(csv.Output(), "\"Name\",,\"Plain\",\"Date\"\n");
    MemoryClientWriter label;
    WebReportsHTML labelWriter(label);
    WriteLabelNumberRow(labelWriter, Html::Literal("Count"), -3);
    EXPECT_EQ(label.Output(), "<table>\n<tr><td><b>Count</b></td><td>-3</td></tr>\n");
}

}  // namespace
