#pragma once
// The computer table that the computer pages share: one row per computer
// with its name and ID (both links to the computer's page), its database and
// its last report time; sortable by every column, paged by the user's
// "ResultsPerPage" setting, under a result count.

#include <string>
#include <string_view>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "WebReports/ReportCore/RowWriters.h"

class ReportProgress;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

// The four columns: Computer Name, Computer ID, Database, Last Report Time.
void BuildComputerTableColumns(ReportColumnList& columns);

// -1, 0 or 1 for two rows in a column kind of the table, ascending: names
// and database names as sort texts, IDs and report times as numbers (a
// computer that never reported first); any other kind compares equal.
int CompareComputerRows(WebReportsDataContext& context, const WebReportsComputerRow& a, const WebReportsComputerRow& b,
                        std::int32_t kind);

// Adds one computer of a database: its name from the data context and its
// last report time (0 when the store has none). A name prefix, when not
// empty, keeps only computers whose name begins with it (ASCII case ignored).
void AddComputerRow(WebReportsDataContext& context, std::int32_t databaseID, ComputerID computer,
                    std::string_view namePrefix, std::vector<WebReportsComputerRow>& rows);

// Every computer the user may see, in database and ID order.
void CollectVisibleComputers(WebReportsDataContext& context, std::string_view namePrefix, ReportProgress& progress,
                             std::vector<WebReportsComputerRow>& rows);

// What the table is written from.
struct ComputerTableRequest {
    WebReportsHTML& writer;
    const URLParameters& requestParameters;  // as the request sent them: heading and paging links
    const URLParameters& reportParameters;   // the report's own copy: the rows' links carry them
    const WebReportsUser& user;
    WebReportsDataContext& dataContext;
    std::int32_t page = 1;  // "ResultPage", 1 for the first page
    const ColumnSortOrder& order;
    ReportProgress& progress;
};

// Sorts the rows and writes the table with its header, the rows of the page
// and the paging controls. Outside the normal output mode every row is
// written.
void PrintComputerTable(const ComputerTableRequest& request, std::vector<WebReportsComputerRow>& rows);
