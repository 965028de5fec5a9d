/*
 * Checks how a table's sort order travels from the query text to the rows: parameters become a
 * list of keys, heading clicks change that list and write it back as parameters, and the keys then
 * drive the comparisons of cells and rows. A SortColumn value is a column, a dash and a direction,
 * 1 for ascending and 0 for descending. ColumnSortOrder lists the columns with the primary one
 * last, while a key list holds it first. The remaining tests cover the rewriting of older query
 * texts into this form and the lookup of sortable columns.
 */
#include "WebReports/Base/ReportProgress/ColumnSortingInternal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Base/Request/URLParameters.h"

namespace {

URLParameters Parse(const char* query) {
    URLParameters parameters;
    parameters.ParseQueryString(query);
    return parameters;
}

// Builds an order straight from a query and returns its keys, primary first. The two expectations
// hold the constructor to taking its parameters out of the set, unlike KeepingParameters in the
// heading test. An exception from a malformed query passes through to the caller.
std::vector<ColumnSortKey> Keys(const char* query) {
    URLParameters parameters = Parse(query);
    ColumnSortOrder order(parameters, "");
    EXPECT_FALSE(parameters.HasParameter("SortColumn"));
    EXPECT_FALSE(parameters.HasParameter("ColumnSortOrder"));
    std::vector<ColumnSortKey> keys;
    order.BuildKeyList(keys);
    return keys;
}

TEST(ColumnSorting, ReadingTheParameters) {
    // Without parameters there is still one key: column 0, ascending.
    auto keys = Keys("");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].column, 0);
    EXPECT_EQ(keys[0].direction, kSortAscending);
    keys = Keys("SortColumn=2-0&ColumnSortOrder=-2");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].direction, kSortDescending);
    // Column 2 is given twice with opposite directions; the first, 2-0, stands.
    keys = Keys("SortColumn=2-0&SortColumn=2-1&ColumnSortOrder=-2");
    EXPECT_EQ(keys[0].direction, kSortDescending);
    // The order text decides the rank, not the sequence of the SortColumn values: -1-2 ends in 2,
    // so column 2 is primary although 1-1 comes first.
    keys = Keys("SortColumn=1-1&SortColumn=2-0&ColumnSortOrder=-1-2");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].column, 2);
    EXPECT_EQ(keys[1].column, 1);
    // A SortColumn without any ColumnSortOrder is refused, and so is a second ColumnSortOrder,
    // with an exception type of its own.
    EXPECT_THROW(Keys("SortColumn=2-1"), ExceptionPL);
    EXPECT_THROW(Keys("SortColumn=2-1&ColumnSortOrder=-2&ColumnSortOrder=-1"), MoreThanOneURLValue);
    EXPECT_EQ(ParseColumnOrder("-4-0-2"), (std::vector<std::int32_t>{2, 0, 4}));
    // The result fits one number read after each dash, from the last dash to the first: 2, then -2
    // from the doubled dash, then 1. A dash with nothing after it adds no column.
    EXPECT_EQ(ParseColumnOrder("-1--2"), (std::vector<std::int32_t>{2, -2, 1}));
    EXPECT_TRUE(ParseColumnOrder("-").empty());
}

// Plays two clicks on the heading of column 2 in a table sorted by column 0. The first finds no
// key to toggle, so an ascending one is added and becomes primary; the second finds it and flips
// 2-1 to 2-0. Column 0 stays behind as the secondary key throughout.
TEST(ColumnSorting, HeadingClicks) {
    URLParameters parameters = Parse("SortColumn=0-1&ColumnSortOrder=-0");
    ColumnSortOrder order = ColumnSortOrder::KeepingParameters(parameters, "");
    order.MoveColumnToFront(2);
    if (!order.ToggleDirection(2)) order.AddKey(ColumnSortKey{2, kSortAscending});
    EXPECT_EQ(order.MakeSortColumnValues(), (std::vector<std::string>{"2-1", "0-1"}));
    EXPECT_EQ(order.MakeColumnSortOrderValue(), "-0-2");
    order.MoveColumnToFront(2);
    order.ToggleDirection(2);
    EXPECT_EQ(order.MakeSortColumnValues(), (std::vector<std::string>{"2-0", "0-1"}));
    // An order made by KeepingParameters leaves the request's own parameters in place.
    EXPECT_TRUE(parameters.HasParameter("SortColumn"));
}

