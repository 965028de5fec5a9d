#pragma once
// The result tables of the report pages: a striped table whose first row
// counts the results and tells which the page shows, whose second row holds
// the column headings (each a sort link), and whose further rows hold one
// result each, written by the row writer of the table's kind of object
// (RowWriters.h) or of the row type's column table (ColumnTable.h). A page
// chooses its columns from the column table, sorts its rows with its
// ColumnSortOrder and hands both to WriteResultTable, which writes the
// header, the rows on the page with the progress steps, and the paging.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ColumnTable.h"
#include "WebReports/Web/ReportCore/ResultGroups.h"

class URLParameters;
class WebReportsDataContext;

// What a row writer receives for every row of its table.
struct ReportTableContext {
    WebReportsHTML& writer;
    const URLParameters& parameters;
    WebReportsDataContext& dataContext;
    std::string linkParameters;  // extra query text every object link carries
    const ReportColumnList& columns;
};

// What a result table shows besides its columns and rows: the request (its
// parameters make the heading links and the paging), the result page asked
// for (prefix + "ResultPage"), the prefix of the table's sort and paging
// parameters and the words that count the rows.
struct ResultTableOptions {
    const WebReportsUser& user;
    const URLParameters& parameters;
    std::int32_t page = 0;
    std::string_view prefix;
    std::string singularItem;
    std::string pluralItem;
    bool plainHeadings = false;  // bold and underlined, no sort links
    bool everyRow = false;       // every row on one page, whatever the user's page size
    // The headings above the count line, in a table opened with
    // tableAttributes that goes on with the stripes of the table before (the
    // archive list, the computers of one analysis); a column without a
    // heading has a space for its plain heading.
    bool headingsFirst = false;
    HtmlAttributes tableAttributes;
    // Rows and cells without stripes (the rows of a table nested in a
    // group's cell).
    bool plainRows = false;
};

// Opens the table and writes the count row and the sortable heading row.
void PrintListTableHeader(WebReportsHTML& writer, const WebReportsUser& user, const ReportColumnList& columns,
                          const ResultPager& pager, const URLParameters& parameters, std::string_view sortPrefix,
                          std::string_view singularItem, std::string_view pluralItem);
// The same with plain headings (bold and underlined, no sort links).
void PrintPlainListTableHeader(WebReportsHTML& writer, const ReportColumnList& columns, const ResultPager& pager,
                               std::string_view singularItem, std::string_view pluralItem);
// Opens the table with the headings and the count line under them
// (ResultTableOptions::headingsFirst).
void PrintHeadingsFirstTableHeader(WebReportsHTML& writer, const ResultTableOptions& options,
                                   const ReportColumnList& columns, const ResultPager& pager);

// One heading cell per column: sort links for sortable columns (with the
// direction arrow on the primary column), plain headings for the others.
void WriteColumnHeadingRow(WebReportsHTML& writer, const URLParameters& parameters, const WebReportsUser& user,
                           const ReportColumnList& columns, std::string_view sortPrefix, int minimumWidth,
                           const HtmlAttributes& attributes);
// The same as data cells over heading texts, every non-empty one sortable.
void WriteColumnHeadingCells(WebReportsHTML& writer, const URLParameters& parameters, const WebReportsUser& user,
                             const std::vector<std::string>& labels, std::string_view sortPrefix, int minimumWidth,
                             const HtmlAttributes& attributes);
// The sort link of one heading (posted through the heading's invisible
// form): clicking makes the column primary, or reverses it when it is
// primary already; the primary column shows its direction's arrow.
void WriteSortableHeading(WebReportsHTML& writer, const URLParameters& parameters, const WebReportsUser& user,
                          std::string_view label, std::int32_t column, std::string_view sortPrefix);

// The rows of a result table in the order they are written, read by
// position: a WebReportsObjectList sorted already, or any list that keeps
// its own order (Size() and At(i), such as the computer tables' kept
// orders), which the writer reads as it is. The list must outlive it.
template <typename Row>
class ResultRows {
public:
    template <typename List>
    requires(!std::is_same_v<std::remove_cvref_t<List>, ResultRows>)
        ResultRows(const List& list)  // NOLINT(google-explicit-constructor): every ordered list is a row source
        : size_(list.Size()), at_([&list](std::size_t index) -> const Row& { return list.At(index); }) {}

