#include "Windows/Controls/ListCtrlModels.h"

ListCtrlModel::~ListCtrlModel() = default;
std::string ListCtrlModel::GetEmptyText() { return {}; }

ListCtrlSelectionModel::~ListCtrlSelectionModel() = default;

ListCtrlColumnSettingsModel::~ListCtrlColumnSettingsModel() = default;
bool ListCtrlColumnSettingsModel::IsColumnMenuEnabled() { return true; }

ListCtrlComparator::~ListCtrlComparator() = default;

unsigned long DefaultListCtrlModel::GetItemCount() { return 0; }
unsigned long DefaultListCtrlModel::GetColumnCount() { return 0; }
std::string DefaultListCtrlModel::GetColumnName(unsigned long) { return {}; }
std::string DefaultListCtrlModel::GetText(unsigned long, unsigned long) { return {}; }
COLORREF DefaultListCtrlModel::GetTextColor(unsigned long, unsigned long) {
    return GetSysColor(SystemColor::WindowText);
}
COLORREF DefaultListCtrlModel::GetBackgroundColor(unsigned long, unsigned long) {
    return GetSysColor(SystemColor::Window);
}
int DefaultListCtrlModel::GetImage(unsigned long) { return 0; }
int DefaultListCtrlModel::GetLeadingWidth(unsigned long) { return 0; }
bool DefaultListCtrlModel::AlwaysShowToolTip(unsigned long, unsigned long) { return false; }
std::string DefaultListCtrlModel::GetToolTipText(unsigned long item, unsigned long column) {
    return GetText(item, column);
}
std::string DefaultListCtrlModel::GetColumnToolTip(unsigned long) { return {}; }

DefaultListCtrlColumnSettingsModel::ColumnRecord& DefaultListCtrlColumnSettingsModel::Record(unsigned long column) {
    if (column >= columns_.size()) columns_.resize(column + 1);
    std::optional<ColumnRecord>& record = columns_[column];
    if (!record)
        record = ColumnRecord{DefaultColumnVisible(column), DefaultColumnWidth(column), DefaultColumnOrder(column)};
    return *record;
}

DefaultListCtrlColumnSettingsModel::SortState& DefaultListCtrlColumnSettingsModel::Sort() {
    if (!sort_) {
        sort_ = SortState{DefaultSortColumn(), DefaultSecondarySortColumn(), DefaultSortAscending(),
                          DefaultSecondarySortAscending()};
    }
    return *sort_;
}

bool DefaultListCtrlColumnSettingsModel::IsColumnVisible(unsigned long column) { return Record(column).visible; }

void DefaultListCtrlColumnSettingsModel::SetColumnVisible(unsigned long column, bool visible) {
    ColumnRecord& record = Record(column);
    if (record.visible == visible) return;
    record.visible = visible;
    Changed();
}

int DefaultListCtrlColumnSettingsModel::GetColumnWidth(unsigned long column) { return Record(column).width; }

void DefaultListCtrlColumnSettingsModel::SetColumnWidth(unsigned long column, int width) {
    ColumnRecord& record = Record(column);
    if (record.width == width) return;
    record.width = width;
    Changed();
}

bool DefaultListCtrlColumnSettingsModel::IsColumnBefore(unsigned long columnA, unsigned long columnB) {
    const int orderA = Record(columnA).order;
    return orderA < Record(columnB).order;
}

void DefaultListCtrlColumnSettingsModel::SetColumnOrder(const std::vector<unsigned long>& columns) {
    bool changed = false;
    for (std::size_t position = 0; position < columns.size(); ++position) {
        ColumnRecord& record = Record(columns[position]);
        if (record.order != static_cast<int>(position)) {
            record.order = static_cast<int>(position);
            changed = true;
        }
    }
    if (changed) Changed();
}

NullOr<unsigned long> DefaultListCtrlColumnSettingsModel::GetSortColumn() { return Sort().primary; }
NullOr<unsigned long> DefaultListCtrlColumnSettingsModel::GetSecondarySortColumn() { return Sort().secondary; }
bool DefaultListCtrlColumnSettingsModel::IsSortAscending() { return Sort().primaryAscending; }
bool DefaultListCtrlColumnSettingsModel::IsSecondarySortAscending() { return Sort().secondaryAscending; }

void DefaultListCtrlColumnSettingsModel::SortBy(unsigned long column) {
    SortState& sort = Sort();
    if (!sort.primary) {
        sort.primary = column;
    } else if (*sort.primary == column) {
        sort.primaryAscending = !sort.primaryAscending;
    } else {
        sort.secondary = sort.primary;
        sort.secondaryAscending = sort.primaryAscending;
        sort.primary = column;
        sort.primaryAscending = true;
    }
    Changed();
}

bool DefaultListCtrlColumnSettingsModel::DefaultColumnVisible(unsigned long) { return true; }
int DefaultListCtrlColumnSettingsModel::DefaultColumnWidth(unsigned long) { return 100; }
int DefaultListCtrlColumnSettingsModel::DefaultColumnOrder(unsigned long) { return -1; }
NullOr<unsigned long> DefaultListCtrlColumnSettingsModel::DefaultSortColumn() { return std::nullopt; }
NullOr<unsigned long> DefaultListCtrlColumnSettingsModel::DefaultSecondarySortColumn() { return std::nullopt; }
bool DefaultListCtrlColumnSettingsModel::DefaultSortAscending() { return false; }
bool DefaultListCtrlColumnSettingsModel::DefaultSecondarySortAscending() { return false; }
