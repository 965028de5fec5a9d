#include "Windows/Controls/CModeledListCtrl.h"

#include <QAbstractTableModel>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

#include "Windows/Controls/CSortHeaderCtrl.h"
#include "Windows/Controls/ControlTexts.h"

namespace {

// Sets a flag for the life of the scope and restores its earlier value.
class MakeFlagTrueInScope {
public:
    explicit MakeFlagTrueInScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    MakeFlagTrueInScope(const MakeFlagTrueInScope&) = delete;
    MakeFlagTrueInScope& operator=(const MakeFlagTrueInScope&) = delete;
    ~MakeFlagTrueInScope() { flag_ = previous_; }

private:
    bool& flag_;
    bool previous_;
};

constexpr int kMaximumToolTipLines = 28;

// Lines at CR, LF or CR LF.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += text[i];
        }
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

// The rows and display columns of the maps as a Qt table; the row and column
// counts change only when the list says so.
class CModeledListCtrlAdapter : public QAbstractTableModel {
public:
    CModeledListCtrlAdapter(ListCtrlModel& model, const SortingListCtrlMap& rows,
                            const SortingListCtrlColumnMap& columns, QObject* parent)
        : QAbstractTableModel(parent), model_(model), rows_(rows), columns_(columns) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rowCount_; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : columnCount_; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const auto row = static_cast<unsigned long>(index.row());
        const auto column = static_cast<unsigned long>(index.column());
        if (row >= rows_.Rows().size() || column >= columns_.Columns().size()) return {};
        if (rows_.ItemOfRow(row) >= model_.GetItemCount()) return {};
        return AnsiToQString(model_.GetText(rows_.ItemOfRow(row), columns_.Columns()[column]));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 ||
            static_cast<std::size_t>(section) >= columns_.Columns().size()) {
            return {};
        }
        if (role == Qt::DisplayRole) return AnsiToQString(model_.GetColumnName(columns_.Columns()[section]));
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(int(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }

    void SyncRowCount() {
        const int count = static_cast<int>(rows_.Rows().size());
        if (count > rowCount_) {
            beginInsertRows(QModelIndex(), rowCount_, count - 1);
            rowCount_ = count;
            endInsertRows();
        } else if (count < rowCount_) {
            beginRemoveRows(QModelIndex(), count, rowCount_ - 1);
            rowCount_ = count;
            endRemoveRows();
        }
        NotifyAllChanged();
    }

    void SyncColumnCount() {
        const int count = static_cast<int>(columns_.Columns().size());
        if (count > columnCount_) {
            beginInsertColumns(QModelIndex(), columnCount_, count - 1);
            columnCount_ = count;
            endInsertColumns();
        } else if (count < columnCount_) {
            beginRemoveColumns(QModelIndex(), count, columnCount_ - 1);
            columnCount_ = count;
            endRemoveColumns();
        }
        if (columnCount_ > 0) headerDataChanged(Qt::Horizontal, 0, columnCount_ - 1);
        NotifyAllChanged();
    }

    void NotifyAllChanged() {
        if (rowCount_ > 0 && columnCount_ > 0) dataChanged(index(0, 0), index(rowCount_ - 1, columnCount_ - 1));
    }

private:
    ListCtrlModel& model_;
    const SortingListCtrlMap& rows_;
    const SortingListCtrlColumnMap& columns_;
    int rowCount_ = 0;
    int columnCount_ = 0;
};

