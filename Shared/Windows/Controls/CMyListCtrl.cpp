#include "Windows/Controls/CMyListCtrl.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Time/Clock.h"
#include "Windows/Controls/CInPlaceEdit.h"
#include "Windows/Controls/CSortHeaderCtrl.h"
#include "Windows/Controls/Clipboard.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/ControlsProfile.h"
#include "Windows/Controls/ListItemTextComparison.h"

namespace {

constexpr int kItemDataRole = Qt::UserRole;

// The rows the list keeps itself; items compare by the list's current sort
// rule.
class CMyListCtrlItemModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    ListTextComparison compare = CompareItemTextPlain;
};

class CMyListCtrlItem : public QStandardItem {
public:
    using QStandardItem::QStandardItem;

    QStandardItem* clone() const override { return new CMyListCtrlItem; }

    bool operator<(const QStandardItem& other) const override {
        const auto* rows = dynamic_cast<const CMyListCtrlItemModel*>(model());
        const ListTextComparison compare = rows != nullptr ? rows->compare : CompareItemTextPlain;
        return compare(QStringToAnsi(text()), QStringToAnsi(other.text()), false) < 0;
    }
};

// Draws each cell with the list's colours and bold rows.
class CMyListCtrlDelegate : public QStyledItemDelegate {
public:
    explicit CMyListCtrlDelegate(CMyListCtrl& list) : QStyledItemDelegate(&list), list_(list) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (list_.IsItemBold(index.row())) option->font.setBold(true);
        if (!list_.isEnabled()) return;
        ListCellColors colors;
        list_.SetCellColors(colors, index.row(), index.column());
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            option->palette.setColor(group, QPalette::Text, ColorRefToQColor(colors.text));
        }
        if (list_.HasGreyLook()) {
            option->backgroundBrush = QBrush(ColorRefToQColor(GetSysColor(SystemColor::ButtonFace)));
        } else if (colors.background) {
            option->backgroundBrush = QBrush(ColorRefToQColor(*colors.background));
        }
    }

private:
    CMyListCtrl& list_;
};

}  // namespace

CMyListCtrl::CMyListCtrl(QWidget* parent)
    : QTreeView(parent), header_(new CSortHeaderCtrl(this)), items_(new CMyListCtrlItemModel(this)) {
    setHeader(header_);
    items_->setItemPrototype(new CMyListCtrlItem);
    setModel(items_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list sorts itself; the view's own sorting would also make the
    // header unclickable.
    setSortingEnabled(false);
    header_->setSectionsClickable(true);
    setItemDelegate(new CMyListCtrlDelegate(*this));
    connect(header_, &QHeaderView::sectionClicked, this, [this](int section) { ColumnClicked(section); });
    // Scrolling takes the focus, as a click into the list would.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int) {
            if (!hasFocus()) setFocus(Qt::OtherFocusReason);
            if (bar == horizontalScrollBar() && GetItemCount() == 0) viewport()->update();
        });
    }
}

CMyListCtrl::~CMyListCtrl() = default;

void CMyListCtrl::UseModel(QAbstractItemModel* model) {
    setModel(model);
    if (model != items_) {
        delete items_;
        items_ = nullptr;
    }
}

int CMyListCtrl::InsertColumn(int column, const std::string& heading, Qt::Alignment format, int width) {
    if (items_ == nullptr) return -1;
    column = std::clamp(column, 0, items_->columnCount());
    QList<QStandardItem*> cells;
    for (int row = 0; row < items_->rowCount(); ++row) cells.append(new CMyListCtrlItem);
    items_->insertColumn(column, cells);
    auto* heading_item = new QStandardItem(AnsiToQString(heading));
    heading_item->setTextAlignment(format | Qt::AlignVCenter);
    items_->setHorizontalHeaderItem(column, heading_item);
    header_->resizeSection(column, width);
    return column;
}

