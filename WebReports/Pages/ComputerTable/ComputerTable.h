#pragma once
// The computer table that the computer pages share (and the Patchel, the
// analysis and the single-operator pages): one row per computer with its
// name and ID (both links to the computer's page), its database, its last
// report time and, when the page gives it a title, one extra column whose
// text the page fills; sortable by every column, paged by the user's
// "ResultsPerPage" setting under a result count.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Database/Objects/StoreIdentities.h"
#include "WebReports/Data/StoreWalks/PageRows.h"
#include "WebReports/Pages/ComputerTable/ComputerTableCache.h"
#include "WebReports/Web/ReportCore/ColumnTable.h"
#include "WebReports/Web/ReportCore/ObjectList.h"
#include "WebReports/Web/ReportCore/ResultTables.h"

class ComputerLookups;
class ReportProgress;
class ResultPager;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

// The table's columns: Computer Name (kind 4) and Computer ID (5), each a
// link to the computer's page, Database (2), Last Report Time (6, "<not
// reported>" when it never reported) and the page's extra text (36, under
// the page's heading); all sortable.
using ComputerTable = ColumnTable<WebReportsComputerWithTime, ReportTableContext>;

// Ascending by a column kind: names, database names and extra texts as sort
// texts, IDs as unsigned numbers and report times as signed 64-bit numbers
// (a computer that never reported first); any other kind equal.
int CompareRowsByColumn(const WebReportsComputerWithTime& a, const WebReportsComputerWithTime& b,
                        const RowSortContext& context, const ReportColumn& column);

// Adds one computer of a database with its name from the data context and
// its last report time (zero when the store has none). A non-empty name
// prefix keeps only a computer whose name begins with it, ASCII case
// ignored; a computer without a name never does.
void AddComputerRow(WebReportsDataContext& context, std::int32_t databaseID, ComputerID computer,
                    std::string_view namePrefix, ComputerRowList& rows);
// The same, with the look-ups of the page's rows resolved once per database:
// for the loops that add many rows.
void AddComputerRow(ComputerLookups& lookups, std::int32_t databaseID, ComputerID computer, std::string_view namePrefix,
                    ComputerRowList& rows);

// What the table is written from.
struct ComputerTableRequest {
    WebReportsHTML& writer;
    const URLParameters& requestParameters;  // as the request sent them: heading and paging links
    const URLParameters& reportParameters;   // the report's own copy: the rows' links carry them
    const WebReportsUser& user;
    WebReportsDataContext& dataContext;
    std::int32_t page = 0;  // the table's "ResultPage" (the pager makes anything below 1 the first page)
    const ColumnSortOrder& order;
    ReportProgress& progress;
    std::string extraTitle;   // the extra column's title; "" for none
    std::string prefix = "";  // of the table's paging and sort parameters
};

// Sorts the rows (those of the page only, when it shows one) and writes the
// table: its head with the result count and the sortable headings, the rows
// of the page (every row outside the normal output mode) and the paging
// controls.
void PrintComputerTable(const ComputerTableRequest& request, ComputerRowList& rows);

// The same for rows sorted already (ComputerTableCache.h).
void PrintComputerTable(const ComputerTableRequest& request, const SortedComputerRows& rows);

// A table's rows: kept ones (ComputerTableCache::Shared) when the cache has
// them for the same state and order, else those collected now.
struct ComputerTableRows {
    std::optional<SortedComputerRows> kept;
    ComputerRowList collected;
};
// The rows `collect` adds (every row, in the walk's order), or those kept
// of them. `table` names the rows: the page and every parameter that
// chooses them.
ComputerTableRows CollectComputerTableRows(const ComputerTableRequest& request, const std::string& table,
                                           const std::function<void(ComputerRowList&)>& collect);
void PrintComputerTable(const ComputerTableRequest& request, ComputerTableRows& rows);
// Both at once.
void PrintKeptComputerTable(const ComputerTableRequest& request, const std::string& table,
                            const std::function<void(ComputerRowList&)>& collect);