CModeledListCtrl::CModeledListCtrl(ListCtrlModel& model, ListCtrlSelectionModel& selection,
                                   ListCtrlColumnSettingsModel& settings, ListCtrlComparator& comparator,
                                   QWidget* parent)
    : CMyListCtrl(parent),
      model_(model),
      selection_(selection),
      settings_(settings),
      rows_(model, settings, comparator),
      columns_(model, settings),
      rowSelection_(selection, rows_),
      adapter_(new CModeledListCtrlAdapter(model, rows_, columns_, this)) {
    UseModel(adapter_);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                OnQtSelectionChanged(selected, deselected);
            });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (isUpdating_ || !current.isValid()) return;
        selection_.SetFocusedItem(rows_.ItemOfRow(static_cast<unsigned long>(current.row())));
    });
    CSortHeaderCtrl& header = GetHeader();
    connect(&header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && static_cast<std::size_t>(section) < columns_.Columns().size()) {
            settings_.SortBy(columns_.Columns()[section]);
        }
    });
    connect(&header, &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (rebuilding_ || widthsPending_) return;
        widthsPending_ = true;
        QTimer::singleShot(0, this, [this] { StoreColumnWidths(); });
    });
    connect(&header, &QHeaderView::sectionMoved, this, [this](int, int, int) {
        if (rebuilding_ || orderPending_) return;
        orderPending_ = true;
        QTimer::singleShot(0, this, [this] { StoreColumnOrder(); });
    });
    header.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&header, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        if (settings_.IsColumnMenuEnabled()) ShowColumnMenu(GetHeader().mapToGlobal(point));
    });
    header.SetColumnToolTipSource([this](int section) -> std::string {
        if (section < 0 || static_cast<std::size_t>(section) >= columns_.Columns().size()) return {};
        return model_.GetColumnToolTip(columns_.Columns()[section]);
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint&) { RightClicked(); });
    ConnectModels();
}

CModeledListCtrl::~CModeledListCtrl() {
    for (ScopedSignalConnection& connection : connections_) connection.disconnect();
    setModel(nullptr);
    delete adapter_;
}

void CModeledListCtrl::ConnectModels() {
    for (ScopedSignalConnection& connection : connections_) connection.disconnect();
    connections_[0] = model_.Changed.connect([this] { Refresh(); });
    connections_[1] = model_.ColumnsChanged.connect([this](const std::vector<unsigned long>&) {
        adapter_->NotifyAllChanged();
        viewport()->update();
    });
    connections_[2] = rowSelection_.RowsSelectionChanged.connect(
        [this](const std::set<unsigned long>& rows) { ApplySelection(rows); });
    connections_[3] = rowSelection_.RowFocusChanged.connect([this](NullOr<unsigned long> row) { ApplyFocus(row); });
    connections_[4] = settings_.Changed.connect([this] { RebuildColumns(); });
    Refresh();
    ApplySelection({});
    ApplyFocus(GetFocusedRow());
    viewport()->update();
    RebuildColumns();
}

NullOr<unsigned long> CModeledListCtrl::GetFocusedRow() {
    const unsigned long items = model_.GetItemCount();
    for (std::size_t row = 0; row < rows_.Rows().size(); ++row) {
        if (rows_.Rows()[row] < items && selection_.IsFocused(rows_.Rows()[row]))
            return static_cast<unsigned long>(row);
    }
    return std::nullopt;
}

void CModeledListCtrl::Refresh() {
    {
        const MakeFlagTrueInScope updating(isUpdating_);
        adapter_->SyncRowCount();
    }
    ApplySelection({});
    if (const NullOr<unsigned long> focused = GetFocusedRow()) ApplyFocus(focused);
    viewport()->update();
}

bool CModeledListCtrl::IsRowSelected(unsigned long row) {
    // The selection model may report before the rows follow a change of the
    // model: rows beyond the model's items count as not selected.
    if (row >= rows_.Rows().size()) return false;
    const unsigned long item = rows_.ItemOfRow(row);
    return item < model_.GetItemCount() && selection_.IsSelected(item);
}

