/*
 * Turns computers into rows and writes them as one sortable, paged table. Pages add rows through
 * AddComputerRow, usually from a collect callback handed to CollectComputerTableRows, which asks
 * the shared cache first and collects here only when the cache gives nothing. Kept rows arrive
 * already ordered, while rows collected here are sorted during printing. Both roads end in
 * PrintComputerTableFrame, so head, rows and paging come out alike. The column table built once in
 * ComputerColumns supplies both the cell texts and the comparisons, so the cache and the printing
 * sort by the same rules.
 */
#include "WebReports/Pages/ComputerTable/ComputerTableInternal.h"

#include <algorithm>
#include <optional>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/ComputerLookups.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

// Compares instead of subtracting, because a difference of unsigned IDs would wrap: 3 and 5 give
// -1 here, while 3 - 5 would be a huge positive number.
template <typename T>
int CompareNumbers(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The length test must come first, since the comparison reads prefix.size() characters of the
// text: "ab" against "abc" stops there. An empty prefix matches every text.
bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(ConstData(text.data(), prefix.size()), ConstData(prefix));
}

}  // namespace

const ComputerTable& ComputerColumns() {
    using Row = WebReportsComputerWithTime;
    using Cells = ReportTableContext;
    // Built at the first call and shared by every later request, so the lambdas capture nothing;
    // whatever belongs to one request has to reach them through their arguments.
    static const ComputerTable columns(
        {
            {ColumnKind::kComputerName, "Computer Name", true,
             [](const Cells& c, const Row& row) {
                 return MakeComputerLink(c.writer.GetOutputMode(), c.dataContext.GetDatabaseName(row.databaseID),
                                         row.computer, c.linkParameters, row.name);
             },
             [](const Row& a, const Row& b, const RowSortContext&) { return CompareSortValues(a.name, b.name); }},
            {ColumnKind::kComputerID, "Computer ID", true,
             [](const Cells& c, const Row& row) {
                 return MakeComputerLink(c.writer.GetOutputMode(), c.dataContext.GetDatabaseName(row.databaseID),
                                         row.computer, c.linkParameters, std::to_string(row.computer));
             },
             [](const Row& a, const Row& b, const RowSortContext&) { return CompareNumbers(a.computer, b.computer); }},
            {ColumnKind::kDatabase, "Database", true,
             [](const Cells& c, const Row& row) {
                 return c.writer.Escaped(c.dataContext.GetDatabaseName(row.databaseID));
             },
             [](const Row& a, const Row& b, const RowSortContext& context) {
                 // Rows of one database are equal without looking up its name twice, which matters
                 // as a sort makes this comparison many times.
                 if (a.databaseID == b.databaseID) return 0;
                 return CompareSortValues(context.dataContext.GetDatabaseName(a.databaseID),
                                          context.dataContext.GetDatabaseName(b.databaseID));
             }},
            {ColumnKind::kLastReportTime, "Last Report Time", true,
             [](const Cells& c, const Row& row) {
                 // Zero is the time of a row for which AddComputerRow found no report. The text
                 // shows whole seconds, but the comparison below uses microseconds, so two rows
                 // with the same text can still have a definite order.
                 return c.writer.Escaped(row.lastReportTime.GetSeconds() == 0
                                             ? LocalizeText("<not reported>")
                                             : FormatLocalDateTimeSeconds(row.lastReportTime.GetSeconds()));
             },
             [](const Row& a, const Row& b, const RowSortContext&) {
                 return CompareNumbers(a.lastReportTime.GetMicroseconds(), b.lastReportTime.GetMicroseconds());
             }},
            // Its heading is the page's.
            {ColumnKind::kNextTimeOrDate, "", true,
             [](const Cells& c, const Row& row) { return c.writer.Escaped(row.extraText); },
             [](const Row& a, const Row& b, const RowSortContext&) {
                 return CompareSortValues(a.extraText, b.extraText);
             }},
        },
        ComputerTable::UnknownKind::kEqual);
    return columns;
}

namespace {

// The table of the rows `writeRows` writes: the heading with the count, the
// rows, then the paging controls.
void PrintComputerTableFrame(
    const ComputerTableRequest& request, ResultRows<WebReportsComputerWithTime> rows,
    const std::function<void(ResultTableWriter<WebReportsComputerWithTime, ReportTableContext>&)>& writeRows) {
    ReportColumnList columns;
    BuildComputerTableColumns(columns, request.extraTitle);
    WebReportsHTML& writer = request.writer;
    // A copy, so that dropping the login parameters from the rows' links leaves the caller's
    // parameters as they were. The query string is then made once for all rows.
    URLParameters linkParameters = request.reportParameters;
    linkParameters.RemoveLoginParameters();
    const ReportTableContext cells{writer, request.requestParameters, request.dataContext,
                                   linkParameters.ToQueryString(), columns};
    ResultTableWriter<WebReportsComputerWithTime, ReportTableContext> table(
        writer,
        {request.user, request.requestParameters, request.page, request.prefix, LocalizeText("computer"),
         LocalizeText("computers")},
        ComputerColumns(), columns, cells, std::move(rows));
    table.WriteHead();
    writeRows(table);
    writer.EndTable();
    table.WritePaging();
}

}  // namespace