TEST(ColumnSorting, CellTexts) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Digits compare as numbers, part by part around dots: 1.10 is above 1.9 because 10 is above
    // 9, and 1.2 equals 1.02 because leading zeros don't count. When the parts tie, the longer
    // text is the greater, as with 12abc and 12. A text that doesn't start with a number sorts
    // below one that does. The 21-digit value is too long for a 64-bit integer and sorts below 5.
    const Case cases[] = {
        {"10", "9", 1},
        {"abc", "1", -1},
        {"1", "1.5", -1},
        {"1.10", "1.9", 1},
        {"x", "X", 0},
        {"12abc", "12", 1},
        {"007", "7", 0},
        {"5", "5 MB", -1},
        {"1.2", "1.02", 0},
        {"1.2", "1.2.3", -1},
        {"123456789012345678901", "5", -1},
        {"-12", "3", -1},
        {"", "a", -1},
        {"b", "A", 1},
    };
    // Each pair is also compared the other way round, since a sort needs the sign to flip when the
    // operands do.
    for (const Case& c : cases) {
        EXPECT_EQ(CompareSortValues(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareSortValues(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

// Column 1 ranks first, descending and by number: 10, 9, 9, 2, where a comparison by characters
// would put 10 last. The two rows with 9 tie there, and column 0 puts a before c.
TEST(ColumnSorting, RowsSortStablyByTheirKeys) {
    std::vector<std::vector<std::string>> rows = {{"b", "2"}, {"a", "10"}, {"a", "9"}, {"c", "9"}};
    const std::vector<ColumnSortKey> keys = {{1, kSortDescending}, {0, kSortAscending}};
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& x, const auto& y) { return TextRowLess(keys, x, y); });
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"a", "10"}, {"a", "9"}, {"c", "9"}, {"b", "2"}}));
}

// An error ranks above a value, so it comes last when ascending and first when descending; a cell
// without values also follows a value when ascending. Two equal rows must give false both ways
// round, as std::stable_sort requires of its comparison.
TEST(ColumnSorting, ResultCellsWithErrorsAndNoValues) {
    const ResultCell error{true, {}};
    const ResultCell none{false, {}};
    const ResultCell one{false, {"1"}};
    const std::vector<ColumnSortKey> ascending = {{1, kSortAscending}};
    const std::vector<ColumnSortKey> descending = {{1, kSortDescending}};
    // Key column 1 reaches the single cell of such a row; column 3 lies outside it and throws.
    const auto row = [](const ResultCell& cell) { return NamedResultRow{"n", {cell}}; };
    EXPECT_FALSE(ResultRowLess(ascending, row(error), row(error)));
    EXPECT_FALSE(ResultRowLess(ascending, row(error), row(one)));
    EXPECT_TRUE(ResultRowLess(descending, row(error), row(one)));
    EXPECT_TRUE(ResultRowLess(ascending, row(one), row(none)));
    EXPECT_FALSE(ResultRowLess(ascending, row(none), row(one)));
    EXPECT_THROW(ResultRowLess({{3, kSortAscending}}, row(one), row(one)), ExceptionPL);
    // The most recent report first when ascending.
    const std::vector<ResultCell> older = {{false, {"Sun, 13 Dec 2026 08:00:00 +0000"}}};
    const std::vector<ResultCell> newer = {{false, {"Mon, 14 Dec 2026 08:00:00 +0000"}}};
    const std::vector<std::string> names = {"last report time"};
    EXPECT_TRUE(PropertyRowLess(ascending.size() ? std::vector<ColumnSortKey>{{0, kSortAscending}} : ascending, names,
                                0, newer, older));
    EXPECT_FALSE(PropertyRowLess({{0, kSortAscending}}, names, 0, older, newer));
}

