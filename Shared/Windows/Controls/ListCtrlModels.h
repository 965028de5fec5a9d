#pragma once
// The data side of the model-driven lists (CModeledListCtrl): what the items
// and their cells are, which items are selected and which has the focus,
// which columns are shown in which order and width and how the rows are
// sorted, and how two items compare in a column. A screen implements the
// interfaces (usually by deriving one object from the default classes below)
// and tells the list of changes through the signals, on the window's thread.
//
// Items are numbered 0 to item count - 1 and columns 0 to column count - 1
// in model order; models never see display positions.

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Threads/Signal.h"
#include "Windows/Controls/ColorRef.h"

// Either empty or one value.
template <typename T>
using NullOr = std::optional<T>;

class ListCtrlModel {
public:
    virtual ~ListCtrlModel();

    virtual unsigned long GetItemCount() = 0;
    virtual unsigned long GetColumnCount() = 0;
    virtual std::string GetColumnName(unsigned long column) = 0;
    virtual std::string GetText(unsigned long item, unsigned long column) = 0;
    virtual COLORREF GetTextColor(unsigned long item, unsigned long column) = 0;
    virtual COLORREF GetBackgroundColor(unsigned long item, unsigned long column) = 0;
    virtual int GetImage(unsigned long item) = 0;
    // Pixels an item's cell in the first display column needs besides its
    // text; counted only when deciding on a tooltip.
    virtual int GetLeadingWidth(unsigned long item) = 0;
    virtual bool AlwaysShowToolTip(unsigned long item, unsigned long column) = 0;
    virtual std::string GetToolTipText(unsigned long item, unsigned long column) = 0;
    // Empty: the header column has no tooltip.
    virtual std::string GetColumnToolTip(unsigned long column) = 0;
    // The text the list draws while it has no items.
    virtual std::string GetEmptyText();

    // Items were added, removed or changed in any way.
    Signal<void()> Changed;
    // Values in these columns changed; the set of items did not.
    Signal<void(const std::vector<unsigned long>& columns)> ColumnsChanged;
};

class ListCtrlSelectionModel {
public:
    virtual ~ListCtrlSelectionModel();

    virtual bool IsSelected(unsigned long item) = 0;
    virtual void SetSelected(const std::set<unsigned long>& items, bool selected) = 0;
    virtual void SetItemSelected(unsigned long item, bool selected) = 0;
    virtual void SelectAll(bool selected) = 0;
    virtual bool IsFocused(unsigned long item) = 0;
    virtual void SetFocusedItem(unsigned long item) = 0;
    virtual unsigned long GetSelectedCount() = 0;

    // The selection of these items may have changed; empty: of any item.
    Signal<void(const std::set<unsigned long>& items)> SelectionChanged;
    Signal<void(unsigned long item)> FocusChanged;
};

class ListCtrlColumnSettingsModel {
public:
    virtual ~ListCtrlColumnSettingsModel();

    virtual bool IsColumnVisible(unsigned long column) = 0;
    virtual void SetColumnVisible(unsigned long column, bool visible) = 0;
    virtual int GetColumnWidth(unsigned long column) = 0;
    virtual void SetColumnWidth(unsigned long column, int width) = 0;
    // Display order, a strict less-than.
    virtual bool IsColumnBefore(unsigned long columnA, unsigned long columnB) = 0;
    // The given columns in display order.
    virtual void SetColumnOrder(const std::vector<unsigned long>& columns) = 0;
    virtual NullOr<unsigned long> GetSortColumn() = 0;
    virtual NullOr<unsigned long> GetSecondarySortColumn() = 0;
    virtual bool IsSortAscending() = 0;
    virtual bool IsSecondarySortAscending() = 0;
    // The user clicked this column's header.
    virtual void SortBy(unsigned long column) = 0;
    // Whether a right click on the header offers the column menu.
    virtual bool IsColumnMenuEnabled();

    // Visibility, width, order or sorting changed.
    Signal<void()> Changed;
};

class ListCtrlComparator {
public:
    virtual ~ListCtrlComparator();
    // True when itemA sorts before itemB by the values of the column in
    // ascending order; a strict weak order for each column.
    virtual bool IsLess(unsigned long column, unsigned long itemA, unsigned long itemB) = 0;
};

// The stable identity of the item at an index.
template <typename Key>
class ListCtrlMap {
public:
    virtual ~ListCtrlMap() = default;
    virtual Key GetKey(unsigned long item) = 0;
};

class DefaultListCtrlModel : public ListCtrlModel {
public:
    unsigned long GetItemCount() override;
    unsigned long GetColumnCount() override;
    std::string GetColumnName(unsigned long column) override;
    std::string GetText(unsigned long item, unsigned long column) override;
    COLORREF GetTextColor(unsigned long item, unsigned long column) override;
    COLORREF GetBackgroundColor(unsigned long item, unsigned long column) override;
    int GetImage(unsigned long item) override;
    int GetLeadingWidth(unsigned long item) override;
    bool AlwaysShowToolTip(unsigned long item, unsigned long column) override;
    // The cell's GetText.
    std::string GetToolTipText(unsigned long item, unsigned long column) override;
    std::string GetColumnToolTip(unsigned long column) override;
};