int CMyListCtrl::InsertItem(int index, const std::string& text) {
    if (items_ == nullptr) return -1;
    index = std::clamp(index, 0, items_->rowCount());
    QList<QStandardItem*> cells;
    const int columns = std::max(1, items_->columnCount());
    for (int column = 0; column < columns; ++column) {
        auto* cell = new CMyListCtrlItem;
        cell->setEditable(false);
        cells.append(cell);
    }
    cells.front()->setText(AnsiToQString(text));
    cells.front()->setData(QVariant::fromValue<qulonglong>(0), kItemDataRole);
    items_->insertRow(index, cells);
    return index;
}

bool CMyListCtrl::SetItemText(int item, int subItem, const std::string& text) {
    if (items_ == nullptr || item < 0 || item >= items_->rowCount() || subItem < 0) return false;
    QStandardItem* cell = items_->item(item, subItem);
    if (cell == nullptr) {
        cell = new CMyListCtrlItem;
        items_->setItem(item, subItem, cell);
    }
    cell->setText(AnsiToQString(text));
    return true;
}

bool CMyListCtrl::SetItemData(int item, std::uintptr_t value) {
    if (items_ == nullptr || item < 0 || item >= items_->rowCount()) return false;
    items_->item(item, 0)->setData(QVariant::fromValue<qulonglong>(value), kItemDataRole);
    return true;
}

std::uintptr_t CMyListCtrl::GetItemData(int item) const {
    if (items_ == nullptr || item < 0 || item >= items_->rowCount()) return 0;
    return static_cast<std::uintptr_t>(items_->item(item, 0)->data(kItemDataRole).toULongLong());
}

std::string CMyListCtrl::GetItemText(int item, int subItem) const {
    const QModelIndex index = model()->index(item, subItem);
    return index.isValid() ? QStringToAnsi(index.data(Qt::DisplayRole).toString()) : std::string();
}

int CMyListCtrl::GetItemCount() const { return model()->rowCount(); }
int CMyListCtrl::GetColumnCount() const { return model()->columnCount(); }

int CMyListCtrl::NeededColumnWidth(int column) const {
    // The heading as the header lays it out, with room for the sort arrow
    // even before the list is sorted by the column (the header adds its
    // height and a margin for the arrow).
    int needed = header_->sectionSizeHint(column);
    if (!header_->isSortIndicatorShown()) {
        needed +=
            header_->sizeHint().height() + header_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header_);
    }
    // The cells, as the delegate lays them out (a long list is measured in
    // its first rows only: what the window shows first).
    constexpr int kMeasuredRows = 2000;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rows = std::min(model()->rowCount(), kMeasuredRows);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model()->index(row, column);
        needed = std::max(needed, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    return needed;
}

void CMyListCtrl::FitColumnsToContents() {
    for (int column = 0; column < header_->count(); ++column) {
        if (header_->isSectionHidden(column) || header_->sectionSize(column) == 0) continue;
        const int needed = NeededColumnWidth(column);
        if (needed > header_->sectionSize(column)) header_->resizeSection(column, needed);
    }
}

