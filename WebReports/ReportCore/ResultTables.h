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
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "WebReports/Html/PagingControls.h"
#include "WebReports/Html/ResultPager.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/ReportCore/ColumnSorting.h"
#include "WebReports/ReportCore/ColumnTable.h"
#include "WebReports/ReportCore/ProgressRegistry.h"
#include "WebReports/Users/WebReportsUser.h"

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

// Opens the table and writes the count row and the sortable heading row.
void PrintListTableHeader(WebReportsHTML& writer, const WebReportsUser& user, const ReportColumnList& columns,
                          const ResultPager& pager, const URLParameters& parameters, std::string_view sortPrefix,
                          std::string_view singularItem, std::string_view pluralItem);
// The same with plain headings (bold and underlined, no sort links).
void PrintPlainListTableHeader(WebReportsHTML& writer, const ReportColumnList& columns, const ResultPager& pager,
                               std::string_view singularItem, std::string_view pluralItem);

// One heading cell per column: sort links for sortable columns (with the
// direction arrow on the primary column), plain headings for the others.
void WriteColumnHeadingRow(WebReportsHTML& writer, const URLParameters& parameters, const WebReportsUser& user,
                           const ReportColumnList& columns, std::string_view sortPrefix, int minimumWidth,
                           std::string_view attributes);
// The same as data cells over heading texts, every non-empty one sortable.
void WriteColumnHeadingCells(WebReportsHTML& writer, const URLParameters& parameters, const WebReportsUser& user,
                             const std::vector<std::string>& labels, std::string_view sortPrefix, int minimumWidth,
                             std::string_view attributes);
// The sort link of one heading (posted through the heading's invisible
// form): clicking makes the column primary, or reverses it when it is
// primary already; the primary column shows its direction's arrow.
void WriteSortableHeading(WebReportsHTML& writer, const URLParameters& parameters, const WebReportsUser& user,
                          std::string_view label, std::int32_t column, std::string_view sortPrefix);
// A row of the label in bold and the number.
void WriteLabelNumberRow(WebReportsHTML& writer, std::string_view label, std::int32_t number);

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
};

// One striped row of a column table's cells, one per chosen column.
template <typename Row, typename Context>
void WriteResultRow(WebReportsHTML& writer, const ColumnTable<Row, Context>& table, const ReportColumnList& columns,
                    const Context& context, const Row& row) {
    const std::string attributes = table.Attributes(context, row);
    writer.StartStripedRow("");
    for (std::size_t i = 0; i < columns.Count(); ++i) {
        writer.StartStripedCell(attributes);
        writer.WriteText(table.Cell(context, row, columns.At(i)));
        writer.EndCell();
    }
    writer.EndRow();
}

// The one writer of a result table: the count line and the sortable
// headings, a striped row of the column table's cells for every row on the
// page shown (every row outside the normal output), a progress step for
// every row, and the paging under the table. The rows are read in their
// view's order (sorted already, ColumnTable::Sort). WriteResultTable writes
// all of it; a page that puts something of its own between the parts (a
// form around the rows, buttons above the paging) writes them one by one;
// the column table, the columns and the rows must outlive the writer.
template <typename Row, typename Context>
class ResultTableWriter {
public:
    ResultTableWriter(WebReportsHTML& writer, const ResultTableOptions& options, const ColumnTable<Row, Context>& table,
                      const ReportColumnList& columns, const Context& context, const WebReportsObjectList<Row>& rows)
        : writer_(writer),
          options_(options),
          table_(table),
          columns_(columns),
          context_(context),
          rows_(&rows),
          pager_(static_cast<std::int32_t>(rows.Size()), options.user.GetResultsPerPage(), options.page,
                 !writer.IsNormal()) {}

    // A table whose rows come in groups, each after a heading row of the
    // page's own (WriteGroupRows): total rows in all.
    ResultTableWriter(WebReportsHTML& writer, const ResultTableOptions& options, const ColumnTable<Row, Context>& table,
                      const ReportColumnList& columns, std::int32_t total)
        : writer_(writer),
          options_(options),
          table_(table),
          columns_(columns),
          pager_(total, options.user.GetResultsPerPage(), options.page, !writer.IsNormal()) {}

    // Opens the table with the count line and the headings.
    void WriteHead() {
        if (options_.plainHeadings)
            PrintPlainListTableHeader(writer_, columns_, pager_, options_.singularItem, options_.pluralItem);
        else
            PrintListTableHeader(writer_, options_.user, columns_, pager_, options_.parameters, options_.prefix,
                                 options_.singularItem, options_.pluralItem);
    }
    void WriteRows(ReportProgress& progress) {
        progress.Start(static_cast<std::uint32_t>(rows_->Size()));
        for (std::size_t i = 0; i < rows_->Size(); ++i) {
            progress.Step();
            if (pager_.IsCurrentRowOnPage()) WriteResultRow(writer_, table_, columns_, *context_, rows_->At(i));
            pager_.NextRow();
        }
    }
    // The rows of one group on the page shown; the rows counted go on from
    // the groups before.
    void WriteGroupRows(const WebReportsObjectList<Row>& group, const Context& context) {
        for (std::size_t i = 0; i < group.Size(); ++i) {
            if (pager_.IsCurrentRowOnPage()) WriteResultRow(writer_, table_, columns_, context, group.At(i));
            pager_.NextRow();
        }
    }
    void WritePaging() { WritePagingControls(writer_, options_.parameters, pager_, options_.prefix); }

private:
    WebReportsHTML& writer_;
    const ResultTableOptions options_;
    const ColumnTable<Row, Context>& table_;
    const ReportColumnList& columns_;
    // Copies: a page may hand the writer its options and cells' context as
    // temporaries.
    const std::optional<Context> context_;
    const WebReportsObjectList<Row>* rows_ = nullptr;
    ResultPager pager_;
};

template <typename Row, typename Context>
void WriteResultTable(WebReportsHTML& writer, const ResultTableOptions& options, const ColumnTable<Row, Context>& table,
                      const ReportColumnList& columns, const Context& context, const WebReportsObjectList<Row>& rows,
                      ReportProgress& progress) {
    ResultTableWriter<Row, Context> parts(writer, options, table, columns, context, rows);
    parts.WriteHead();
    parts.WriteRows(progress);
    writer.EndTable();
    parts.WritePaging();
}
