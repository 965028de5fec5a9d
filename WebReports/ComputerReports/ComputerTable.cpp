#include "WebReports/ComputerReports/ComputerTable.h"

#include <algorithm>
#include <optional>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Data/ComputerLookups.h"
#include "WebReports/Data/StoreCursors.h"
#include "WebReports/Html/PagingControls.h"
#include "WebReports/Html/ResultPager.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/ReportCore/ProgressRegistry.h"
#include "WebReports/ReportCore/ResultTables.h"
#include "WebReports/ReportCore/RowWriters.h"
#include "WebReports/Request/URLParameters.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

template <typename T>
int CompareNumbers(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(ConstData(text.data(), prefix.size()), ConstData(prefix));
}

// The table around its rows: the heading with the count, then the rows
// `printRows` writes for the pager's page, then the paging controls.
void PrintComputerTableFrame(const ComputerTableRequest& request, std::size_t total,
                             const std::function<void(const ReportTableContext&, ResultPager&)>& printRows) {
    ReportColumnList columns;
    BuildComputerTableColumns(columns, request.extraTitle);
    WebReportsHTML& writer = request.writer;
    ResultPager pager(static_cast<std::int32_t>(total), request.user.GetResultsPerPage(), request.page,
                      !writer.IsNormal());
    URLParameters linkParameters = request.reportParameters;
    linkParameters.RemoveLoginParameters();
    const ReportTableContext table{writer, request.requestParameters, request.dataContext,
                                   linkParameters.ToQueryString(), columns};
    PrintListTableHeader(writer, request.user, columns, pager, request.requestParameters, request.prefix,
                         LocalizeText("computer"), LocalizeText("computers"));
    printRows(table, pager);
    writer.EndTable();
    WritePagingControls(writer, request.requestParameters, pager, request.prefix);
}

}  // namespace

void BuildComputerTableColumns(ReportColumnList& columns, std::string_view extraTitle) {
    columns.Add(ColumnKind::kComputerName, LocalizeText("Computer Name"), true);
    columns.Add(ColumnKind::kComputerID, LocalizeText("Computer ID"), true);
    columns.Add(ColumnKind::kDatabase, LocalizeText("Database"), true);
    columns.Add(ColumnKind::kLastReportTime, LocalizeText("Last Report Time"), true);
    if (!extraTitle.empty()) columns.Add(ColumnKind::kNextTimeOrDate, std::string(extraTitle), true);
}

int CompareRowsByColumn(const WebReportsComputerWithTime& a, const WebReportsComputerWithTime& b,
                        const RowSortContext& context, const ReportColumn& column) {
    switch (column.kind) {
        case ColumnKind::kComputerName: return CompareSortValues(a.name, b.name);
        case ColumnKind::kComputerID: return CompareNumbers(a.computer, b.computer);
        case ColumnKind::kDatabase:
            if (a.databaseID == b.databaseID) return 0;
            return CompareSortValues(context.dataContext.GetDatabaseName(a.databaseID),
                                     context.dataContext.GetDatabaseName(b.databaseID));
        case ColumnKind::kLastReportTime:
            return CompareNumbers(a.lastReportTime.GetMicroseconds(), b.lastReportTime.GetMicroseconds());
        case ColumnKind::kNextTimeOrDate: return CompareSortValues(a.extraText, b.extraText);
        default: return 0;
    }
}

void AddComputerRow(ComputerLookups& lookups, std::int32_t databaseID, ComputerID computer, std::string_view namePrefix,
                    ComputerRowList& rows) {
    WebReportsComputerWithTime row(lookups.GetName(databaseID, computer), computer, databaseID);
    if (!namePrefix.empty() && (row.name.empty() || !BeginsWithIgnoringCase(row.name, namePrefix))) return;
    if (const std::optional<Instant> reported = lookups.FindReportTime(databaseID, computer))
        row.lastReportTime = *reported;
    rows.Add(row);
}

void AddComputerRow(WebReportsDataContext& context, std::int32_t databaseID, ComputerID computer,
                    std::string_view namePrefix, ComputerRowList& rows) {
    ComputerLookups lookups(context);
    AddComputerRow(lookups, databaseID, computer, namePrefix, rows);
}

void PrintComputerTableRows(const ReportTableContext& table, ResultPager& pager, const ComputerRowList& rows,
                            ReportProgress& progress) {
    progress.Start(static_cast<std::uint32_t>(rows.Size()));
    for (std::size_t i = 0; i < rows.Size(); ++i) {
        progress.Step();
        if (pager.IsCurrentRowOnPage()) {
            table.writer.StartStripedRow("");
            PrintComputerRow(table, rows.At(i));
            table.writer.EndRow();
        }
        pager.NextRow();
    }
}

void PrintComputerTable(const ComputerTableRequest& request, const SortedComputerRows& rows) {
    PrintComputerTableFrame(request, rows.Size(), [&](const ReportTableContext& table, ResultPager& pager) {
        const std::size_t first = pager.IsShowAll() ? 0 : static_cast<std::size_t>(std::max(pager.GetFirstIndex(), 0));
        const std::size_t end = pager.IsShowAll()
                                    ? rows.Size()
                                    : std::min(rows.Size(), static_cast<std::size_t>(std::max(pager.GetEndIndex(), 0)));
        request.progress.Start(static_cast<std::uint32_t>(end > first ? end - first : 0));
        for (std::size_t i = first; i < end; ++i) {
            request.progress.Step();
            table.writer.StartStripedRow("");
            PrintComputerRow(table, rows.At(i));
            table.writer.EndRow();
        }
        pager.AdvanceRows(static_cast<std::int32_t>(rows.Size()));
    });
}

ComputerTableRows CollectComputerTableRows(const ComputerTableRequest& request, const std::string& table,
                                           const std::function<void(ComputerRowList&)>& collect) {
    ReportColumnList columns;
    BuildComputerTableColumns(columns, request.extraTitle);
    const RowSortContext sorting{request.dataContext, request.order, columns};
    std::string rowsKey = table + '\0' + request.extraTitle;
    // An extra time's text is written at the server's offset from UTC at
    // collection.
    if (!request.extraTitle.empty()) rowsKey += '\0' + std::to_string(GetLocalUTCOffset());
    ComputerTableRows rows;
    rows.kept = ComputerTableCache::Shared().Find(request.dataContext, rowsKey, sorting, collect);
    if (!rows.kept) collect(rows.collected);
    return rows;
}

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

void PrintComputerTable(const ComputerTableRequest& request, ComputerRowList& rows) {
    PrintComputerTableFrame(request, rows.Size(), [&](const ReportTableContext& table, ResultPager& pager) {
        // Only the page's rows are written, so only they need their places.
        const RowSortContext sorting{request.dataContext, request.order, table.columns};
        if (pager.IsShowAll())
            rows.Sort(sorting);
        else
            rows.SortRange(sorting, static_cast<std::size_t>(pager.GetFirstIndex()),
                           static_cast<std::size_t>(pager.GetEndIndex()));
        PrintComputerTableRows(table, pager, rows, request.progress);
    });
}