    // The rows of a vector in its order.
    ResultRows(const std::vector<Row>& rows)  // NOLINT(google-explicit-constructor): as above
        : size_(rows.size()), at_([&rows](std::size_t index) -> const Row& { return rows[index]; }) {}

    // The rows made one at a time from the items of a list (what a row
    // shows looked up only for the rows written); a row read stays valid
    // until the next is read.
    template <typename List, typename Make>
    static ResultRows Made(const List& list, Make make) {
        auto current = std::make_shared<std::optional<Row>>();
        return ResultRows(list.Size(), [&list, make = std::move(make), current](std::size_t index) -> const Row& {
            current->emplace(make(list.At(index)));
            return **current;
        });
    }

    std::size_t Size() const { return size_; }
    const Row& At(std::size_t index) const { return at_(index); }

private:
    ResultRows(std::size_t size, std::function<const Row&(std::size_t)> at) : size_(size), at_(std::move(at)) {}

    std::size_t size_;
    std::function<const Row&(std::size_t)> at_;
};

// The cells of one row of a column table, one per chosen column (or the
// table's lone cells of a row that cannot show its columns), in the row the
// caller opened: for a table whose rows hold cells of their own besides.
// Striped cells, or plain ones.
template <typename Row, typename Context>
void WriteResultCells(WebReportsHTML& writer, const ColumnTable<Row, Context>& table, const ReportColumnList& columns,
                      const Context& context, const Row& row, bool plain = false) {
    const HtmlAttributes attributes = table.Attributes(context, row);
    const auto start = [&writer, plain](const HtmlAttributes& cellAttributes) {
        if (plain)
            writer.StartCell(cellAttributes);
        else
            writer.StartStripedCell(cellAttributes);
    };
    if (const std::optional<std::vector<Html>> lone = table.LoneRowCells(context, row)) {
        for (const Html& cell : *lone) {
            start(attributes);
            writer.WriteText(cell);
            writer.EndCell();
        }
        return;
    }
    // A spanning cell has its span for its only attribute.
    const typename ColumnTable<Row, Context>::Span span = table.LeadingSpanOf(context, row);
    if (span.columns > 0) {
        start(HtmlAttributes::Number("colspan", static_cast<long long>(span.columns)));
        writer.WriteText(span.markup);
        writer.EndCell();
    }
    for (std::size_t i = span.columns; i < columns.Count(); ++i) {
        start(table.AttributesOfCell(context, row, attributes, columns.At(i)));
        writer.WriteText(table.Cell(context, row, columns.At(i)));
        writer.EndCell();
    }
}

// The same as one row, striped or plain.
template <typename Row, typename Context>
void WriteResultRow(WebReportsHTML& writer, const ColumnTable<Row, Context>& table, const ReportColumnList& columns,
                    const Context& context, const Row& row, bool plain = false) {
    if (plain)
        writer.StartRow("");
    else
        writer.StartStripedRow("");
    WriteResultCells(writer, table, columns, context, row, plain);
    writer.EndRow();
}

// The one writer of a result table: the count line and the sortable
// headings, a striped row of the column table's cells for every row on the
// page shown (every row outside the normal output), a progress step for
// every row, and the paging under the table. The rows are read in their
// source's order (sorted already, ColumnTable::Sort, or kept in order).
// WriteResultTable writes all of it; a page that puts something of its own
// between the parts (a form around the rows, buttons above the paging)
// writes them one by one; the column table, the columns and the rows must
// outlive the writer.
template <typename Row, typename Context>
class ResultTableWriter {
public:
    ResultTableWriter(WebReportsHTML& writer, const ResultTableOptions& options, const ColumnTable<Row, Context>& table,
                      const ReportColumnList& columns, const Context& context,
                      std::type_identity_t<ResultRows<Row>> rows)
        : writer_(writer),
          options_(options),
          table_(table),
          columns_(columns),
          context_(context),
          rows_(std::move(rows)),
          groups_(writer, options.user, static_cast<std::int32_t>(rows_->Size()), options.page, options.everyRow) {}

