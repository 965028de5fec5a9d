#pragma once
// The columns of one row type, defined once: for every kind the heading
// (page text, localized when a page chooses the column), whether it sorts,
// how its cell is written and how two rows compare by it. A page picks its
// columns from the table by kind; the kind numbers are those of ColumnKind
// (RowWriters.h), which the pages and saved addresses use. The table writer
// (WriteResultTable, ResultTables.h) writes the cells and sorts the rows
// through it, so a column's heading, cell and order never drift apart.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Web/Html/Html.h"
#include "WebReports/Web/Html/HtmlAttributes.h"
#include "WebReports/Web/ReportCore/ObjectList.h"

// A cell's function: it gives the cell's markup as Html (texts escaped by
// the writer's escapers, pieces of the writer's makers, literal markup), so
// a cell that hands over a std::string does not compile.
template <typename Signature>
class CellFunction;
// A function of a cell's arguments that gives Html (and is no cell function
// already).
template <typename Function, typename... Arguments>
concept CellMarkupFunction = !std::is_same_v<std::remove_cvref_t<Function>, CellFunction<Html(Arguments...)>> &&
                             std::is_invocable_v<const Function&, Arguments...> &&
                             std::is_same_v<std::invoke_result_t<const Function&, Arguments...>, Html>;
template <typename... Arguments>
class CellFunction<Html(Arguments...)> {
public:
    CellFunction() = default;
    // Only a function that gives Html: a cell of texts escapes them
    // (Escaped), a cell of markup builds it of the writer's makers.
    template <CellMarkupFunction<Arguments...> Function>
    CellFunction(Function function) : function_(std::move(function)) {}
    explicit operator bool() const { return static_cast<bool>(function_); }
    Html operator()(Arguments... arguments) const { return function_(std::forward<Arguments>(arguments)...); }

private:
    std::function<Html(Arguments...)> function_;
};

// Context: what every cell of the table is given besides its row (the
// writer and the request's parameters, through ReportTableContext or a
// page's struct holding one).
template <typename Row, typename Context>
class ColumnTable {
public:
    // The markup of a cell (every text of a user or a database escaped).
    using CellText = CellFunction<Html(const Context&, const Row&)>;
    // -1, 0 or 1 for the two rows in ascending order.
    using Compare = std::function<int(const Row&, const Row&, const RowSortContext&)>;
    // The same for a kind that stands for several columns (one per chosen
    // property, told apart by their headings).
    using CellTextOfColumn = CellFunction<Html(const Context&, const Row&, const ReportColumn&)>;
    using CompareOfColumn = std::function<int(const Row&, const Row&, const RowSortContext&, const ReportColumn&)>;
    // The attributes of every cell of a row (none for plain cells).
    using CellAttributes = std::function<HtmlAttributes(const Context&, const Row&)>;
    // The cells of a row that cannot show its columns (its object is gone:
    // one cell saying so, or none), instead of one per column; nullopt for
    // a row that shows them.
    using LoneCells = std::function<std::optional<std::vector<Html>>(const Context&, const Row&)>;
    // The first columns of a row written as one cell spanning them (the
    // indentation of a tree's row, a name across the columns of the levels
    // under it): how many (0 for none) and the cell's markup.
    struct Span {
        std::size_t columns = 0;
        Html markup;
    };
    using LeadingSpan = std::function<Span(const Context&, const Row&)>;

    struct Column {
        std::int32_t kind = 0;
        const char* heading = "";  // page text, before localizing
        bool sortable = false;
        CellText cell;
        Compare compare;  // empty: the kind does not sort
        // Given instead of cell and compare for a kind of several columns.
        CellTextOfColumn cellOfColumn;
        CompareOfColumn compareOfColumn;
        // The attributes of the column's cells, after the row's (none when
        // empty).
        CellAttributes attributes;
    };

    // What a sort by a kind the table does not compare does: raise
    // UnknownColumnException, or find the rows equal.
    enum class UnknownKind { kRaise, kEqual };

