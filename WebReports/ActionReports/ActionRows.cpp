#include "WebReports/ActionReports/ActionRows.h"

#include <map>

#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Action/Action.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreCursors.h"
#include "WebReports/Html/PagingControls.h"
#include "WebReports/Html/ReportLinks.h"
#include "WebReports/Html/ResultPager.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/ReportCore/ProgressRegistry.h"
#include "WebReports/ReportCore/ResultTables.h"
#include "WebReports/ReportCore/RowWriters.h"
#include "WebReports/Request/URLParameters.h"
#include "WebReports/Text/DateTimeTexts.h"

namespace {

template <typename T>
int CompareNumbers(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The source Patchel of the row's action as its database names it, and
// whether the user can see that Patchel (the record found).
struct SourceLookup {
    VNTPatchelID id{-1, -1};
    bool found = false;
    PatchelKind kind = PatchelKind::Patchel;
};

SourceLookup LookUpSource(const WebReportsActionWithStatus& row) {
    SourceLookup lookup;
    if (row.action == nullptr || !row.action->HasSourcePatchelID() || row.context == nullptr) return lookup;
    lookup.id = row.context->TranslateIDForDatabase(row.databaseID, *row.action);
    if (lookup.id.Site == -1) return lookup;
    const WebReportsDataContext::PatchelHandle patchel = row.context->FindPatchel(lookup.id);
    if (patchel.AtEnd()) return lookup;
    lookup.found = true;
    lookup.kind = patchel->GetKind();
    return lookup;
}

// The Sitename column: the display name of the source's site ("<Unknown
// Source>" for a site no database knows); for an action of the action site
// "ActionSite", with its database when the user sees several (when sorting,
// always with its database).
std::string SiteNameText(const WebReportsActionWithStatus& row, bool forSorting) {
    WebReportsDataContext& context = *row.context;
    if (row.action->HasSourcePatchelID()) {
        const VNTPatchelID source = context.TranslateIDForDatabase(row.databaseID, *row.action);
        const std::string site = source.Site == -1 ? std::string() : context.GetPatchelSiteDisplayName(source);
        return site.empty() ? LocalizeText("<Unknown Source>") : site;
    }
    if (!forSorting && context.CountVisibleDatabases() < 2) return "ActionSite";
    return "ActionSite (" + context.GetDatabaseName(row.databaseID) + ")";
}

// The Name cell: a link to the source's page when the source is a Patchel,
// task or baseline the user can see, else the name as text.
std::string ActionNameCell(const ActionTablePrinter& printer, const WebReportsActionWithStatus& row) {
    WebReportsHTML& writer = printer.writer;
    const std::string& name = row.action->GetName();
    const ActionSourceType type = GetActionSourceType(row);
    if (type == ActionSourceType::Patchel || type == ActionSourceType::Task || type == ActionSourceType::Baseline) {
        const SourceLookup source = LookUpSource(row);
        if (source.found) {
            const std::string site = printer.dataContext.GetPatchelSiteDisplayName(source.id);
            const auto number = static_cast<std::uint32_t>(source.id.ID);
            const HTMLOutputMode mode = writer.GetOutputMode();
            if (type == ActionSourceType::Task) return MakeTaskLink(mode, printer.queryText, site, number, name);
            if (type == ActionSourceType::Baseline)
                return MakeBaselineLink(mode, printer.queryText, site, number, name);
            return MakePatchelLink(mode, printer.queryText, site, number, name);
        }
    }
    return writer.EscapeText(name);
}

void WriteActionRowCells(const ActionTablePrinter& printer, const WebReportsActionWithStatus& row) {
    const Action& action = *row.action;
    ActionRow cells;
    cells.databaseID = row.databaseID;
    cells.actionID = action.GetID();
    cells.nameLink = ActionNameCell(printer, row);
    cells.statusText = GetActionStateName(row);
    cells.sourceTypeText = GetActionSourceTypeName(row);
    cells.fromContentSite = action.HasSourcePatchelID();
    if (cells.fromContentSite) {
        const std::string site = SiteNameText(row, false);
        cells.sourceSiteDisplayName = site == LocalizeText("<Unknown Source>") ? std::string() : site;
    }
    cells.reportedCount = static_cast<std::uint32_t>(row.total);
    for (const auto& [status, count] : row.statusCounts) cells.statusCounts[status] = static_cast<std::uint32_t>(count);
    if (action.GetSMIMEFields().HasIssuer()) cells.issuer = action.GetSMIMEFields().GetIssuer();
    cells.startTime = ZonedTimeToSeconds(GetActionStartTime(action));
    cells.sourceName = GetActionFirstStatus(row);
    PrintActionRow(ReportTableContext{printer.writer, printer.requestParameters, printer.dataContext, printer.queryText,
                                      printer.columns},
                   cells);
}

}  // namespace

ActionSourceType GetActionSourceType(const WebReportsActionWithStatus& row) {
    if (row.sourceTypeKnown) return static_cast<ActionSourceType>(row.sourceType);
    ActionSourceType type = ActionSourceType::Unknown;
    if (row.action != nullptr && !row.action->HasSourcePatchelID()) {
        type = ActionSourceType::Custom;
    } else {
        const SourceLookup source = LookUpSource(row);
        if (source.found) {
            if (source.kind == PatchelKind::Patchel) type = ActionSourceType::Patchel;
            if (source.kind == PatchelKind::Task) type = ActionSourceType::Task;
            if (source.kind == PatchelKind::Baseline) type = ActionSourceType::Baseline;
        }
    }
    row.sourceType = static_cast<std::int32_t>(type);
    row.sourceTypeKnown = true;
    return type;
}

std::string GetActionSourceTypeName(const WebReportsActionWithStatus& row) {
    switch (GetActionSourceType(row)) {
        case ActionSourceType::Patchel: return LocalizeText("Patchel");
        case ActionSourceType::Task: return LocalizeText("Task");
        case ActionSourceType::Custom: return LocalizeText("Custom");
        case ActionSourceType::Baseline: return LocalizeText("Baseline");
        default: return LocalizeText("Unknown");
    }
}

std::string GetActionStateName(const WebReportsActionWithStatus& row) {
    if (!row.stateKnown) {
        row.state =
            row.action == nullptr ? -1 : row.action->GetState(ZonedTime::FromInstant(CurrentReportsInstant(), 0));
        row.stateKnown = true;
    }
    switch (row.state) {
        case ActionState::Open: return LocalizeText("Open");
        case ActionState::Stopped: return LocalizeText("Stopped");
        case ActionState::Expired: return LocalizeText("Expired");
        default: return LocalizeText("Unknown");
    }
}

std::string GetActionFirstStatus(const WebReportsActionWithStatus& row) {
    return row.statusCounts.empty() ? std::string() : row.statusCounts.begin()->first;
}

std::int32_t GetActionStatusCount(const WebReportsActionWithStatus& row, const std::string& status) {
    const auto found = row.statusCounts.find(status);
    return found == row.statusCounts.end() ? 0 : found->second;
}

ZonedTime GetActionStartTime(const Action& action) {
    const ActionSettings* settings = action.GetSettings();
    return settings == nullptr ? ZonedTime() : settings->GetBaseTime();
}

int CompareRowsByColumn(const WebReportsActionWithStatus& a, const WebReportsActionWithStatus& b,
                        const RowSortContext& context, const ReportColumn& column) {
    switch (column.kind) {
        case ColumnKind::kActionID: return CompareNumbers(a.action->GetID(), b.action->GetID());
        case ColumnKind::kName: return CompareSortValues(a.action->GetName(), b.action->GetName());
        case ColumnKind::kDatabase:
            return CompareSortValues(context.dataContext.GetDatabaseName(a.databaseID),
                                     context.dataContext.GetDatabaseName(b.databaseID));
        case ColumnKind::kActionStatus: return CompareSortValues(GetActionStateName(a), GetActionStateName(b));
        case ColumnKind::kType: return CompareSortValues(GetActionSourceTypeName(a), GetActionSourceTypeName(b));
        case ColumnKind::kSiteName: return CompareSortValues(SiteNameText(a, true), SiteNameText(b, true));
        case ColumnKind::kReported: return CompareNumbers(a.total, b.total);
        case ColumnKind::kStatusCount:
            return CompareNumbers(GetActionStatusCount(a, column.heading), GetActionStatusCount(b, column.heading));
        case ColumnKind::kOperator: {
            const bool hasA = a.action->GetSMIMEFields().HasIssuer();
            const bool hasB = b.action->GetSMIMEFields().HasIssuer();
            if (!hasA || !hasB) return hasA == hasB ? 0 : (hasA ? 1 : -1);
            return CompareSortValues(a.action->GetSMIMEFields().GetIssuer(), b.action->GetSMIMEFields().GetIssuer());
        }
        case ColumnKind::kStartTime:
            return CompareNumbers(Instant::FromZonedTime(GetActionStartTime(*a.action)),
                                  Instant::FromZonedTime(GetActionStartTime(*b.action)));
        case ColumnKind::kSourceName: return CompareSortValues(GetActionFirstStatus(a), GetActionFirstStatus(b));
        default: throw UnknownColumnException();
    }
}

void WriteActionRows(const ActionTablePrinter& printer, ResultPager& pager,
                     WebReportsObjectList<WebReportsActionWithStatus>& rows, ReportProgress& progress) {
    progress.Start(static_cast<std::uint32_t>(rows.Size()));
    for (std::size_t index = 0; index < rows.Size(); ++index) {
        progress.Step();
        if (pager.IsCurrentRowOnPage()) {
            printer.writer.StartStripedRow("");
            WriteActionRowCells(printer, rows.At(index));
            printer.writer.EndRow();
        }
        pager.NextRow();
    }
}

void WriteActionList(const ActionListRequest& request, WebReportsObjectList<WebReportsActionWithStatus>& rows,
                     ResultPager& pager, ReportProgress& progress) {
    ReportColumnList columns;
    columns.Add(ColumnKind::kActionID, LocalizeText("Action ID"), true);
    columns.Add(ColumnKind::kName, LocalizeText("Name"), true);
    columns.Add(ColumnKind::kDatabase, LocalizeText("Database"), true);
    columns.Add(ColumnKind::kActionStatus, LocalizeText("Status"), true);
    if (request.sourceColumns) {
        columns.Add(ColumnKind::kType, LocalizeText("Source Type"), true);
        columns.Add(ColumnKind::kSiteName, LocalizeText("Sitename"), true);
    }
    columns.Add(ColumnKind::kReported, LocalizeText("Reported"), true);
    if (request.requestParameters.HasParameter("ActionColumn"))
        for (const std::string& status : request.requestParameters.GetParameter("ActionColumn").GetValues())
            columns.Add(ColumnKind::kStatusCount, status, true);
    columns.Add(ColumnKind::kOperator, LocalizeText("Operator"), true);
    columns.Add(ColumnKind::kStartTime, LocalizeText("Start Time"), true);

    rows.Sort(RowSortContext{request.dataContext, request.order, columns});
    const ActionTablePrinter printer{request.writer,
                                     request.requestParameters,
                                     request.dataContext,
                                     request.reportParameters.ToQueryString(),
                                     columns,
                                     request.user};
    PrintListTableHeader(request.writer, request.user, columns, pager, request.requestParameters, request.prefix,
                         LocalizeText("action"), LocalizeText("actions"));
    WriteActionRows(printer, pager, rows, progress);
    request.writer.EndTable();
    WritePagingControls(request.writer, request.requestParameters, pager, request.prefix);
}

void WriteCommentRows(const CommentTablePrinter& printer, ResultPager& pager, WebReportsObjectList<Comment>& rows,
                      ReportProgress& progress) {
    const ReportTableContext table{printer.writer, printer.requestParameters, printer.dataContext, printer.queryText,
                                   printer.columns};
    progress.Start(static_cast<std::uint32_t>(rows.Size()));
    for (std::size_t index = 0; index < rows.Size(); ++index) {
        progress.Step();
        if (pager.IsCurrentRowOnPage()) {
            const Comment& comment = rows.At(index);
            printer.writer.StartStripedRow("");
            PrintCommentRow(table, printer.databaseName,
                            CommentRow{comment.Text, comment.UserName, comment.Time.GetSeconds()});
            printer.writer.EndRow();
        }
        pager.NextRow();
    }
}

void WriteCommentTable(const CommentTablePrinter& printer, ResultPager& pager, WebReportsObjectList<Comment>& rows,
                       ReportProgress& progress) {
    PrintListTableHeader(printer.writer, printer.user, printer.columns, pager, printer.requestParameters, "Comment",
                         LocalizeText("comment"), LocalizeText("comments"));
    WriteCommentRows(printer, pager, rows, progress);
    printer.writer.EndTable();
}

void WriteOperatorChoice(WebReportsHTML& writer, const std::set<std::string>& chosen,
                         const std::vector<std::string>& operators) {
    writer.StartSelect("ActionUser", 10, true, {}, {});
    const std::string all = "ALL" + std::string(50, ' ');
    writer.WriteOption(LocalizeText(all.c_str()), "", chosen.empty() || chosen.count("") != 0);
    for (const std::string& name : operators) {
        if (name.empty()) continue;
        writer.WriteOption(name, name, chosen.count(name) != 0);
    }
    writer.EndSelect();
}

void WriteStatusColumnChoice(WebReportsHTML& writer, const std::set<std::string>& chosen,
                             const std::set<std::string>& statuses) {
    for (const std::string& status : statuses) {
        writer.WriteCheckbox(status, "ActionColumn", status, {}, chosen.count(status) != 0);
        writer.WriteLineBreak();
    }
}

bool IsReportableAction(const Action& action) {
    const std::int32_t kind = action.GetKind();
    return kind != ActionKind::GroupStart && kind != ActionKind::GroupEnd && kind != ActionKind::ComputerGroup &&
           kind != ActionKind::ManagementRights;
}
