#pragma once
// WebReportsObjectList<T>: the rows of one report table. A page adds every
// row, sorts the list once by the request's sort columns (or builds the view
// in the order of adding), and reads the rows through the view. The sort is
// stable and compares by the columns the request names, each a position
// among the table's sortable columns (ColumnSortOrder, ReportColumnList);
// a position beyond them decides nothing.
//
// A row type takes part in sorting through an overload found for it:
//   int CompareRowsByColumn(const T& a, const T& b, const RowSortContext& context,
//                           const ReportColumn& column);
// which gives -1, 0 or 1 for the column's kind in ascending order. What a
// kind the type does not show does is the row type's: some raise
// UnknownColumnException, others compare the rows as equal.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"

class WebReportsDataContext;
struct Comment;
struct WebReport;

// A column kind the row type does not compare.
class UnknownColumnException : public DebuggableException {};

// Look-up tables that one row type's comparison needs besides the data
// context (the count maps of a Patchel list, the name tables of the asset
// list). The row type derives its own and reads it with
// RowSortContext::GetExtras.
class RowSortExtras {
public:
    virtual ~RowSortExtras() = default;
};

// What a list's Sort is given: the request's data context (to resolve
// names), the table's sort order, its columns and the row type's extras.
struct RowSortContext {
    WebReportsDataContext& dataContext;
    const ColumnSortOrder& order;
    const ReportColumnList& columns;
    const RowSortExtras* extras = nullptr;

    // What the order depends on besides the rows: the sort keys as the
    // comparison uses them (sortable columns only, by kind and direction) and
    // the locale texts are collated in. Two sorts of the same rows with the
    // same key order them alike, which is what kept orders are kept for.
    std::string OrderKey() const;

    // The extras a row type's comparison was given; ExceptionPL when the
    // table set up its context without them.
    template <typename Extras>
    const Extras& GetExtras() const {
        const auto* extrasOfType = dynamic_cast<const Extras*>(extras);
        if (extrasOfType == nullptr) throw ExceptionPL("The row comparison was given no look-up tables.");
        return *extrasOfType;
    }
};

// The view was read before it was built ("Pointer in list not valid...").
inline void ThrowListViewNotValid() { throw ExceptionPL("Pointer in list not valid..."); }

template <typename T>
class WebReportsObjectList {
public:
    WebReportsObjectList() = default;
    WebReportsObjectList(const WebReportsObjectList& other) { *this = other; }
    WebReportsObjectList& operator=(const WebReportsObjectList& other) {
        if (this == &other) return *this;
        items_ = other.items_;
        view_.clear();
        viewValid_ = false;
        if (other.viewValid_) {
            // The copy's view points into its own items, in the other's order.
            view_.reserve(other.view_.size());
            for (const T* item : other.view_)
                view_.push_back(&items_[static_cast<std::size_t>(item - &other.items_[0])]);
            viewValid_ = true;
        }
        return *this;
    }
    virtual ~WebReportsObjectList() = default;

    // Appends a copy; the view must be built again.
    virtual void Add(const T& item) {
        items_.push_back(item);
        viewValid_ = false;
        view_.clear();
    }
    // Builds the view, then orders it stably by the context's keys, each
    // column compared by the row type's CompareRowsByColumn.
    virtual void Sort(const RowSortContext& context);
    // The same with the columns compared by compare(a, b, context, column)
    // (a column table's CompareRows).
    template <typename CompareByColumn>
    void SortBy(const RowSortContext& context, CompareByColumn compare);
    // Puts at positions [first, end) of the view the rows, in the order, that
    // Sort puts there (ties in the view's order before), leaving the others
    // in no particular order: a page of a long table sorts its own rows, not
    // the table.
    void SortRange(const RowSortContext& context, std::size_t first, std::size_t end);

    // The view in the order of adding (kept when it is valid already).
    void BuildView() {
        if (viewValid_) return;
        view_.clear();
        view_.reserve(items_.size());
        for (T& item : items_) view_.push_back(&item);
        viewValid_ = true;
    }
    bool IsViewValid() const { return viewValid_; }
    std::size_t Size() const { return items_.size(); }
    bool IsEmpty() const { return items_.empty(); }
    // The row at a position of the view; ExceptionPL "Pointer in list not
    // valid..." while the view is not built.
    const T& At(std::size_t index) const {
        if (!viewValid_) ThrowListViewNotValid();
        return *view_.at(index);
    }
    T& At(std::size_t index) {
        if (!viewValid_) ThrowListViewNotValid();
        return *view_.at(index);
    }

protected:
    // Orders the view by a comparison of rows ("a before b"), stably.
    template <typename Less>
    void SortView(Less less) {
        BuildView();
        std::stable_sort(view_.begin(), view_.end(), [&](const T* a, const T* b) { return less(*a, *b); });
    }
    // Replaces the rows (and the view) by those of another list.
    void TakeOver(WebReportsObjectList&& other) {
        items_ = std::move(other.items_);
        view_ = std::move(other.view_);
        viewValid_ = other.viewValid_;
        other.viewValid_ = false;
    }

private:
    std::vector<T> items_;
    std::vector<T*> view_;
    bool viewValid_ = false;
};