    explicit ColumnTable(std::vector<Column> columns, UnknownKind unknown = UnknownKind::kRaise,
                         CellAttributes attributes = {}, LoneCells loneCells = {}, LeadingSpan leadingSpan = {})
        : columns_(std::move(columns)),
          unknown_(unknown),
          attributes_(std::move(attributes)),
          loneCells_(std::move(loneCells)),
          leadingSpan_(std::move(leadingSpan)) {}

    // The column of a kind; nullptr when the table has none.
    const Column* Find(std::int32_t kind) const {
        for (const Column& column : columns_)
            if (column.kind == kind) return &column;
        return nullptr;
    }
    // A page's columns: the kinds in order, with their localized headings.
    // ExceptionPL for a kind the table does not define.
    ReportColumnList Choose(std::initializer_list<std::int32_t> kinds) const {
        ReportColumnList columns;
        for (const std::int32_t kind : kinds) Add(columns, kind);
        return columns;
    }
    // Adds one column; a page that names a column its own way gives the
    // (localized) heading.
    void Add(ReportColumnList& columns, std::int32_t kind) const {
        const Column& column = Get(kind);
        // A column without a heading (a choice box) keeps its empty one.
        columns.Add(kind, *column.heading == '\0' ? std::string() : LocalizeText(column.heading), column.sortable);
    }
    void Add(ReportColumnList& columns, std::int32_t kind, std::string heading) const {
        columns.Add(kind, std::move(heading), Get(kind).sortable);
    }

    int CompareRows(const Row& a, const Row& b, const RowSortContext& context, const ReportColumn& column) const {
        const Column* found = Find(column.kind);
        if (found != nullptr && found->compareOfColumn) return found->compareOfColumn(a, b, context, column);
        if (found != nullptr && found->compare) return found->compare(a, b, context);
        if (unknown_ == UnknownKind::kEqual) return 0;
        throw UnknownColumnException();
    }
    // The cell of a column; empty for a kind the table does not define.
    Html Cell(const Context& context, const Row& row, const ReportColumn& column) const {
        const Column* found = Find(column.kind);
        if (found == nullptr) return Html();
        if (found->cellOfColumn) return found->cellOfColumn(context, row, column);
        return found->cell ? found->cell(context, row) : Html();
    }
    // Orders the rows stably by the context's keys, each compared by its
    // column of this table.
    void Sort(WebReportsObjectList<Row>& rows, const RowSortContext& context) const {
        rows.SortBy(context, [this](const Row& a, const Row& b, const RowSortContext& sortContext,
                                    const ReportColumn& column) { return CompareRows(a, b, sortContext, column); });
    }
    HtmlAttributes Attributes(const Context& context, const Row& row) const {
        return attributes_ ? attributes_(context, row) : HtmlAttributes();
    }
    // The attributes of one cell: the row's, then the column's.
    HtmlAttributes AttributesOfCell(const Context& context, const Row& row, const HtmlAttributes& rowAttributes,
                                    const ReportColumn& column) const {
        const Column* found = Find(column.kind);
        if (found == nullptr || !found->attributes) return rowAttributes;
        const HtmlAttributes own = found->attributes(context, row);
        if (own.IsEmpty()) return rowAttributes;
        return rowAttributes.IsEmpty() ? own : rowAttributes + " " + own;
    }
    std::optional<std::vector<Html>> LoneRowCells(const Context& context, const Row& row) const {
        return loneCells_ ? loneCells_(context, row) : std::nullopt;
    }
    Span LeadingSpanOf(const Context& context, const Row& row) const {
        return leadingSpan_ ? leadingSpan_(context, row) : Span();
    }

private:
    const Column& Get(std::int32_t kind) const {
        const Column* found = Find(kind);
        if (found == nullptr) throw ExceptionPL("The table defines no column of kind " + std::to_string(kind) + ".");
        return *found;
    }

    std::vector<Column> columns_;
    UnknownKind unknown_;
    CellAttributes attributes_;
    LoneCells loneCells_;
    LeadingSpan leadingSpan_;
};

// The comparisons the tables' columns are built from.
template <typename T>
int CompareValues(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}