    // A table whose rows come in groups, each after heading and count rows
    // (Groups(), WriteGroupRows): total rows in all.
    ResultTableWriter(WebReportsHTML& writer, const ResultTableOptions& options, const ColumnTable<Row, Context>& table,
                      const ReportColumnList& columns, std::int32_t total)
        : writer_(writer),
          options_(options),
          table_(table),
          columns_(columns),
          groups_(writer, options.user, total, options.page, options.everyRow) {}

    // Rows the filter refuses are counted (the pager and the progress step
    // over them) and not written: a row with nothing to show, such as a run
    // without an archive.
    void ShowOnly(std::function<bool(const Row&)> shows) { shows_ = std::move(shows); }

    // Opens the table with the count line and the headings.
    void WriteHead() {
        if (options_.headingsFirst)
            PrintHeadingsFirstTableHeader(writer_, options_, columns_, groups_.Pager());
        else if (options_.plainHeadings)
            PrintPlainListTableHeader(writer_, columns_, groups_.Pager(), options_.singularItem, options_.pluralItem);
        else
            PrintListTableHeader(writer_, options_.user, columns_, groups_.Pager(), options_.parameters,
                                 options_.prefix, options_.singularItem, options_.pluralItem);
    }
    // Every row passed over, a progress step each; those on the page shown
    // written.
    void WriteRows(ReportProgress& progress) {
        progress.Start(static_cast<std::uint32_t>(rows_->Size()));
        for (std::size_t i = 0; i < rows_->Size(); ++i) {
            progress.Step();
            if (groups_.TakeRow()) {
                const Row& row = rows_->At(i);
                if (!shows_ || shows_(row))
                    WriteResultRow(writer_, table_, columns_, *context_, row, options_.plainRows);
            }
        }
    }
    // Only the rows on the page shown read and written, a progress step
    // each: for a source whose rows cost to read (a kept order's positions
    // into its rows) the rows off the page are never touched.
    void WritePageRows(ReportProgress& progress) {
        const auto total = static_cast<std::int32_t>(rows_->Size());
        const GroupItemRange shown = groups_.RowsOnPage(total);
        progress.Start(static_cast<std::uint32_t>(shown.end > shown.first ? shown.end - shown.first : 0));
        for (std::int32_t i = shown.first; i < shown.end; ++i) {
            progress.Step();
            WriteResultRow(writer_, table_, columns_, *context_, rows_->At(static_cast<std::size_t>(i)),
                           options_.plainRows);
        }
        groups_.PassRows(total);
    }
    // Whether a group of count rows (with the page's heading rows above
    // them) touches the page shown; a group that does not is counted and
    // passed over.
    bool TakeGroup(std::int32_t count) { return groups_.TakeGroup(count); }
    // The rows of one group on the page shown; the rows counted go on from
    // the groups before.
    void WriteGroupRows(std::type_identity_t<ResultRows<Row>> group, const Context& context) {
        for (std::size_t i = 0; i < group.Size(); ++i)
            if (groups_.TakeRow()) WriteResultRow(writer_, table_, columns_, context, group.At(i), options_.plainRows);
    }
    void WritePaging() { groups_.WritePaging(writer_, options_.parameters, options_.prefix); }
    // Which rows the page shows (a page that orders only those, before
    // WriteRows).
    const ResultPager& Pager() const { return groups_.Pager(); }
    // The grouped form: the pager counting on across groups, the groups'
    // count rows.
    ResultGroups& Groups() { return groups_; }
    const ReportColumnList& Columns() const { return columns_; }

private:
    WebReportsHTML& writer_;
    const ResultTableOptions options_;
    const ColumnTable<Row, Context>& table_;
    const ReportColumnList& columns_;
    // Copies: a page may hand the writer its options and cells' context as
    // temporaries.
    const std::optional<Context> context_;
    const std::optional<ResultRows<Row>> rows_;
    ResultGroups groups_;
    std::function<bool(const Row&)> shows_;
};

template <typename Row, typename Context>
void WriteResultTable(WebReportsHTML& writer, const ResultTableOptions& options, const ColumnTable<Row, Context>& table,
                      const ReportColumnList& columns, const Context& context,
                      std::type_identity_t<ResultRows<Row>> rows, ReportProgress& progress) {
    ResultTableWriter<Row, Context> parts(writer, options, table, columns, context, std::move(rows));
    parts.WriteHead();
    parts.WriteRows(progress);
    writer.EndTable();
    parts.WritePaging();
}
