#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Windows/Controls/ListCtrlMaps.h"
#include "Windows/Controls/ListCtrlModels.h"

namespace {

// A screen's model: named rows keyed by their name, everything in one object.
class NamesModel : public DefaultListCtrlModel,
                   public ListCtrlMap<std::string>,
                   public DefaultListCtrlSelectionModel<std::string>,
                   public DefaultListCtrlColumnSettingsModel,
                   public ListCtrlComparator {
public:
    NamesModel() : DefaultListCtrlSelectionModel<std::string>(*this, *this) {}

    std::vector<std::vector<std::string>> rows;  // name, then further columns

    unsigned long GetItemCount() override { return static_cast<unsigned long>(rows.size()); }
    unsigned long GetColumnCount() override { return 3; }
    std::string GetColumnName(unsigned long column) override { return "Column " + std::to_string(column); }
    std::string GetText(unsigned long item, unsigned long column) override { return rows.at(item).at(column); }
    std::string GetKey(unsigned long item) override { return rows.at(item).at(0); }
    bool IsLess(unsigned long column, unsigned long a, unsigned long b) override {
        return rows.at(a).at(column) < rows.at(b).at(column);
    }
};

TEST(DefaultColumnSettings, AFreshModelShowsEveryColumnUnsorted) {
    DefaultListCtrlColumnSettingsModel settings;
    for (unsigned long column = 0; column < 4; ++column) {
        EXPECT_TRUE(settings.IsColumnVisible(column));
        EXPECT_EQ(settings.GetColumnWidth(column), 100);
        for (unsigned long other = 0; other < 4; ++other) EXPECT_FALSE(settings.IsColumnBefore(column, other));
    }
    EXPECT_FALSE(settings.GetSortColumn());
    EXPECT_FALSE(settings.GetSecondarySortColumn());
    EXPECT_TRUE(settings.IsColumnMenuEnabled());
}

TEST(DefaultColumnSettings, HeaderClicksSortDescendingThenFlipThenMoveToSecondary) {
    DefaultListCtrlColumnSettingsModel settings;
    int changes = 0;
    const ScopedSignalConnection counted = settings.Changed.connect([&changes] { ++changes; });
    settings.SortBy(2);
    EXPECT_EQ(settings.GetSortColumn(), 2UL);
    EXPECT_FALSE(settings.IsSortAscending());
    EXPECT_FALSE(settings.GetSecondarySortColumn());
    settings.SortBy(2);
    EXPECT_TRUE(settings.IsSortAscending());
    settings.SortBy(0);
    EXPECT_EQ(settings.GetSortColumn(), 0UL);
    EXPECT_TRUE(settings.IsSortAscending());
    EXPECT_EQ(settings.GetSecondarySortColumn(), 2UL);
    EXPECT_TRUE(settings.IsSecondarySortAscending());
    EXPECT_EQ(changes, 3);
}

TEST(DefaultColumnSettings, UnchangedValuesFireNothing) {
    DefaultListCtrlColumnSettingsModel settings;
    int changes = 0;
    const ScopedSignalConnection counted = settings.Changed.connect([&changes] { ++changes; });
    settings.SetColumnWidth(1, 100);
    settings.SetColumnVisible(1, true);
    settings.SetColumnOrder({0, 1, 2});
    EXPECT_EQ(changes, 1);
    settings.SetColumnOrder({0, 1, 2});
    settings.SetColumnOrder({0});
    EXPECT_EQ(changes, 1);
    settings.SetColumnOrder({2, 0});
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(settings.IsColumnBefore(2, 0));
    EXPECT_TRUE(settings.IsColumnBefore(2, 1));
    EXPECT_FALSE(settings.IsColumnBefore(0, 1)) << "1 kept its order, which 0 now has too";
}

TEST(DefaultSelection, FollowsItsItemsByKeyAndPrunesRemovedOnes) {
    NamesModel model;
    model.rows = {{"ann", "", ""}, {"bob", "", ""}, {"cid", "", ""}};
    std::vector<std::set<unsigned long>> selections;
    std::vector<unsigned long> focuses;
    const ScopedSignalConnection a =
        model.SelectionChanged.connect([&](const std::set<unsigned long>& items) { selections.push_back(items); });
    const ScopedSignalConnection b = model.FocusChanged.connect([&](unsigned long item) { focuses.push_back(item); });

    model.SetItemSelected(1, true);
    model.SetItemSelected(1, true);  // already: nothing
    model.SetFocusedItem(2);
    model.SetFocusedItem(2);
    EXPECT_EQ(selections, (std::vector<std::set<unsigned long>>{{1}}));
    EXPECT_EQ(focuses, (std::vector<unsigned long>{2}));

    // "bob" moves to the end: still selected there.
    model.rows = {{"ann", "", ""}, {"cid", "", ""}, {"bob", "", ""}};
    model.ListCtrlModel::Changed();
    EXPECT_TRUE(model.IsSelected(2));
    EXPECT_FALSE(model.IsSelected(1));
    EXPECT_TRUE(model.IsFocused(1));
    EXPECT_EQ(selections.size(), 1U);  // same keys: nothing fired

    // The focused "cid" goes: focus becomes the zero key, reported as item 0.
    model.rows = {{"ann", "", ""}, {"bob", "", ""}};
    model.ListCtrlModel::Changed();
    EXPECT_EQ(focuses.back(), 0UL);
    EXPECT_FALSE(model.IsFocused(0));
    EXPECT_EQ(model.GetSelectedCount(), 1UL);

    model.SelectAll(false);
    model.SelectAll(false);  // already empty: nothing
    model.SetSelected({}, true);
    EXPECT_EQ(selections.back(), std::set<unsigned long>());
    EXPECT_EQ(selections.size(), 3U);
    model.SelectAll(true);
    EXPECT_EQ(model.GetSelectedCount(), 2UL);
}

TEST(SortingMaps, SortByPrimaryThenSecondaryKeepingTies) {
    NamesModel model;
    model.rows = {{"d", "x", "2"}, {"a", "y", "1"}, {"c", "x", "1"}, {"b", "y", "2"}};
    SortingListCtrlMap rows(model, model, model);
    SortingListCtrlColumnMap columns(model, model);
    EXPECT_EQ(rows.Rows(), (std::vector<unsigned long>{0, 1, 2, 3}));

    model.SortBy(1);  // column 1 descending first
    EXPECT_EQ(rows.Rows(), (std::vector<unsigned long>{1, 3, 0, 2}));
    model.SortBy(2);  // primary 2 ascending, secondary 1 descending
    EXPECT_EQ(rows.Rows(), (std::vector<unsigned long>{1, 2, 3, 0}));

    // New items come last before sorting; removed ones go.
    model.rows.push_back({"e", "x", "0"});
    model.ListCtrlModel::Changed();
    EXPECT_EQ(rows.Rows().front(), 4UL);
    EXPECT_EQ(rows.RowOfItem(4), 0UL);
    EXPECT_EQ(rows.RowOfItem(99), 0UL);

    model.SetColumnVisible(1, false);
    EXPECT_EQ(columns.Columns(), (std::vector<unsigned long>{0, 2}));
    model.SetColumnOrder({2, 0});
    EXPECT_EQ(columns.Columns(), (std::vector<unsigned long>{2, 0}));
}

TEST(SortingMaps, ValueChangesOutsideTheSortColumnsKeepTheOrder) {
    NamesModel model;
    model.rows = {{"b", "1", ""}, {"a", "2", ""}};
    SortingListCtrlMap rows(model, model, model);
    model.SortBy(0);
    model.SortBy(0);  // ascending
    EXPECT_EQ(rows.Rows(), (std::vector<unsigned long>{1, 0}));
    model.rows[0][0] = "c";
    model.rows[1][0] = "z";
    model.ColumnsChanged({1});
    EXPECT_EQ(rows.Rows(), (std::vector<unsigned long>{1, 0}));
    model.ColumnsChanged({0});
    EXPECT_EQ(rows.Rows(), (std::vector<unsigned long>{0, 1}));
}

}  // namespace
