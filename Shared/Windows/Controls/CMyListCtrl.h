#pragma once
// The report list of the tools' windows, over a Qt tree view with one level:
// full-row selection, a header that shows the sort column, sorting by a
// column in a plain or a natural text order, Ctrl+A and Ctrl+C (the selected
// rows as tab-separated text), type-ahead search in the sort column,
// per-item text colours and bold items, a centred text while the list is
// empty, a grey look for read-only use, and in-place editing of chosen
// columns.
//
// Used on its own, the list keeps its rows itself (InsertItem and the other
// item operations); CModeledListCtrl shows a model's rows instead.

#include <QTreeView>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Threads/Signal.h"
#include "Sharewell/Time/Instant.h"
#include "Windows/Controls/ColorRef.h"

class CInPlaceEdit;
class CSortHeaderCtrl;
class QStandardItemModel;

// A comparison of two cell texts for one sort direction (ListItemTextComparison.h).
using ListTextComparison = int (*)(std::string_view a, std::string_view b, bool descending);

// The colours of one cell as the list draws it.
struct ListCellColors {
    COLORREF text = 0;
    std::optional<COLORREF> background;
};

class CMyListCtrl : public QTreeView {
public:
    explicit CMyListCtrl(QWidget* parent = nullptr);
    ~CMyListCtrl() override;

    CSortHeaderCtrl& GetHeader() const { return *header_; }

    // Rows kept by the list itself.
    int InsertColumn(int column, const std::string& heading, Qt::Alignment format = Qt::AlignLeft, int width = 100);
    // Inserts a row with the text in column 0; gives its index.
    int InsertItem(int index, const std::string& text);
    bool SetItemText(int item, int subItem, const std::string& text);
    bool SetItemData(int item, std::uintptr_t value);
    std::uintptr_t GetItemData(int item) const;
    // Any list: the cell's text as shown.
    std::string GetItemText(int item, int subItem) const;
    int GetItemCount() const;
    int GetColumnCount() const;
    // Widens each column to the width its heading (with room for the sort
    // arrow) and its widest cell need, so that neither is cut; never narrows
    // a column, and leaves a column made 0 wide (hidden on purpose) alone.
    // Call it once the rows are in.
    void FitColumnsToContents();
    // The width the column's heading and cells need (FitColumnsToContents).
    int NeededColumnWidth(int column) const;
    // Selected rows in index order.
    std::vector<int> GetSelectedItems() const;
    void SetItemSelected(int item, bool selected);
    // The row with the focus, -1 for none.
    int GetFocusedItem() const;
    void SetFocusedItem(int item);

    // Selects every row; gives the row count.
    virtual int SelectAll();
    // The selected rows, in index order, to the clipboard: per row each
    // column in display order, its text (tabs as four blanks) unless the
    // column is 0 wide, and a tab after every column; a line end per row.
    virtual void CopySelection();
    // The clipboard text CopySelection writes.
    std::string SelectionText() const;
    virtual int SortDefault();
    virtual void SortNatural(int column, bool keepDirection);
    virtual void SortByText(int column, bool keepDirection);
    // Removes a row and the colour of its item data.
    virtual bool DeleteItem(int item);
    // Removes every row and every colour.
    virtual bool DeleteAllItems();
    virtual int DeleteSelectedItems();
    virtual std::string GetEmptyText();
    virtual void SetCellColors(ListCellColors& colors, int item, int subItem);
    virtual bool IsItemBold(int item);

    // A click on the sorted column flips the direction; keepDirection keeps
    // it (a resort); a new column starts ascending.
    void SortByColumn(ListTextComparison compare, int column, bool keepDirection);
    // The last sort again, direction kept; nothing before a first sort.
    void Resort();
    bool IsSortDescending() const { return sortDescending_; }
    int GetSortColumn() const { return sortColumn_; }

    void SetItemColor(std::uintptr_t itemData, COLORREF color);
    void SetEmptyText(const std::string& text);
    void SetGreyLook(bool greyLook);
    bool HasGreyLook() const { return greyLook_; }
    // The columns (above 0) a click on the focused row edits in place.
    std::set<int>& EditableColumns() { return editableColumns_; }

    // The row under a point (viewport coordinates) and its column; -1 and
    // column 0 when there is none.
    int HitTestCell(const QPoint& point, int& subItem) const;
    // Lays an edit box over the cell; null when the row cannot be shown or
    // the column is missing or 4 pixels wide or less.
    CInPlaceEdit* EditSubLabel(int item, int subItem);
    // Logical columns in display order.
    std::vector<int> GetColumnOrder() const;

    // The end of an in-place edit: the typed text, none when cancelled.
    Signal<void(int item, int subItem, const std::optional<std::string>& text)> EndLabelEdit;
    // A header click (the owner sorts).
    Signal<void(int column)> ColumnClicked;

    // Where type-ahead reads the time (the monotonic clock unless set).
    void SetTypeAheadClock(std::function<TimeInterval()> clock);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The rows the list keeps itself; null once another model is shown.
    QStandardItemModel* ItemModel() const { return items_; }
    void UseModel(QAbstractItemModel* model);

private:
    void TypeAhead(char character);
    QColor ViewBackground() const;

    CSortHeaderCtrl* header_;
    QStandardItemModel* items_;
    std::map<std::uintptr_t, COLORREF> itemColors_;
    bool sortDescending_ = false;
    int sortColumn_ = -1;
    bool greyLook_ = false;
    bool sorted_ = false;
    ListTextComparison lastCompare_ = nullptr;
    int lastSortColumn_ = 0;
    std::string emptyText_;
    std::set<int> editableColumns_;
    std::optional<TimeInterval> lastKeyTime_;
    std::string typeAheadText_;
    int typeAheadStart_ = 0;
    std::function<TimeInterval()> clock_;
};
