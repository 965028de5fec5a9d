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
