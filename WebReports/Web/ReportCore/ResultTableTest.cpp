// The column table of a row type and the one writer of result tables: a
// page's columns chosen by kind, the rows sorted by every column both ways
// through the table's comparisons, a kind the table does not compare, and
// the table written with its count line, the rows of the page shown (every
// row outside the normal output), the cells' markup and the paging; the
// row sources besides a sorted list (a kept order read at the page's rows
// only, rows made from a list's items), a row's lone cells and a table of
// every row.

#include "WebReports/Web/ReportCore/ColumnTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"

namespace {

struct Fruit {
    std::string name;
    int count = 0;
};

// What the cells get: the writer, and a mark for the row to highlight.
struct FruitCells {
    WebReportsHTML& writer;
    std::string highlighted;
};

using FruitTable = ColumnTable<Fruit, FruitCells>;

// A cell gives Html: a cell that hands over a std::string (an unescaped text,
// or markup built as a text) does not compile, whichever of the table's cell
// functions it would be.
using StringCell = std::string (*)(const FruitCells&, const Fruit&);
using HtmlCell = Html (*)(const FruitCells&, const Fruit&);
using StringCellOfColumn = std::string (*)(const FruitCells&, const Fruit&, const ReportColumn&);
using HtmlCellOfColumn = Html (*)(const FruitCells&, const Fruit&, const ReportColumn&);
static_assert(std::is_constructible_v<FruitTable::CellText, HtmlCell>);
static_assert(!std::is_constructible_v<FruitTable::CellText, StringCell>);
static_assert(!std::is_constructible_v<FruitTable::CellText, std::string_view (*)(const FruitCells&, const Fruit&)>);
static_assert(!std::is_constructible_v<FruitTable::CellText, const char* (*)(const FruitCells&, const Fruit&)>);
static_assert(std::is_constructible_v<FruitTable::CellTextOfColumn, HtmlCellOfColumn>);
static_assert(!std::is_constructible_v<FruitTable::CellTextOfColumn, StringCellOfColumn>);
static_assert(!std::is_constructible_v<FruitTable::LoneCells,
                                       std::optional<std::vector<std::string>> (*)(const FruitCells&, const Fruit&)>);
static_assert(!std::is_constructible_v<Html, std::string>);

constexpr std::int32_t kNameKind = 0;
constexpr std::int32_t kCountKind = 35;
constexpr std::int32_t kNoteKind = 42;  // written, never sorted

FruitTable MakeTable(FruitTable::UnknownKind unknown) {
    return FruitTable(
        {
            {kNameKind, "Name", true, [](const FruitCells& c, const Fruit& f) { return c.writer.Escaped(f.name); },
             [](const Fruit& a, const Fruit& b, const RowSortContext&) { return CompareSortValues(a.name, b.name); }},
            {kCountKind, "Count", true, [](const FruitCells&, const Fruit& f) { return Html::Number(f.count); },
             [](const Fruit& a, const Fruit& b, const RowSortContext&) { return CompareValues(a.count, b.count); }},
            {kNoteKind, "Note", false, [](const FruitCells&, const Fruit&) { return Html::Literal("<i>n</i>"); }, {}},
        },
        unknown, [](const FruitCells& c, const Fruit& f) {
            return f.name == c.highlighted ? HtmlAttributes("style=\"x\"") : HtmlAttributes();
        });
}

class ResultTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const Fruit& fruit :
             {Fruit{"pear", 3}, Fruit{"<apple>", 10}, Fruit{"fig", 3}, Fruit{"kiwi", 1}, Fruit{"date", 7}})
            rows_.Add(fruit);
        user_.SetSetting("ResultsPerPage", "2");
    }
    std::vector<std::string> SortedNames(const FruitTable& table, const ReportColumnList& columns,
                                         const std::string& query) {
        URLParameters parameters;
        parameters.ParseQueryString(query);
        const ColumnSortOrder order(parameters, "");
        table.Sort(rows_, RowSortContext{context_, order, columns});
        std::vector<std::string> names;
        for (std::size_t i = 0; i < rows_.Size(); ++i) names.push_back(rows_.At(i).name);
        return names;
    }

    TemporaryInstallationRoot root_;
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, nullptr};
    WebReportsObjectList<Fruit> rows_;
    WebReportsUser user_ = WebReportsUser::ForName("ann");
};

