// The value counts and the grouping tree without a database: values
// counted once per computer without regard to ASCII case, the value table's
// percentages and order, and the tree's children, counts and undefined
// results.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Pages/PropertyValues/PropertyTree.h"
#include "WebReports/Pages/PropertyValues/PropertyValues.h"

namespace {

ResultCell Values(std::vector<std::string> values) { return ResultCell{false, std::move(values)}; }

// Builds the table with the sort order read from a query string, as a request would give it. The
// header is checked on each call, so callers compare only the rows.
std::vector<std::vector<std::string>> Table(const std::vector<ResultCell>& results, const std::string& sort) {
    URLParameters parameters;
    parameters.ParseQueryString(sort);
    const ColumnSortOrder order(parameters, "");
    TextTable table;
    BuildValueCountTable("Tag", results, order, table);
    EXPECT_EQ(table.header, (std::vector<std::string>{"Tag", "Count", "Percent"}));
    return table.rows;
}

TEST(PropertyValuesTest, ValuesCountOncePerComputerWithoutRegardToCase) {
    ValueCountMap counts;
    CountPropertyValues({Values({"A", "a", "A"}), ResultCell{true, {}}, ResultCell{true, {"x"}}, Values({})}, counts);
    // Checked before the lookups below, because operator[] would add a missing key and change the
    // size.
    ASSERT_EQ(counts.size(), 3U);
    EXPECT_EQ(counts["a"].count, 2U) << "A once and a once, both under one key";
    EXPECT_EQ(counts["a"].text, "A") << "the spelling counted first";
    EXPECT_EQ(counts["<error>"].count, 2U) << "whatever the error's text";
    EXPECT_EQ(counts["<none>"].count, 1U);

    // Three computers that do not report: one row of 100%.
    EXPECT_EQ(Table(std::vector<ResultCell>(3, Values({"<not reported>"})), ""),
              (std::vector<std::vector<std::string>>{{"<not reported>", "3", "100.00%"}}));
    // By value (numbers as numbers), then by count descending.
    const std::vector<ResultCell> results = {Values({"10"}), Values({"9"}), Values({"9"})};
    // As plain text "10" would come before "9"; the expected order shows that the cells are
    // compared as numbers. Two of three lists hold "9", hence 66.67%.
    EXPECT_EQ(Table(results, ""), (std::vector<std::vector<std::string>>{{"9", "2", "66.67%"}, {"10", "1", "33.33%"}}));
    EXPECT_EQ(Table(results, "SortColumn=0-0&ColumnSortOrder=-0"),
              (std::vector<std::vector<std::string>>{{"10", "1", "33.33%"}, {"9", "2", "66.67%"}}));
    EXPECT_EQ(Table({Values({"b"}), Values({"a"}), Values({"a"})}, "SortColumn=1-1&ColumnSortOrder=-1")[0][0], "b")
        << "count ascending";
    // One computer counted under two values: percentages may pass 100% in sum.
    const auto both = Table({Values({"x", "y"})}, "");
    // The total is one list and each value counts once in it, so both rows are 1 of 1.
    EXPECT_EQ(both[0][2], "100.00%");
    EXPECT_EQ(both[1][2], "100.00%");
}

// Builds property trees from rows made by hand, with a global state that has no sessions. The
// members are constructed in the order they are declared, so global_ exists before context_ takes
// it and is destroyed after it.
class PropertyTreeTest : public ::testing::Test {
protected:
    // Adds to the fixture's root_, which is not emptied first; a test that needs a second tree
    // brings its own, as the hidden and empty cases below do.
    std::int32_t Build(const std::vector<ComputerPropertyRow>& rows, const PropertyLevels& levels, bool hide) {
        ReportProgress progress;
        return BuildPropertyTree(context_, rows, levels, root_, hide, progress);
    }
    // Sorts before each walk and then takes children until none is left, backwards through
    // PreviousChild for the descending order. It can therefore be called repeatedly on the same
    // node.
    static std::vector<std::string> Keys(WebReportsPropertyTree& node, bool descending) {
        std::vector<std::string> keys;
        if (descending) {
            node.SortChildrenDescending();
            while (node.HasPreviousChild()) keys.push_back(node.PreviousChild()->GetName());
        } else {
            node.SortChildrenAscending();
            while (node.HasNextChild()) keys.push_back(node.NextChild()->GetName());
        }
        return keys;
    }
    // Names the computer after its number, such as "pc1" for 1. The patchels are identical copies,
    // since only how many there are matters to the totals.
    static ComputerPropertyRow Row(ComputerID id, std::vector<ResultCell> cells, std::size_t patchels = 0) {
        ComputerPropertyRow row("pc" + std::to_string(id), id, 0);
        for (ResultCell& cell : cells) row.AddCell(std::move(cell));
        row.patchels.assign(patchels, VNTPatchelID{1, 1});
        return row;
    }