// Column records and the sort state, each made on first use from the
// default hooks. Nothing here is stored beyond the object's life.
class DefaultListCtrlColumnSettingsModel : public ListCtrlColumnSettingsModel {
public:
    bool IsColumnVisible(unsigned long column) override;
    void SetColumnVisible(unsigned long column, bool visible) override;
    int GetColumnWidth(unsigned long column) override;
    void SetColumnWidth(unsigned long column, int width) override;
    bool IsColumnBefore(unsigned long columnA, unsigned long columnB) override;
    void SetColumnOrder(const std::vector<unsigned long>& columns) override;
    NullOr<unsigned long> GetSortColumn() override;
    NullOr<unsigned long> GetSecondarySortColumn() override;
    bool IsSortAscending() override;
    bool IsSecondarySortAscending() override;
    // No primary column yet: this one becomes it, its direction as it was
    // (at first the default, descending). The primary column again: the
    // direction flips. Another column: the old primary becomes the secondary,
    // this one the primary, ascending.
    void SortBy(unsigned long column) override;

    virtual bool DefaultColumnVisible(unsigned long column);
    virtual int DefaultColumnWidth(unsigned long column);
    virtual int DefaultColumnOrder(unsigned long column);
    virtual NullOr<unsigned long> DefaultSortColumn();
    virtual NullOr<unsigned long> DefaultSecondarySortColumn();
    virtual bool DefaultSortAscending();
    virtual bool DefaultSecondarySortAscending();

private:
    struct ColumnRecord {
        bool visible = true;
        int width = 100;
        int order = -1;
    };
    struct SortState {
        NullOr<unsigned long> primary;
        NullOr<unsigned long> secondary;
        bool primaryAscending = false;
        bool secondaryAscending = false;
    };

    ColumnRecord& Record(unsigned long column);
    SortState& Sort();

    std::vector<std::optional<ColumnRecord>> columns_;
    std::optional<SortState> sort_;
};

// The selection as a set of item keys and one focused key, so that both
// follow their items when the model reorders, inserts or removes items.
template <typename Key, typename Compare = std::less<Key>>
class DefaultListCtrlSelectionModel : public ListCtrlSelectionModel {
public:
    DefaultListCtrlSelectionModel(ListCtrlMap<Key>& map, ListCtrlModel& model)
        : map_(map), model_(model), modelChanged_(model.Changed.connect([this] { OnModelChanged(); })) {}

    bool IsSelected(unsigned long item) override { return selected_.count(map_.GetKey(item)) != 0; }

    void SetSelected(const std::set<unsigned long>& items, bool selected) override {
        for (const unsigned long item : items) {
            if (selected) {
                selected_.insert(map_.GetKey(item));
            } else {
                selected_.erase(map_.GetKey(item));
            }
        }
        SelectionChanged(items);
    }

    void SetItemSelected(unsigned long item, bool selected) override {
        if (IsSelected(item) == selected) return;
        SetSelected({item}, selected);
    }

    void SelectAll(bool selected) override {
        if (selected) {
            const unsigned long count = model_.GetItemCount();
            for (unsigned long item = 0; item < count; ++item) selected_.insert(map_.GetKey(item));
        } else {
            if (selected_.empty()) return;
            selected_.clear();
        }
        SelectionChanged({});
    }

    bool IsFocused(unsigned long item) override { return Equal(map_.GetKey(item), focused_); }

    void SetFocusedItem(unsigned long item) override {
        if (IsFocused(item)) return;
        focused_ = map_.GetKey(item);
        FocusChanged(item);
    }

    unsigned long GetSelectedCount() override { return static_cast<unsigned long>(selected_.size()); }

protected:
    // Keeps only the selected keys that still belong to an item; a focused
    // key that no item has any more becomes the zero key.
    void OnModelChanged() {
        std::set<Key, Compare> kept;
        bool focusFound = false;
        const unsigned long count = model_.GetItemCount();
        for (unsigned long item = 0; item < count; ++item) {
            const Key key = map_.GetKey(item);
            if (selected_.count(key) != 0) kept.insert(key);
            if (Equal(key, focused_)) focusFound = true;
        }
        const bool selectionChanged =
            kept.size() != selected_.size() || !std::equal(kept.begin(), kept.end(), selected_.begin(), Equivalent);
        if (selectionChanged) {
            selected_ = std::move(kept);
            SelectionChanged({});
        }
        if (!focusFound) {
            const bool changed = !Equal(focused_, Key());
            focused_ = Key();
            if (changed && count > 0) FocusChanged(0);
        }
    }

private:
    static bool Equal(const Key& a, const Key& b) { return !Compare()(a, b) && !Compare()(b, a); }
    static bool Equivalent(const Key& a, const Key& b) { return Equal(a, b); }

    ListCtrlMap<Key>& map_;
    ListCtrlModel& model_;
    std::set<Key, Compare> selected_;
    Key focused_ = Key();
    ScopedSignalConnection modelChanged_;
};
