#pragma once
// The list of the tabular screens: it keeps no data of its own. Rows, cells,
// colours, selection, focus, the visible columns with their order, widths
// and the sort order all come from the models (ListCtrlModels.h); the user's
// column drags, resizes, header clicks and column-menu choices are written
// back into the column settings, so that whatever the screen does with
// them, the list follows.

#include <memory>
#include <set>
#include <string>

#include "Windows/Controls/CMyListCtrl.h"
#include "Windows/Controls/ListCtrlMaps.h"
#include "Windows/Controls/ListCtrlModels.h"

class CModeledListCtrlAdapter;
class QMenu;

class CModeledListCtrl : public CMyListCtrl {
public:
    // The models outlive the list; a screen usually passes one object four
    // times.
    CModeledListCtrl(ListCtrlModel& model, ListCtrlSelectionModel& selection, ListCtrlColumnSettingsModel& settings,
                     ListCtrlComparator& comparator, QWidget* parent = nullptr);
    ~CModeledListCtrl() override;

    int SelectAll() override;
    std::string GetEmptyText() override;
    void SetCellColors(ListCellColors& colors, int item, int subItem) override;

    // The model item in a row, the model column in a display column.
    unsigned long ItemOfRow(unsigned long row) const { return rows_.ItemOfRow(row); }
    unsigned long ModelColumnOf(unsigned long displayColumn) const { return columns_.Columns().at(displayColumn); }
    const std::vector<unsigned long>& DisplayColumns() const { return columns_.Columns(); }

    // The header's column menu: one entry per model column in display order
    // (its data the model column + 1), checked when visible.
    std::unique_ptr<QMenu> MakeColumnMenu();
    // The choice of the column menu (the model column + 1): shows a hidden
    // column, hides a visible one unless it is the only one.
    void ApplyColumnMenuChoice(int command);

    // The cell tooltip of a row and display column (what the tooltip shows),
    // or nothing when the text fits its column.
    std::optional<std::string> CellToolTip(int row, int displayColumn);

    Signal<void()> RightClicked;
    Signal<void()> DoubleClicked;
    Signal<void()> GotFocus;
    Signal<void()> LostFocus;

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ConnectModels();
    void Refresh();
    bool IsRowSelected(unsigned long row);
    void ApplySelection(const std::set<unsigned long>& rows);
    void ApplyFocus(NullOr<unsigned long> row);
    void RebuildColumns();
    void StoreColumnWidths();
    void StoreColumnOrder();
    void OnQtSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    NullOr<unsigned long> GetFocusedRow();
    void ShowColumnMenu(const QPoint& globalPosition);

    ListCtrlModel& model_;
    ListCtrlSelectionModel& selection_;
    ListCtrlColumnSettingsModel& settings_;
    SortingListCtrlMap rows_;
    SortingListCtrlColumnMap columns_;
    MappingListCtrlSelectionModel rowSelection_;
    CModeledListCtrlAdapter* adapter_;
    bool isUpdating_ = false;
    bool rebuilding_ = false;
    bool widthsPending_ = false;
    bool orderPending_ = false;
    ScopedSignalConnection connections_[5];
};
