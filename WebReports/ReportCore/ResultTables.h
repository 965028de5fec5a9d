#pragma once
// The result tables of the report pages: a striped table whose first row
// counts the results and tells which the page shows, whose second row holds
// the column headings (each a sort link), and whose further rows hold one
// result each, written by the row writer of the table's kind of object
// (RowWriters.h). A page builds its ReportColumnList, sorts its rows with its
// ColumnSortOrder, builds the ResultPager, writes the header, then for each
// row: progress step, and when the row is on the page a striped row with the
// row writer's cells; the pager's counter advances for every row.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "WebReports/ReportCore/ColumnSorting.h"

class ResultPager;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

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

// Orders a table's rows by the keys of its sort order, stably. A key names a
// column by its position among the table's sortable columns; compare(a, b,
// kind) gives -1, 0 or 1 for that column's kind in ascending order, and a
// descending key reverses it. A key that names no sortable column is
// skipped; rows that every key finds equal keep their order.
template <typename Row, typename CompareByKind>
void SortTableRows(std::vector<Row>& rows, const ColumnSortOrder& order, const ReportColumnList& columns,
                   CompareByKind compare) {
    std::vector<ColumnSortKey> keys;
    order.BuildKeyList(keys);
    std::vector<std::pair<std::int32_t, SortOrder>> kinds;
    for (const ColumnSortKey& key : keys) {
        ReportColumn column;
        if (columns.GetSortableColumn(key.column, column)) kinds.emplace_back(column.kind, key.direction);
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        for (const auto& [kind, direction] : kinds) {
            const int result = compare(a, b, kind);
            if (result != 0) return (direction == kSortAscending ? result : -result) < 0;
        }
        return false;
    });
}