TEST(ColumnSorting, LegacyParameters) {
    using namespace std::string_view_literals;
    // Views rather than C strings, so that a query can hold a zero byte; the sv literal below
    // keeps the text after it.
    struct Case {
        std::string_view query;
        std::string_view converted;
    };
    // Rewritten groups come first, ordered by prefix, so Private precedes Public even when written
    // after it; the other parameters follow. A group without old columns gets two empty values. In
    // the first case column 3 receives the direction 0 and column 1, for which no second SortOrder
    // is given, receives 1.
    const Case cases[] = {
        {"SortColumn=3&SortColumn=1&SortOrder=0&page=X", "ColumnSortOrder=-3-1&SortColumn=3-0&SortColumn=1-1&page=X"},
        // Current parameters, and texts without a group, come back as they are.
        {"page=X&ColumnSortOrder=-1&SortColumn=1-1", "page=X&ColumnSortOrder=-1&SortColumn=1-1"},
        {"a=SortOrder=x", "a=SortOrder=x"},
        {"a=xSortOrder=1", "a=xSortOrder=1"},
        {"x%53ortOrder=1", "x%53ortOrder=1"},
        {"PublicSortColumn=2&PublicSortOrder=1", "PublicColumnSortOrder=-2&PublicSortColumn=2-1"},
        {"PublicSortColumn=2&PublicSortOrder=1&PrivateSortColumn=1&PrivateSortOrder=0&page=X",
         "PrivateColumnSortOrder=-1&PrivateSortColumn=1-0&PublicColumnSortOrder=-2&PublicSortColumn=2-1&page=X"},
        // Prefixes that decode to other text than they are written in: the
        // group is the decoded name's (these once never ended).
        {"x%20SortOrder=1", "x%20ColumnSortOrder=&x%20SortColumn="},
        {"a+SortOrder=1", "a%20ColumnSortOrder=&a%20SortColumn="},
        {"page=X&Computer%20SortColumn=2&Computer%20SortOrder=0",
         "Computer%20ColumnSortOrder=-2&Computer%20SortColumn=2-0&page=X"},
        {"b%3DSortOrder=1", "b%3dColumnSortOrder=&b%3dSortColumn="},
        // A name that decodes to no "SortOrder" name, or that the text does
        // not hold as a parameter, is no group.
        {"x%00SortOrder=1", "x%00SortOrder=1"},
        {"x%SortOrder=1&y=2", "xColumnSortOrder=&xSortColumn=&y=2"},
        {"a;bSortOrder=1", "bColumnSortOrder=&bSortColumn="},
        {"<?xml SortOrder=1", "<?xml SortOrder=1"},
        {"x=1\0&aSortOrder=1"sv, "x=1\0&aSortOrder=1"sv},
        // A group whose ColumnSortOrder name is itself an old group's.
        {"ColumnSortOrder=5&SortOrder=1&SortColumn=4",
         "ColumnColumnSortOrder=&ColumnSortColumn=&ColumnSortOrder=-4&SortColumn=4-1"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertLegacySortParameters(c.query), c.converted) << c.query;
    // Many groups in one text, each named in a form the text decodes, are all
    // rewritten.
    std::string many = "page=X";
    for (int i = 0; i < 2000; ++i)
        many += "&g" + std::to_string(i) + "+SortColumn=1&g" + std::to_string(i) + "+SortOrder=0";
    const std::string converted = ConvertLegacySortParameters(many);
    // New names also contain SortOrder=, but a dash follows there, so this search can hit only a
    // group left in the old form.
    EXPECT_EQ(converted.find("SortOrder=0"), std::string::npos);
    EXPECT_NE(converted.find("g1999%20ColumnSortOrder=-1&g1999%20SortColumn=1-0"), std::string::npos);
}

// GetSortableColumn counts sortable columns only: Name is 0 and Site is 1, as Database between
// them is skipped, and 2 is past the end. At counts them all, so 3 is its first position out of
// range.
TEST(ColumnSorting, ColumnLists) {
    ReportColumnList columns;
    columns.Add(0, "Name", true);
    columns.Add(2, "Database", false);
    columns.Add(9, "Site", true);
    ReportColumn column;
    ASSERT_TRUE(columns.GetSortableColumn(1, column));
    EXPECT_EQ(column.kind, 9);
    EXPECT_FALSE(columns.GetSortableColumn(2, column));
    EXPECT_THROW(columns.At(3), ExceptionPL);
}

}  // namespace
