#include "WebReports/ComputerReports/ComputerTable.h"

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreCursors.h"
#include "WebReports/Html/PagingControls.h"
#include "WebReports/Html/ResultPager.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/ReportCore/ProgressRegistry.h"
#include "WebReports/ReportCore/ResultTables.h"
#include "WebReports/Request/URLParameters.h"
#include "WebReports/Text/DebugLog.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

template <typename T>
int CompareNumbers(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(ConstData(text.data(), prefix.size()), ConstData(prefix));
}

}  // namespace

void BuildComputerTableColumns(ReportColumnList& columns) {
    columns.Add(ColumnKind::kComputerName, LocalizeText("Computer Name"), true);
    columns.Add(ColumnKind::kComputerID, LocalizeText("Computer ID"), true);
    columns.Add(ColumnKind::kDatabase, LocalizeText("Database"), true);
    columns.Add(ColumnKind::kLastReportTime, LocalizeText("Last Report Time"), true);
}

int CompareComputerRows(WebReportsDataContext& context, const WebReportsComputerRow& a, const WebReportsComputerRow& b,
                        std::int32_t kind) {
    switch (kind) {
        case ColumnKind::kComputerName: return CompareSortValues(a.name, b.name);
        case ColumnKind::kComputerID: return CompareNumbers(a.computerID, b.computerID);
        case ColumnKind::kDatabase:
            if (a.databaseID == b.databaseID) return 0;
            return CompareSortValues(context.GetDatabaseName(a.databaseID), context.GetDatabaseName(b.databaseID));
        case ColumnKind::kLastReportTime: return CompareNumbers(a.lastReportTime, b.lastReportTime);
        default: return 0;
    }
}

void AddComputerRow(WebReportsDataContext& context, std::int32_t databaseID, ComputerID computer,
                    std::string_view namePrefix, std::vector<WebReportsComputerRow>& rows) {
    WebReportsComputerRow row;
    row.name = context.GetComputerName(databaseID, computer);
    if (!namePrefix.empty() && !BeginsWithIgnoringCase(row.name, namePrefix)) return;
    row.computerID = computer;
    row.databaseID = databaseID;
    const WebReportsDataContext::ComputerReportTimeHandle reported =
        context.FindComputerReportTime(databaseID, computer);
    if (!reported.AtEnd()) row.lastReportTime = reported->second.GetSeconds();
    rows.push_back(std::move(row));
}

void CollectVisibleComputers(WebReportsDataContext& context, std::string_view namePrefix, ReportProgress& progress,
                             std::vector<WebReportsComputerRow>& rows) {
    LogDebugLine("Getting all computers...");
    progress.StartRange(10, 500, static_cast<std::uint32_t>(context.CountVisibleComputers()));
    // The walk's handle holds a read hold on the sessions; the look-ups of
    // each row take further read holds, which a holder gets at once.
    for (WebReportsDataContext::ComputerHandle computer = context.BeginComputers(); !computer.AtEnd(); ++computer) {
        progress.Step();
        AddComputerRow(context, computer.GetDatabaseID(), *computer, namePrefix, rows);
    }
}

void PrintComputerTable(const ComputerTableRequest& request, std::vector<WebReportsComputerRow>& rows) {
    ReportColumnList columns;
    BuildComputerTableColumns(columns);
    SortTableRows(rows, request.order, columns,
                  [&request](const WebReportsComputerRow& a, const WebReportsComputerRow& b, std::int32_t kind) {
                      return CompareComputerRows(request.dataContext, a, b, kind);
                  });
    WebReportsHTML& writer = request.writer;
    ResultPager pager(static_cast<std::int32_t>(rows.size()), request.user.GetResultsPerPage(), request.page,
                      !writer.IsNormal());
    URLParameters linkParameters = request.reportParameters;
    linkParameters.RemoveLoginParameters();
    const ReportTableContext table{writer, request.requestParameters, request.dataContext,
                                   linkParameters.ToQueryString(), columns};
    PrintListTableHeader(writer, request.user, columns, pager, request.requestParameters, "", LocalizeText("computer"),
                         LocalizeText("computers"));
    request.progress.Start(static_cast<std::uint32_t>(rows.size()));
    for (const WebReportsComputerRow& row : rows) {
        request.progress.Step();
        if (pager.IsCurrentRowOnPage()) {
            writer.StartStripedRow("");
            PrintComputerRow(table, row);
            writer.EndRow();
        }
        pager.NextRow();
    }
    writer.EndTable();
    WritePagingControls(writer, request.requestParameters, pager, "");
}