TEST_F(ResultTableTest, APageChoosesItsColumnsByKind) {
    const FruitTable table = MakeTable(FruitTable::UnknownKind::kRaise);
    const ReportColumnList columns = table.Choose({kCountKind, kNoteKind, kNameKind});
    ASSERT_EQ(columns.Count(), 3u);
    EXPECT_EQ(columns.At(0).kind, kCountKind);
    EXPECT_EQ(columns.At(0).heading, "Count");
    EXPECT_TRUE(columns.At(0).sortable);
    EXPECT_FALSE(columns.At(1).sortable);
    EXPECT_EQ(columns.At(2).heading, "Name");
    ReportColumnList named;
    table.Add(named, kNameKind, "Fruit");
    EXPECT_EQ(named.At(0).heading, "Fruit");
    EXPECT_TRUE(named.At(0).sortable);
    EXPECT_THROW(table.Choose({kNameKind, 99}), ExceptionPL) << "a kind the table does not define";
    EXPECT_EQ(table.Find(99), nullptr);
}

TEST_F(ResultTableTest, RowsSortByEveryColumnBothWays) {
    const FruitTable table = MakeTable(FruitTable::UnknownKind::kRaise);
    const ReportColumnList columns = table.Choose({kNameKind, kNoteKind, kCountKind});
    struct Case {
        const char* query;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"", {"<apple>", "date", "fig", "kiwi", "pear"}},
        {"SortColumn=0-0&ColumnSortOrder=-0", {"pear", "kiwi", "fig", "date", "<apple>"}},
        // Sortable column 1 is the count (the note does not sort); equal
        // counts keep the order of the sort before.
        {"SortColumn=1-1&ColumnSortOrder=-1", {"kiwi", "pear", "fig", "date", "<apple>"}},
        {"SortColumn=1-0&ColumnSortOrder=-1", {"<apple>", "date", "pear", "fig", "kiwi"}},
        // Count ascending, then name descending.
        {"SortColumn=1-1&SortColumn=0-0&ColumnSortOrder=-0-1", {"kiwi", "pear", "fig", "date", "<apple>"}},
        // A position beyond the sortable columns decides nothing.
        {"SortColumn=5-0&ColumnSortOrder=-5", {"kiwi", "pear", "fig", "date", "<apple>"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SortedNames(table, columns, c.query), c.names) << c.query;

    // A sortable column the table does not compare: raised, or equal rows.
    ReportColumnList foreign;
    foreign.Add(77, "Other", true);
    EXPECT_THROW(SortedNames(table, foreign, ""), UnknownColumnException);
    const FruitTable lenient = MakeTable(FruitTable::UnknownKind::kEqual);
    const std::vector<std::string> before = SortedNames(lenient, columns, "SortColumn=0-1&ColumnSortOrder=-0");
    EXPECT_EQ(SortedNames(lenient, foreign, ""), before) << "equal rows keep their order";
}

TEST_F(ResultTableTest, TheWriterWritesThePageOfRowsWithTheirCellsAndThePaging) {
    const FruitTable table = MakeTable(FruitTable::UnknownKind::kRaise);
    const ReportColumnList columns = table.Choose({kNameKind, kCountKind, kNoteKind});
    URLParameters parameters;
    parameters.ParseQueryString("page=Fruit&ResultPage=2");
    const ColumnSortOrder order = ColumnSortOrder::KeepingParameters(parameters, "");
    table.Sort(rows_, RowSortContext{context_, order, columns});
    ReportProgress progress;

    MemoryClientWriter client;
    WebReportsHTML writer(client);
    const FruitCells cells{writer, "fig"};
    WriteResultTable(writer, {user_, parameters, 2, "", "fruit", "fruits"}, table, columns, cells, rows_, progress);
    const std::string page = client.Output();
    EXPECT_NE(page.find("(5 fruits found. Displaying fruits 3-4)"), std::string::npos) << page;
    EXPECT_EQ(page.find(">pear<"), std::string::npos) << "the rows of other pages are left out";
    EXPECT_EQ(page.find("&lt;apple&gt;</td>"), std::string::npos);
    EXPECT_NE(page.find("<td  class=\"wr_oddRowCell\" style=\"x\">fig</td><td  class=\"wr_oddRowCell\" "
                        "style=\"x\">3</td><td  class=\"wr_oddRowCell\" style=\"x\"><i>n</i></td>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<td  class=\"wr_evenRowCell\" >kiwi</td>"), std::string::npos) << page;
    EXPECT_NE(page.find(">Count</a>"), std::string::npos) << "a sortable heading is a link";
    EXPECT_EQ(page.find(">Note</a>"), std::string::npos);
    EXPECT_NE(page.find("</table>"), std::string::npos);
    EXPECT_NE(page.find("ResultPage"), std::string::npos) << "the paging under the table";

    // Outside the normal output every row is written, as CSV fields.
    MemoryClientWriter csvClient;
    WebReportsHTML csv(csvClient);
    csv.SetOutputMode(kOutputCSV);
    const FruitCells csvCells{csv, ""};
    WriteResultTable(csv, {user_, parameters, 2, "", "fruit", "fruits"}, table, columns, csvCells, rows_, progress);
    const std::string lines = csvClient.Output();
    EXPECT_NE(lines.find("\"Name\",\"Count\",\"Note\""), std::string::npos) << lines;
    for (const char* name : {"\"<apple>\",10,", "\"pear\",3", "\"kiwi\",1", "\"fig\",3", "\"date\",7"})
        EXPECT_NE(lines.find(name), std::string::npos) << name;
}

// The names of a page's rows in the order written, as "<td ...>name</td>"
// cells of the first column.
std::vector<std::string> WrittenNames(const std::string& page, const std::vector<std::string>& names) {
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const std::string& name : names) {
        const std::size_t at = page.find(">" + name + "</td>");
        if (at != std::string::npos) found.emplace_back(at, name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> written;
    for (const auto& [at, name] : found) written.push_back(name);
    return written;
}

TEST_F(ResultTableTest, OrderedSourcesLoneCellsAndEveryRow) {
    const FruitTable table = MakeTable(FruitTable::UnknownKind::kRaise);
    const ReportColumnList columns = table.Choose({kNameKind, kCountKind});
    URLParameters parameters;
    parameters.ParseQueryString("page=Fruit");
    const std::vector<std::string> all = {"pear", "fig", "kiwi", "date", "plum"};

    // A list kept in its own order: read as it is, and with WritePageRows
    // only at the rows of the page shown.
    struct KeptOrder {
        std::vector<Fruit> fruits;
        mutable std::vector<std::size_t> read;
        std::size_t Size() const { return fruits.size(); }
        const Fruit& At(std::size_t index) const {
            read.push_back(index);
            return fruits[index];
        }
    };
    const KeptOrder kept{{{"pear", 1}, {"fig", 2}, {"kiwi", 3}, {"date", 4}, {"plum", 5}}, {}};
    struct Case {
        std::int32_t page;
        bool pageRowsOnly;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {1, false, {"pear", "fig"}}, {2, false, {"kiwi", "date"}}, {3, false, {"plum"}},
        {1, true, {"pear", "fig"}},  {2, true, {"kiwi", "date"}},  {3, true, {"plum"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << (c.pageRowsOnly ? " page rows only" : ""));
        kept.read.clear();
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        ReportProgress progress;
        ResultTableWriter<Fruit, FruitCells> parts(writer, {user_, parameters, c.page, "", "fruit", "fruits"}, table,
                                                   columns, FruitCells{writer, ""}, kept);
        parts.WriteHead();
        if (c.pageRowsOnly)
            parts.WritePageRows(progress);
        else
            parts.WriteRows(progress);
        writer.EndTable();
        parts.WritePaging();
        EXPECT_EQ(WrittenNames(client.Output(), all), c.names);
        EXPECT_EQ(kept.read.size(), c.names.size()) << "only the rows written are read";
        EXPECT_EQ(parts.Pager().GetCurrentRow(), 5) << "the pager passes every row";
    }

    // Rows made from the items as they are written, the made row's fields
    // only for the rows shown; a row that cannot show its columns gives the
    // table's lone cell.
    const FruitTable withLone(
        {
            {kNameKind, "Name", true, [](const FruitCells& c, const Fruit& f) { return c.writer.Escaped(f.name); }, {}},
            {kCountKind, "Count", true, [](const FruitCells&, const Fruit& f) { return Html::Number(f.count); }, {}},
        },
        FruitTable::UnknownKind::kRaise, {},
        [](const FruitCells& c, const Fruit& f) -> std::optional<std::vector<Html>> {
            if (f.count >= 0) return std::nullopt;
            return std::vector<Html>{c.writer.Escaped("<" + f.name + " gone>")};
        });
    WebReportsObjectList<std::string> items;
    for (const char* name : {"pear", "gone", "kiwi", "date", "plum"}) items.Add(name);
    items.BuildView();
    std::vector<std::string> made;
    const auto rows = ResultRows<Fruit>::Made(items, [&made](const std::string& name) {
        made.push_back(name);
        return Fruit{name, name == "gone" ? -1 : static_cast<int>(name.size())};
    });
    MemoryClientWriter client;
    WebReportsHTML writer(client);
    ReportProgress progress;
    WriteResultTable(writer, {user_, parameters, 1, "", "fruit", "fruits"}, withLone, columns, FruitCells{writer, ""},
                     rows, progress);
    const std::string page = client.Output();
    EXPECT_EQ(made, (std::vector<std::string>{"pear", "gone"}));
    EXPECT_NE(page.find(">&lt;gone gone&gt;</td></tr>"), std::string::npos) << "a single cell: " << page;
    EXPECT_NE(page.find(">pear</td><td  class=\"wr_oddRowCell\" >4</td>"), std::string::npos) << page;

    // Every row on one page, whatever the user's page size.
    MemoryClientWriter everyClient;
    WebReportsHTML every(everyClient);
    ResultTableOptions options{user_, parameters, 1, "", "fruit", "fruits"};
    options.everyRow = true;
    WriteResultTable(every, options, table, columns, FruitCells{every, ""}, kept, progress);
    EXPECT_EQ(WrittenNames(everyClient.Output(), all), all);
}

}  // namespace

// The headings above the count line in a table of the page's attributes,
// with plain headings (a column without one has a space) or sort links; a
// row the filter refuses is counted on its page and not written, and the
// pages after it begin where they would without the filter.
TEST_F(ResultTableTest, HeadingsFirstAndRowsTheFilterRefuses) {
    const FruitTable table = MakeTable(FruitTable::UnknownKind::kRaise);
    ReportColumnList columns = table.Choose({kNameKind, kCountKind});
    table.Add(columns, kNoteKind, "");
    URLParameters parameters;
    parameters.ParseQueryString("page=Fruit");
    const std::vector<Fruit> fruits = {{"pear", 1}, {"fig", 2}, {"kiwi", 3}, {"date", 4}, {"plum", 5}};
    const std::vector<std::string> all = {"pear", "fig", "kiwi", "date", "plum"};
    struct Case {
        std::int32_t page;
        bool plain;
        std::vector<std::string> names;
        const char* count;
    };
    const Case cases[] = {
        {1, true, {"pear"}, "(5 fruits found. Displaying fruits 1-2)"},
        {2, true, {"kiwi", "date"}, "(5 fruits found. Displaying fruits 3-4)"},
        {3, false, {"plum"}, "(5 fruits found. Displaying fruit 5-5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page);
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        ReportProgress progress;
        ResultTableOptions options{user_, parameters, c.page, "", "fruit", "fruits"};
        options.plainHeadings = c.plain;
        options.headingsFirst = true;
        options.tableAttributes = "id=\"fruit\"";
        ResultTableWriter<Fruit, FruitCells> parts(writer, options, table, columns, FruitCells{writer, ""}, fruits);
        parts.ShowOnly([](const Fruit& f) { return f.name != "fig"; });
        parts.WriteHead();
        parts.WriteRows(progress);
        writer.EndTable();
        const std::string page = client.Output();
        EXPECT_EQ(WrittenNames(page, all), c.names) << page;
        EXPECT_EQ(parts.Pager().GetCurrentRow(), 5) << "the refused row is counted";
        const std::size_t heading = page.find(c.plain ? "<td><u><b>Count</b></u></td>" : ">Count</a>");
        const std::size_t count = page.find(c.count);
        EXPECT_EQ(page.find("<table id=\"fruit\">"), 0u) << page;
        ASSERT_NE(heading, std::string::npos) << page;
        ASSERT_NE(count, std::string::npos) << page;
        EXPECT_LT(heading, count) << "the headings above the count line";
        EXPECT_NE(page.find("<td colspan=3>"), std::string::npos) << "the count line spans every column";
        if (c.plain) {
            EXPECT_NE(page.find("<td>&nbsp;</td></tr>"), std::string::npos) << page;
        }
    }
}