std::vector<int> CMyListCtrl::GetSelectedItems() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CMyListCtrl::SetItemSelected(int item, bool selected) {
    const QModelIndex index = model()->index(item, 0);
    if (!index.isValid()) return;
    selectionModel()->select(
        index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

int CMyListCtrl::GetFocusedItem() const {
    const QModelIndex current = selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void CMyListCtrl::SetFocusedItem(int item) {
    selectionModel()->setCurrentIndex(model()->index(item, 0), QItemSelectionModel::NoUpdate);
}

int CMyListCtrl::SelectAll() {
    for (int row = 0; row < GetItemCount(); ++row) SetItemSelected(row, true);
    return GetItemCount();
}

std::string CMyListCtrl::SelectionText() const {
    std::string text;
    const std::vector<int> order = GetColumnOrder();
    for (const int row : GetSelectedItems()) {
        for (const int column : order) {
            if (!header_->isSectionHidden(column) && header_->sectionSize(column) != 0) {
                std::string cell = GetItemText(row, column);
                std::string spaced;
                for (const char c : cell) spaced += c == '\t' ? std::string("    ") : std::string(1, c);
                text += spaced;
            }
            text += '\t';
        }
        text += '\n';
    }
    return text;
}

void CMyListCtrl::CopySelection() {
    setCursor(Qt::WaitCursor);
    CopyTextToClipboard(SelectionText());
    unsetCursor();
}

int CMyListCtrl::SortDefault() {
    SortByText(0, false);
    return 0;
}

void CMyListCtrl::SortNatural(int column, bool keepDirection) {
    SortByColumn(CompareItemTextNatural, column, keepDirection);
}

void CMyListCtrl::SortByText(int column, bool keepDirection) {
    SortByColumn(CompareItemTextPlain, column, keepDirection);
}

void CMyListCtrl::SortByColumn(ListTextComparison compare, int column, bool keepDirection) {
    sortColumn_ = column;
    if (header_->GetSortColumn() == column) {
        sortDescending_ = keepDirection ? !header_->IsSortAscending() : header_->IsSortAscending();
    } else {
        sortDescending_ = false;
    }
    header_->SetSortImage(column, !sortDescending_);
    if (auto* rows = dynamic_cast<CMyListCtrlItemModel*>(items_)) {
        rows->compare = compare;
        rows->sort(column, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    lastCompare_ = compare;
    lastSortColumn_ = column;
    sorted_ = true;
}

void CMyListCtrl::Resort() {
    if (sorted_) SortByColumn(lastCompare_, lastSortColumn_, true);
}

bool CMyListCtrl::DeleteItem(int item) {
    if (items_ == nullptr || item < 0 || item >= items_->rowCount()) return false;
    const std::uintptr_t removed = GetItemData(item);
    if (!items_->removeRow(item)) return false;
    itemColors_.erase(removed);
    return true;
}

bool CMyListCtrl::DeleteAllItems() {
    if (items_ == nullptr) return false;
    items_->removeRows(0, items_->rowCount());
    itemColors_.clear();
    viewport()->update();
    return true;
}

int CMyListCtrl::DeleteSelectedItems() {
    for (std::vector<int> selected = GetSelectedItems(); !selected.empty(); selected = GetSelectedItems()) {
        if (!DeleteItem(selected.front())) break;
    }
    return 0;
}

std::string CMyListCtrl::GetEmptyText() { return emptyText_; }

void CMyListCtrl::SetCellColors(ListCellColors& colors, int item, int) {
    const auto found = itemColors_.find(GetItemData(item));
    colors.text = found != itemColors_.end() ? found->second : GetSysColor(SystemColor::WindowText);
}

bool CMyListCtrl::IsItemBold(int) { return false; }

void CMyListCtrl::SetItemColor(std::uintptr_t itemData, COLORREF color) {
    const auto found = itemColors_.find(itemData);
    if (found != itemColors_.end() && found->second == color) return;
    itemColors_[itemData] = color;
    for (int row = 0; row < GetItemCount(); ++row) {
        if (GetItemData(row) == itemData) {
            viewport()->update(visualRect(model()->index(row, 0))
                                   .united(visualRect(model()->index(row, std::max(0, GetColumnCount() - 1)))));
            return;
        }
    }
    viewport()->update();
}

void CMyListCtrl::SetEmptyText(const std::string& text) {
    emptyText_ = text;
    viewport()->update();
}

void CMyListCtrl::SetGreyLook(bool greyLook) {
    greyLook_ = greyLook;
    viewport()->update();
}

int CMyListCtrl::HitTestCell(const QPoint& point, int& subItem) const {
    subItem = 0;
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) return -1;
    subItem = index.column();
    return index.row();
}

CInPlaceEdit* CMyListCtrl::EditSubLabel(int item, int subItem) {
    const QModelIndex cell = model()->index(item, subItem);
    if (item < 0 || item >= GetItemCount()) return nullptr;
    scrollTo(model()->index(item, 0), QAbstractItemView::EnsureVisible);
    if (subItem < 0 || subItem >= header_->count() || header_->sectionSize(subItem) <= 4 || !cell.isValid()) {
        return nullptr;
    }
    const int offset = header_->sectionPosition(subItem);
    const QRect row = visualRect(model()->index(item, 0));
    const QFontMetrics metrics(font());
    const int top = std::max(0, row.bottom() + 1 - (metrics.height() + metrics.leading()) - 1);
    const int clientRight = viewport()->width();
    const int cellLeft = -horizontalOffset() + offset;
    if (cellLeft < 0 || cellLeft > clientRight) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + cellLeft);
    }
    const int left = -horizontalOffset() + offset + 4;
    const int right = std::min(left + header_->sectionSize(subItem) - 3, clientRight);
    const Qt::Alignment format =
        Qt::Alignment(model()->headerData(subItem, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
    auto* edit = new CInPlaceEdit(item, subItem, GetItemText(item, subItem), *this, viewport());
    edit->setAlignment((format & Qt::AlignHorizontal_Mask ? format & Qt::AlignHorizontal_Mask : Qt::AlignLeft) |
                       Qt::AlignVCenter);
    edit->setGeometry(QRect(QPoint(left, top), QPoint(right, row.bottom())));
    edit->show();
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return edit;
}

std::vector<int> CMyListCtrl::GetColumnOrder() const {
    std::vector<int> order;
    for (int visual = 0; visual < header_->count(); ++visual) order.push_back(header_->logicalIndex(visual));
    return order;
}

void CMyListCtrl::SetTypeAheadClock(std::function<TimeInterval()> clock) { clock_ = std::move(clock); }

void CMyListCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CMyListCtrl::keyboardSearch(const QString& search) {
    for (const char character : QStringToAnsi(search)) TypeAhead(character);
}

void CMyListCtrl::TypeAhead(char character) {
    const TimeInterval delay = TimeInterval::Seconds(GetControlsProfileInt("ListControl", "TypingDelay", 2));
    const TimeInterval now = clock_ ? clock_() : GetPerformanceCounterTime();
    if (lastKeyTime_ && now - *lastKeyTime_ <= delay) {
        typeAheadText_ += character;
    } else {
        typeAheadText_ = std::string(1, character);
        const std::vector<int> selected = GetSelectedItems();
        typeAheadStart_ = selected.empty() ? 0 : selected.front();
    }
    lastKeyTime_ = now;

    const int column = header_->GetSortColumn() == -1 ? 0 : header_->GetSortColumn();
    const std::size_t length = typeAheadText_.size();
    const int count = GetItemCount();
    int match = -1;
    for (int step = 0; step < count && match < 0; ++step) {
        const int row = (typeAheadStart_ + step) % count;
        const std::string text = GetItemText(row, column).substr(0, length);
        if (EqualsIgnoringCase(ConstData(text), ConstData(typeAheadText_))) match = row;
    }
    if (match < 0) {
        typeAheadText_.pop_back();
        return;
    }
    SetItemSelected(typeAheadStart_, false);
    SetItemSelected(match, true);
    SetFocusedItem(match);
    typeAheadStart_ = match;
    scrollTo(model()->index(match, 0), QAbstractItemView::EnsureVisible);
}

void CMyListCtrl::mousePressEvent(QMouseEvent* event) {
    int subItem = 0;
    const int item = HitTestCell(event->position().toPoint(), subItem);
    if (event->button() == Qt::LeftButton && item >= 0 && item == GetFocusedItem() && subItem > 0 &&
        editableColumns_.count(subItem) != 0) {
        EditSubLabel(item, subItem);
        return;
    }
    QTreeView::mousePressEvent(event);
}

QColor CMyListCtrl::ViewBackground() const {
    if (greyLook_ || !isEnabled()) return ColorRefToQColor(GetSysColor(SystemColor::ButtonFace));
    return palette().color(QPalette::Base);
}

void CMyListCtrl::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), ViewBackground());
    }
    QTreeView::paintEvent(event);
    const std::string empty = GetEmptyText();
    if (empty.empty() || GetItemCount() != 0) return;
    QPainter painter(viewport());
    QRect area = viewport()->rect().adjusted(15, 5, -5, -5);
    const QString text = AnsiToQString(empty);
    const QRect needed = painter.boundingRect(area, Qt::TextWordWrap, text);
    if (needed.height() < area.height()) area.setTop(area.top() + (area.height() - needed.height()) / 2);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
}

void CMyListCtrl::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    viewport()->update();
}

void CMyListCtrl::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void CMyListCtrl::changeEvent(QEvent* event) {
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) viewport()->update();
}