    TemporaryInstallationRoot root;
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, nullptr};
    WebReportsPropertyTree root_;
};

TEST_F(PropertyTreeTest, ChildrenCountsAndUndefinedResults) {
    const PropertyLevels levels = {RetrievedPropertySelector("Version"), RetrievedPropertySelector("Tag")};
    const std::vector<ComputerPropertyRow> rows = {
        Row(1, {Values({"10"}), Values({"x"})}, 2),
        Row(2, {Values({"9"}), Values({"x", "x"})}),  // the same value twice: two entries
        Row(3, {Values({"9"}), ResultCell{true, {}}}, 1),
        Row(4, {Values({"Ab"}), Values({})}),
        Row(5, {Values({"ab"}), Values({"<not reporting>"})}),
        Row(6, {Values({"ab"}), Values({"<Not Reporting>"})}),
    };
    // Row 2 enters twice because of its repeated "x", and the other five rows once each: 2 + 5 =
    // 7.
    EXPECT_EQ(Build(rows, levels, false), 7);
    EXPECT_EQ(root_.entryCount, 7);
    // Two patchels from row 1 and one from row 3; the other rows have none.
    EXPECT_EQ(root_.itemTotal, 3);
    // Texts before numbers, numbers as numbers; two spellings two children,
    // in the order first met.
    EXPECT_EQ(Keys(root_, false), (std::vector<std::string>{"Ab", "ab", "9", "10"}));
    EXPECT_EQ(Keys(root_, true), (std::vector<std::string>{"10", "9", "ab", "Ab"}));
    // Asserted to be non-null before it is used, so a missing child ends the test instead of
    // crashing it.
    WebReportsPropertyTree* nine = root_.GetSubTree("9");
    ASSERT_NE(nine, nullptr);
    // Two entries from row 2 and the error entry from row 3.
    EXPECT_EQ(nine->entryCount, 3);
    EXPECT_EQ(Keys(*nine, false), (std::vector<std::string>{"<error>", "x"}));
    EXPECT_EQ(nine->GetSubTree("x")->GetComputers().size(), 2U) << "entered twice";
    EXPECT_EQ(root_.GetSubTree("Ab")->GetSubTree("<none>")->entryCount, 1);
    // A child name can be added only once; "9" is already there from the build.
    EXPECT_THROW(root_.AddSubTree("9"), ExceptionPL);
    EXPECT_THROW(rows[0].GetCell(5), ExceptionPL) << "Index out of bounds";

    // Hiding undefined results drops errors, empty results and the undefined
    // texts (compared exactly) from the tree and its counts.
    WebReportsPropertyTree hidden;
    ReportProgress progress;
    // Row 3 (error), row 4 (no values) and row 5 (the exact undefined text) drop out. Row 1 gives
    // one entry, row 2 two and row 6 one, which makes 4. "Ab" had only row 4, so that child does
    // not appear at all.
    EXPECT_EQ(BuildPropertyTree(context_, rows, levels, hidden, true, progress), 4);
    EXPECT_EQ(Keys(hidden, false), (std::vector<std::string>{"ab", "9", "10"}));
    EXPECT_EQ(Keys(*hidden.GetSubTree("ab"), false), (std::vector<std::string>{"<Not Reporting>"}));
    // Only row 1's two patchels are left; the one of row 3 goes with its dropped entry.
    EXPECT_EQ(hidden.itemTotal, 2);

    WebReportsPropertyTree empty;
    // No rows is valid input: nothing is counted and the root stays without children.
    EXPECT_EQ(BuildPropertyTree(context_, {}, levels, empty, false, progress), 0);
    EXPECT_TRUE(empty.GetChildKeys().empty());
}

}  // namespace