// Whether a row type has a CompareRowsByColumn overload (a row type with a
// column table may sort through the table alone).
template <typename T>
concept HasRowComparison = requires(const T& row, const RowSortContext& context, const ReportColumn& column) {
    {CompareRowsByColumn(row, row, context, column)};
};

// The comparison of a row type's CompareRowsByColumn (found for the type).
struct CompareByRowType {
    template <typename T>
    int operator()(const T& a, const T& b, const RowSortContext& context, const ReportColumn& column) const {
        return CompareRowsByColumn(a, b, context, column);
    }
};

// The comparison of two rows by the keys of a sort context: the first key
// whose column decides, reversed for a descending key. A key whose position
// names no sortable column is skipped.
template <typename T, typename CompareByColumn = CompareByRowType>
class ColumnSortComparator {
public:
    explicit ColumnSortComparator(const RowSortContext& context, CompareByColumn compare = {})
        : context_(context), compare_(std::move(compare)) {
        std::vector<ColumnSortKey> keys;
        context.order.BuildKeyList(keys);
        for (const ColumnSortKey& key : keys) {
            ReportColumn column;
            if (!context.columns.GetSortableColumn(key.column, column)) continue;
            keys_.push_back({column, key.direction == kSortAscending ? 1 : -1});
        }
    }
    bool IsBefore(const T& a, const T& b) const {
        for (const auto& [column, weight] : keys_) {
            const int result = weight * compare_(a, b, context_, column);
            if (result < 0) return true;
            if (result > 0) return false;
        }
        return false;
    }

private:
    struct Key {
        ReportColumn column;
        int weight;
    };
    const RowSortContext& context_;
    CompareByColumn compare_;
    std::vector<Key> keys_;
};

template <typename T>
void WebReportsObjectList<T>::Sort(const RowSortContext& context) {
    if constexpr (HasRowComparison<T>)
        SortBy(context, CompareByRowType{});
    else
        throw ExceptionPL("The rows sort through their column table.");
}

template <typename T>
template <typename CompareByColumn>
void WebReportsObjectList<T>::SortBy(const RowSortContext& context, CompareByColumn compare) {
    const ColumnSortComparator<T, CompareByColumn> comparator(context, std::move(compare));
    SortView([&](const T& a, const T& b) { return comparator.IsBefore(a, b); });
}

template <typename T>
void WebReportsObjectList<T>::SortRange(const RowSortContext& context, std::size_t first, std::size_t end) {
    BuildView();
    end = std::min(end, view_.size());
    first = std::min(first, end);
    if (first == 0 && end == view_.size()) return Sort(context);
    // Rows that compare equal keep their places in the view, as the stable
    // sort keeps them: their rank decides.
    std::vector<std::size_t> rank(items_.size());
    for (std::size_t i = 0; i < view_.size(); ++i) rank[static_cast<std::size_t>(view_[i] - items_.data())] = i;
    const ColumnSortComparator<T> comparator(context);
    const auto before = [&](const T* a, const T* b) {
        if (comparator.IsBefore(*a, *b)) return true;
        if (comparator.IsBefore(*b, *a)) return false;
        return rank[static_cast<std::size_t>(a - items_.data())] < rank[static_cast<std::size_t>(b - items_.data())];
    };
    const auto firstRow = view_.begin() + static_cast<std::ptrdiff_t>(first);
    if (first > 0) std::nth_element(view_.begin(), firstRow, view_.end(), before);
    std::partial_sort(firstRow, view_.begin() + static_cast<std::ptrdiff_t>(end), view_.end(), before);
}

// The stored and site reports: 0 and 1 the name, 9 the site's display name
// ("" without a site), 13 the category, 15 the source, 25 and 32 the owner,
// by CompareSortValues; any other kind UnknownColumnException.
int CompareWebReportsByColumn(const WebReport& a, const WebReport& b, WebReportsDataContext& dataContext,
                              std::int32_t kind);
int CompareRowsByColumn(const WebReport& a, const WebReport& b, const RowSortContext& context,
                        const ReportColumn& column);

// The comments of an object (an action, a Patchel, an analysis, a
// computer): 0 the operators' names byte by byte, 3 the texts as sort
// texts, 36 the times; any other kind UnknownColumnException.
int CompareRowsByColumn(const Comment& a, const Comment& b, const RowSortContext& context, const ReportColumn& column);
