#include "Windows/Controls/ListCtrlMaps.h"

#include <algorithm>

SortingListCtrlMap::SortingListCtrlMap(ListCtrlModel& model, ListCtrlColumnSettingsModel& settings,
                                       ListCtrlComparator& comparator)
    : model_(model),
      settings_(settings),
      comparator_(comparator),
      modelChanged_(model.Changed.connect([this] { UpdateRows(); })),
      columnsChanged_(model.ColumnsChanged.connect(
          [this](const std::vector<unsigned long>& columns) { OnColumnsChanged(columns); })),
      settingsChanged_(settings.Changed.connect([this] { UpdateRows(); })) {
    UpdateRows();
}

void SortingListCtrlMap::SortBy(unsigned long column, bool ascending) {
    const auto less = [this, column](unsigned long a, unsigned long b) { return comparator_.IsLess(column, a, b); };
    if (ascending) {
        std::stable_sort(rows_.begin(), rows_.end(), less);
    } else {
        std::stable_sort(rows_.rbegin(), rows_.rend(), less);
    }
}

void SortingListCtrlMap::UpdateRows() {
    const unsigned long count = model_.GetItemCount();
    std::vector<unsigned long> rows;
    rows.reserve(count);
    for (const unsigned long item : rows_) {
        if (item < count) rows.push_back(item);
    }
    for (unsigned long item = static_cast<unsigned long>(rows_.size()); item < count; ++item) rows.push_back(item);
    rows_ = std::move(rows);

    const NullOr<unsigned long> primary = settings_.GetSortColumn();
    if (!primary) return;
    if (const NullOr<unsigned long> secondary = settings_.GetSecondarySortColumn()) {
        SortBy(*secondary, settings_.IsSecondarySortAscending());
    }
    SortBy(*primary, settings_.IsSortAscending());
}

unsigned long SortingListCtrlMap::RowOfItem(unsigned long item) const {
    const auto found = std::find(rows_.begin(), rows_.end(), item);
    return found == rows_.end() ? 0 : static_cast<unsigned long>(found - rows_.begin());
}

void SortingListCtrlMap::OnColumnsChanged(const std::vector<unsigned long>& columns) {
    const NullOr<unsigned long> primary = settings_.GetSortColumn();
    const NullOr<unsigned long> secondary = settings_.GetSecondarySortColumn();
    const auto changed = [&columns](const NullOr<unsigned long>& column) {
        return column && std::find(columns.begin(), columns.end(), *column) != columns.end();
    };
    if (changed(primary) || changed(secondary)) UpdateRows();
}

SortingListCtrlColumnMap::SortingListCtrlColumnMap(ListCtrlModel& model, ListCtrlColumnSettingsModel& settings)
    : model_(model), settings_(settings), settingsChanged_(settings.Changed.connect([this] { Rebuild(); })) {
    Rebuild();
}

void SortingListCtrlColumnMap::Rebuild() {
    std::vector<unsigned long> columns;
    const unsigned long count = model_.GetColumnCount();
    for (unsigned long column = 0; column < count; ++column) {
        if (settings_.IsColumnVisible(column)) columns.push_back(column);
    }
    std::stable_sort(columns.begin(), columns.end(),
                     [this](unsigned long a, unsigned long b) { return settings_.IsColumnBefore(a, b); });
    columns_ = std::move(columns);
}

MappingListCtrlSelectionModel::MappingListCtrlSelectionModel(ListCtrlSelectionModel& selection,
                                                             const SortingListCtrlMap& rows)
    : selection_(selection),
      rows_(rows),
      selectionChanged_(selection.SelectionChanged.connect([this](const std::set<unsigned long>& items) {
          std::set<unsigned long> changedRows;
          for (const unsigned long item : items) changedRows.insert(rows_.RowOfItem(item));
          RowsSelectionChanged(changedRows);
      })),
      focusChanged_(selection.FocusChanged.connect(
          [this](unsigned long item) { RowFocusChanged(NullOr<unsigned long>(rows_.RowOfItem(item))); })) {}

void MappingListCtrlSelectionModel::SetSelectedRows(const std::set<unsigned long>& rows, bool selected) {
    std::set<unsigned long> items;
    for (const unsigned long row : rows) {
        if (row < rows_.Rows().size()) items.insert(rows_.ItemOfRow(row));
    }
    selection_.SetSelected(items, selected);
}