void CModeledListCtrl::ApplySelection(const std::set<unsigned long>& rows) {
    const MakeFlagTrueInScope updating(isUpdating_);
    QItemSelectionModel& qtSelection = *selectionModel();
    const int columnsShown = std::max(1, adapter_->columnCount(QModelIndex()));
    const auto rowRange = [this, columnsShown](int row) {
        return QItemSelection(adapter_->index(row, 0), adapter_->index(row, columnsShown - 1));
    };
    const int count = adapter_->rowCount(QModelIndex());
    if (!rows.empty()) {
        QItemSelection select;
        QItemSelection clear;
        for (const unsigned long row : rows) {
            if (row >= static_cast<unsigned long>(count)) continue;
            (IsRowSelected(row) ? select : clear).merge(rowRange(static_cast<int>(row)), QItemSelectionModel::Select);
        }
        qtSelection.select(clear, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        qtSelection.select(select, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    } else if (count > 0) {
        QItemSelection selected;
        QItemSelection unselected;
        for (int row = 0; row < count; ++row) {
            (IsRowSelected(static_cast<unsigned long>(row)) ? selected : unselected)
                .merge(rowRange(row), QItemSelectionModel::Select);
        }
        if (static_cast<unsigned long>(count / 2) < selection_.GetSelectedCount()) {
            // Most rows selected: select all at once, then clear the others.
            qtSelection.select(QItemSelection(adapter_->index(0, 0), adapter_->index(count - 1, columnsShown - 1)),
                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
            qtSelection.select(unselected, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        } else {
            qtSelection.clearSelection();
            qtSelection.select(selected, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    } else {
        qtSelection.clearSelection();
    }
    viewport()->update();
}

void CModeledListCtrl::ApplyFocus(NullOr<unsigned long> row) {
    if (row && *row < rows_.Rows().size()) {
        const MakeFlagTrueInScope updating(isUpdating_);
        selectionModel()->setCurrentIndex(adapter_->index(static_cast<int>(*row), 0), QItemSelectionModel::NoUpdate);
    }
    viewport()->update();
}

void CModeledListCtrl::OnQtSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    if (isUpdating_) return;
    std::set<int> on;
    std::set<int> off;
    for (const QModelIndex& index : selected.indexes()) on.insert(index.row());
    for (const QModelIndex& index : deselected.indexes()) off.insert(index.row());
    for (const int row : off) {
        if (on.count(row) == 0) selection_.SetItemSelected(rows_.ItemOfRow(static_cast<unsigned long>(row)), false);
    }
    for (const int row : on) selection_.SetItemSelected(rows_.ItemOfRow(static_cast<unsigned long>(row)), true);
}

void CModeledListCtrl::RebuildColumns() {
    const MakeFlagTrueInScope rebuilding(rebuilding_);
    setUpdatesEnabled(false);
    adapter_->SyncColumnCount();
    CSortHeaderCtrl& header = GetHeader();
    // The display order is the column map's; the header shows it unmoved.
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (logical != visual) header.moveSection(header.visualIndex(visual), visual);
    }
    const std::vector<unsigned long>& columns = columns_.Columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        header.resizeSection(static_cast<int>(i), settings_.GetColumnWidth(columns[i]));
    }
    if (const NullOr<unsigned long> primary = settings_.GetSortColumn();
        primary && settings_.IsColumnVisible(*primary)) {
        const auto found = std::find(columns.begin(), columns.end(), *primary);
        const int position = found == columns.end() ? 0 : static_cast<int>(found - columns.begin());
        header.SetSortImage(position, settings_.IsSortAscending());
        ApplySelection({});
        ApplyFocus(GetFocusedRow());
    }
    adapter_->NotifyAllChanged();
    setUpdatesEnabled(true);
    viewport()->update();
}

void CModeledListCtrl::StoreColumnWidths() {
    widthsPending_ = false;
    const std::vector<unsigned long> columns = columns_.Columns();
    // All widths read before the first is stored: a stored width that
    // changes rebuilds the columns from the settings, which would undo the
    // widths not stored yet.
    std::vector<int> widths;
    for (std::size_t i = 0; i < columns.size(); ++i) widths.push_back(GetHeader().sectionSize(static_cast<int>(i)));
    for (std::size_t i = 0; i < columns.size(); ++i) settings_.SetColumnWidth(columns[i], widths[i]);
}

void CModeledListCtrl::StoreColumnOrder() {
    orderPending_ = false;
    const std::vector<unsigned long> columns = columns_.Columns();
    std::vector<unsigned long> order;
    for (const int logical : GetColumnOrder()) {
        if (logical >= 0 && static_cast<std::size_t>(logical) < columns.size()) order.push_back(columns[logical]);
    }
    settings_.SetColumnOrder(order);
}

std::unique_ptr<QMenu> CModeledListCtrl::MakeColumnMenu() {
    std::vector<unsigned long> all;
    for (unsigned long column = 0; column < model_.GetColumnCount(); ++column) all.push_back(column);
    std::stable_sort(all.begin(), all.end(),
                     [this](unsigned long a, unsigned long b) { return settings_.IsColumnBefore(a, b); });
    auto menu = std::make_unique<QMenu>(this);
    for (const unsigned long column : all) {
        QAction* entry = menu->addAction(AnsiToQString(model_.GetColumnName(column)));
        entry->setData(QVariant::fromValue(static_cast<int>(column + 1)));
        entry->setCheckable(true);
        entry->setChecked(settings_.IsColumnVisible(column));
    }
    return menu;
}

void CModeledListCtrl::ApplyColumnMenuChoice(int command) {
    if (command <= 0) return;
    const auto column = static_cast<unsigned long>(command - 1);
    unsigned long visible = 0;
    for (unsigned long each = 0; each < model_.GetColumnCount(); ++each) visible += settings_.IsColumnVisible(each);
    const bool shown = settings_.IsColumnVisible(column);
    if (!shown || visible > 1) settings_.SetColumnVisible(column, !shown);
}

void CModeledListCtrl::ShowColumnMenu(const QPoint& globalPosition) {
    const std::unique_ptr<QMenu> menu = MakeColumnMenu();
    if (const QAction* chosen = menu->exec(globalPosition)) ApplyColumnMenuChoice(chosen->data().toInt());
}

std::optional<std::string> CModeledListCtrl::CellToolTip(int row, int displayColumn) {
    if (row < 0 || row >= adapter_->rowCount(QModelIndex()) || displayColumn < 0 ||
        displayColumn >= adapter_->columnCount(QModelIndex())) {
        return std::nullopt;
    }
    const unsigned long item = rows_.ItemOfRow(static_cast<unsigned long>(row));
    const unsigned long column = columns_.Columns()[displayColumn];
    int needed = fontMetrics().horizontalAdvance(AnsiToQString(model_.GetText(item, column))) + 16;
    if (GetHeader().visualIndex(displayColumn) == 0) needed += model_.GetLeadingWidth(item);
    if (needed < GetHeader().sectionSize(displayColumn) && !model_.AlwaysShowToolTip(item, column)) {
        return std::nullopt;
    }
    const std::vector<std::string> lines = SplitLines(model_.GetToolTipText(item, column));
    if (lines.size() <= static_cast<std::size_t>(kMaximumToolTipLines)) return model_.GetToolTipText(item, column);
    std::string shortened;
    for (int i = 0; i < kMaximumToolTipLines - 1; ++i) shortened += lines[i] + "\r\n";
    return shortened + "<...>";
}

bool CModeledListCtrl::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return CMyListCtrl::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const std::optional<std::string> text = index.isValid() ? CellToolTip(index.row(), index.column()) : std::nullopt;
    if (!text) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QString shown = AnsiToQString(*text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QToolTip::showText(help->globalPos(), shown, viewport(), visualRect(index));
    return true;
}

void CModeledListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    CMyListCtrl::mouseDoubleClickEvent(event);
    DoubleClicked();
}

void CModeledListCtrl::focusInEvent(QFocusEvent* event) {
    CMyListCtrl::focusInEvent(event);
    GotFocus();
}

void CModeledListCtrl::focusOutEvent(QFocusEvent* event) {
    CMyListCtrl::focusOutEvent(event);
    LostFocus();
}

int CModeledListCtrl::SelectAll() {
    selection_.SelectAll(true);
    return GetItemCount();
}

std::string CModeledListCtrl::GetEmptyText() { return model_.GetEmptyText(); }

void CModeledListCtrl::SetCellColors(ListCellColors& colors, int item, int subItem) {
    if (item < 0 || static_cast<std::size_t>(item) >= rows_.Rows().size() || subItem < 0 ||
        static_cast<std::size_t>(subItem) >= columns_.Columns().size()) {
        colors.text = GetSysColor(SystemColor::WindowText);
        return;
    }
    const unsigned long modelItem = rows_.ItemOfRow(static_cast<unsigned long>(item));
    const unsigned long column = columns_.Columns()[subItem];
    colors.text = model_.GetTextColor(modelItem, column);
    colors.background = model_.GetBackgroundColor(modelItem, column);
}
