#pragma once
// What a model-driven list shows where: which model item sits in each row
// (sorted by the column settings with the comparator), which model column in
// each display column (the visible ones, in display order), and the
// selection model's item notifications turned into row notifications.

#include <set>
#include <vector>

#include "Windows/Controls/ListCtrlModels.h"

class SortingListCtrlMap {
public:
    // Connects itself to the model and the settings, then sorts once.
    SortingListCtrlMap(ListCtrlModel& model, ListCtrlColumnSettingsModel& settings, ListCtrlComparator& comparator);

    // Surviving items keep their relative order and new items come last;
    // then a stable sort by the secondary and the primary sort column, so
    // that ties keep their previous order in both directions.
    void UpdateRows();
    const std::vector<unsigned long>& Rows() const { return rows_; }
    unsigned long ItemOfRow(unsigned long row) const { return rows_.at(row); }
    // A linear search; an item that is not shown gives row 0.
    unsigned long RowOfItem(unsigned long item) const;

private:
    void OnColumnsChanged(const std::vector<unsigned long>& columns);
    void SortBy(unsigned long column, bool ascending);

    ListCtrlModel& model_;
    ListCtrlColumnSettingsModel& settings_;
    ListCtrlComparator& comparator_;
    std::vector<unsigned long> rows_;
    ScopedSignalConnection modelChanged_;
    ScopedSignalConnection columnsChanged_;
    ScopedSignalConnection settingsChanged_;
};

class SortingListCtrlColumnMap {
public:
    // Connects itself to the settings, then builds once.
    SortingListCtrlColumnMap(ListCtrlModel& model, ListCtrlColumnSettingsModel& settings);

    // The visible model columns in model order, stable-sorted by display order.
    void Rebuild();
    const std::vector<unsigned long>& Columns() const { return columns_; }

private:
    ListCtrlModel& model_;
    ListCtrlColumnSettingsModel& settings_;
    std::vector<unsigned long> columns_;
    ScopedSignalConnection settingsChanged_;
};

class MappingListCtrlSelectionModel {
public:
    MappingListCtrlSelectionModel(ListCtrlSelectionModel& selection, const SortingListCtrlMap& rows);

    void SetSelectedRows(const std::set<unsigned long>& rows, bool selected);

    // The rows whose selection may have changed; empty: any row.
    Signal<void(const std::set<unsigned long>& rows)> RowsSelectionChanged;
    Signal<void(NullOr<unsigned long> row)> RowFocusChanged;

private:
    ListCtrlSelectionModel& selection_;
    const SortingListCtrlMap& rows_;
    ScopedSignalConnection selectionChanged_;
    ScopedSignalConnection focusChanged_;
};