// Also used when rows are collected, so that the cache sorts by the same columns the printed table
// has. An empty title gives four columns, any other title a fifth one under that heading.
void BuildComputerTableColumns(ReportColumnList& columns, std::string_view extraTitle) {
    const ComputerTable& table = ComputerColumns();
    for (const std::int32_t kind :
         {ColumnKind::kComputerName, ColumnKind::kComputerID, ColumnKind::kDatabase, ColumnKind::kLastReportTime})
        table.Add(columns, kind);
    if (!extraTitle.empty()) table.Add(columns, ColumnKind::kNextTimeOrDate, std::string(extraTitle));
}

int CompareRowsByColumn(const WebReportsComputerWithTime& a, const WebReportsComputerWithTime& b,
                        const RowSortContext& context, const ReportColumn& column) {
    return ComputerColumns().CompareRows(a, b, context, column);
}

void AddComputerRow(ComputerLookups& lookups, std::int32_t databaseID, ComputerID computer, std::string_view namePrefix,
                    ComputerRowList& rows) {
    WebReportsComputerWithTime row(lookups.GetName(databaseID, computer), computer, databaseID);
    // Tested before the report time is looked up, so a rejected computer costs only its name. The
    // prefix "srv" keeps "SRV-01" and drops "web-srv" and a computer without a name.
    if (!namePrefix.empty() && (row.name.empty() || !BeginsWithIgnoringCase(row.name, namePrefix))) return;
    if (const std::optional<Instant> reported = lookups.FindReportTime(databaseID, computer))
        row.lastReportTime = *reported;
    rows.Add(row);
}

void AddComputerRow(WebReportsDataContext& context, std::int32_t databaseID, ComputerID computer,
                    std::string_view namePrefix, ComputerRowList& rows) {
    // These look-ups last for this one call, so nothing they resolve is reused by the next; a loop
    // should hold its own ComputerLookups and call the other overload.
    ComputerLookups lookups(context);
    AddComputerRow(lookups, databaseID, computer, namePrefix, rows);
}

void PrintComputerTable(const ComputerTableRequest& request, const SortedComputerRows& rows) {
    // A kept order is read at the page's rows only.
    PrintComputerTableFrame(request, rows, [&](auto& table) { table.WritePageRows(request.progress); });
}

ComputerTableRows CollectComputerTableRows(const ComputerTableRequest& request, const std::string& table,
                                           const std::function<void(ComputerRowList&)>& collect) {
    ReportColumnList columns;
    BuildComputerTableColumns(columns, request.extraTitle);
    const RowSortContext sorting{request.dataContext, request.order, columns};
    // The zero character keeps the two parts apart: without it "ab" with "c" and "a" with "bc"
    // would share a key, and one table could be served the other's rows.
    std::string rowsKey = table + '\0' + request.extraTitle;
    // An extra time's text is written at the server's offset from UTC at
    // collection.
    if (!request.extraTitle.empty()) rowsKey += '\0' + std::to_string(GetLocalUTCOffset());
    ComputerTableRows rows;
    // The callback runs at most once: Find returns nothing only before it would call it. It may
    // not run at all when the rows are kept, so a page can't rely on its side effects.
    rows.kept = ComputerTableCache::Shared().Find(request.dataContext, rowsKey, sorting, collect);
    if (!rows.kept) collect(rows.collected);
    return rows;
}

// The choice rests on whether kept is set, not on the row count, since a kept table may be empty
// too. Collected rows are reordered in place, hence the non-const reference.
void PrintComputerTable(const ComputerTableRequest& request, ComputerTableRows& rows) {
    if (rows.kept)
        PrintComputerTable(request, *rows.kept);
    else
        PrintComputerTable(request, rows.collected);
}

void PrintKeptComputerTable(const ComputerTableRequest& request, const std::string& table,
                            const std::function<void(ComputerRowList&)>& collect) {
    ComputerTableRows rows = CollectComputerTableRows(request, table, collect);
    PrintComputerTable(request, rows);
}

// Sorting waits until the frame has made the table, because the columns and the page's range come
// from it. It must precede WriteRows, or rows would appear as collected. Afterwards, unless all
// are shown, only the page's range of the caller's list is sure to be in its sorted place.
void PrintComputerTable(const ComputerTableRequest& request, ComputerRowList& rows) {
    PrintComputerTableFrame(request, rows, [&](auto& table) {
        // Only the page's rows are written, so only they need their places.
        const RowSortContext sorting{request.dataContext, request.order, table.Columns()};
        const ResultPager& pager = table.Pager();
        if (pager.IsShowAll())
            rows.Sort(sorting);
        else
            rows.SortRange(sorting, static_cast<std::size_t>(pager.GetFirstIndex()),
                           static_cast<std::size_t>(pager.GetEndIndex()));
        table.WriteRows(request.progress);
    });
}
