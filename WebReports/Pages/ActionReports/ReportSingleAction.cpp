#include "WebReports/Pages/ActionReports/ReportSingleAction.h"

#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/Clock.h"
#include "Store/Action/Action.h"
#include "Store/Action/ActionStore.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/ActionLookup/ActionIdentifiers.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActionReports/ActionRows.h"
#include "WebReports/Pages/ComputerTable/ComputerTable.h"
#include "WebReports/Pages/PatchelTables/PatchelInfoBox.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

constexpr std::int32_t kReportMenu = kActionFilter | kActionStore | kActionCSV | kActionPrintable | kActionEmail;

Html BoldLabel(const WebReportsHTML& writer, const char* label) {
    return writer.ApplyFontStyle(writer.Escaped(LocalizeText(label)), kStyleBold);
}

}  // namespace

void ReportSingleAction::PrintReport() {
    const WebReportsDataContext::AllActionHandle found =
        FindActionByIdentifier(dataContext, parameters.TakeValue("ActionID"));
    if (found.AtEnd()) {
        scripts.Include(JavaScriptIncludeList::kToggleDisplay);
        writer.WriteHTMLResponseHead();
        const std::int32_t historyIndex = parameters.TakeIntOrDefault("navHistoryIndex", -1);
        PrintPageStart("", LocalizeText("Action Status"), 0, historyIndex, kReportMenu, true);
        PrintFilterBox(true);
        writer.WriteEscapedTextLine(
            LocalizeText("The action could not be found, or the Patchel is being filtered out."));
        writer.EndReportPage();
        return;
    }
    const Action& action = *found->second;
    if (action.GetKind() == ActionKind::NotAnAction)
        PrintMultipleActionGroup(found.GetDatabaseID(), action);
    else
        PrintSingleAction(found.GetDatabaseID(), action);
}

void ReportSingleAction::PrintSingleAction(std::int32_t databaseID, const Action& action) {
    const std::string databaseName = dataContext.GetDatabaseName(databaseID);
    scripts.AddFunction(JavaScriptIncludeList::kOpenNewWindow);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    const std::int32_t computerPage = parameters.TakeIntOrDefault("ResultPage", 0);
    const std::int32_t commentPage = parameters.TakeIntOrDefault("CommentResultPage", 0);
    const ColumnSortOrder computerOrder(parameters, "");
    const ColumnSortOrder commentOrder(parameters, "Comment");

    WebReportsActionWithStatus row;
    row.action = &action;
    row.databaseID = databaseID;
    row.context = &dataContext;

    const std::string title = action.GetName().empty() ? LocalizeText("Single Action")
                                                       : LocalizeTextWithArgument("Action \"{x}\"", action.GetName());
    PrintHeader(title, "", 0, kReportMenu, true);

    // The action's computers, kept between requests while the sessions'
    // data stays the same.
    const ComputerTableRequest computerTable{
        writer,   requestParameters,      parameters, user, dataContext, computerPage, computerOrder,
        progress, LocalizeText("Result"), ""};
    ComputerTableRows computers = CollectComputerTableRows(
        computerTable, "ActionComputers/" + std::to_string(databaseID) + "/" + std::to_string(action.GetID()),
        [&](ComputerRowList& rows) { CollectComputers(row, rows); });
    const ActionSourceType sourceType = GetActionSourceType(row);
    progress.SetPosition(200);
    WebReportsObjectList<Comment> comments;
    CollectComments(row, comments);
    progress.SetPosition(300);

    if (computers.kept ? computers.kept->Size() == 0 : computers.collected.IsEmpty()) {
        writer.WriteEscapedText(LocalizeTextWithNumber(
            "There are no computers associated with Action {id}. The action may have been deleted, or all computers "
            "associated with the action have been deleted or filtered.",
            action.GetID()));
        writer.EndReportPage();
        return;
    }

    writer.StartTable("");
    writer.WriteLabelValueRow(BoldLabel(writer, "Action ID:"), Html::Number(action.GetID()));
    writer.WriteLabelValueRow(BoldLabel(writer, "Action Name:"), writer.Escaped(action.GetName()));
    writer.WriteLabelValueRow(BoldLabel(writer, "Source Type:"),
                              writer.Escaped(LocalizeText(GetActionSourceTypeName(row).c_str())));
    writer.WriteLabelValueRow(BoldLabel(writer, "Status:"),
                              writer.Escaped(LocalizeText(GetActionStateName(row).c_str())));
    ZonedTime start = GetActionStartTime(action);
    start.ConvertToOffset(GetLocalUTCOffset());
    writer.WriteLabelValueRow(BoldLabel(writer, "Start time:"), writer.Escaped(FormatDateTimeSeconds(start)));
    const std::string issuer = action.GetSMIMEFields().GetIssuer();
    writer.WriteLabelValueRow(
        BoldLabel(writer, "Operator:"),
        MakeOperatorLink(writer.GetOutputMode(), BuildURLQuery(parameters, dataContext), databaseName, issuer, issuer));
    writer.EndTable();
    progress.SetPosition(400);

    if (sourceType == ActionSourceType::Patchel || sourceType == ActionSourceType::Task) {
        const VNTPatchelID source = dataContext.TranslateIDForDatabase(databaseID, action);
        const WebReportsDataContext::PatchelHandle patchel = dataContext.FindPatchel(source);
        if (patchel.AtEnd()) {
            writer.WriteLineBreak();
            writer.WriteRaw(
                LocalizeHtml("This Patchel no longer exists in the site.  It may have existed at a prior "
                             "time, but has since been removed."));
            writer.WriteLineBreak();
        } else {
            PrintLinkedPatchelSummary(writer, dataContext, *patchel, BuildURLQuery(parameters, dataContext),
                                      sourceType == ActionSourceType::Task ? 1 : 0);
        }
    }
    progress.SetPosition(500);

    WriteToggleHeading3(writer, scripts, user, writer.Escaped(LocalizeText("Results")), "RDiv", "RImg");
    writer.StartDiv("id=\"RDiv\"");
    progress.SetRange(500, 800);
    PrintComputerTable(computerTable, computers);
    writer.EndDiv();
    progress.SetRange(800, 950);

    WriteToggleHeading3(writer, scripts, user, writer.Escaped(LocalizeText("Comments")), "CDiv", "CImg");
    writer.StartDiv("id=\"CDiv\"");
    const ReportColumnList commentColumns = CommentTableColumns();
    CommentColumns().Sort(comments, RowSortContext{dataContext, commentOrder, commentColumns});
    const ReportTableContext commentTable{writer, requestParameters, dataContext, parameters.ToQueryString(),
                                          commentColumns};
    WriteResultTable(
        writer, {user, requestParameters, commentPage, "Comment", LocalizeText("comment"), LocalizeText("comments")},
        CommentColumns(), commentColumns, CommentCells{commentTable, databaseName}, comments, progress);
    writer.EndDiv();
    writer.WriteLineBreak();
    writer.EndReportPage();
}

void ReportSingleAction::PrintMultipleActionGroup(std::int32_t databaseID, const Action& group) {
    // The members the group's database holds, in ID order; the snapshot
    // keeps the session (and so the action records) while the page runs.
    WebReportsObjectList<WebReportsActionWithStatus> members;
    SessionsSnapshot snapshot;
    if (dataContext.GetSessions(snapshot) && snapshot.sessions != nullptr) {
        const auto session = snapshot.sessions->find(databaseID);
        if (session != snapshot.sessions->end()) {
            const ActionStore& store = session->second->GetActionStore();
            for (const ActionID member : store.GetGroupMembers(group.GetID())) {
                if (!store.HasAction(member)) continue;
                const Action& action = store.GetAction(member);
                if (!IsReportableAction(action) || !action.GetSMIMEFields().HasIssuer()) continue;
                WebReportsActionWithStatus row;
                row.action = &action;
                row.databaseID = databaseID;
                row.context = &dataContext;
                if (dataContext.SummarizeActionResults(databaseID, member, action, row)) members.Add(row);
            }
        }
    }
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    const ColumnSortOrder order(parameters, "");
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    const std::string title = group.GetName().empty()
                                  ? LocalizeText("Multiple Action Group")
                                  : LocalizeTextWithArgument("Multiple Action Group \"{x}\"", group.GetName());
    PrintHeader(title, "", 0, kReportMenu, true);

    URLParameters tableParameters = requestParameters;
    if (!tableParameters.HasParameter("ActionColumn")) {
        tableParameters.AddValue("ActionColumn", LocalizeText("Fixed"));
        tableParameters.AddValue("ActionColumn", LocalizeText("Failed"));
    }
    progress.SetRange(100, 950);
    WriteActionList(ActionListRequest{writer, dataContext, tableParameters, user, parameters, order, "", false},
                    members, page, progress);
    writer.EndReportPage();
}

void ReportSingleAction::CollectComputers(const WebReportsActionWithStatus& row,
                                          WebReportsObjectList<WebReportsComputerWithTime>& rows) {
    // The walk goes on into later databases, whose actions of the same
    // number are other actions.
    for (auto result = dataContext.BeginActionResults(row.databaseID, row.action->GetID());
         !result.AtEnd() && result.GetDatabaseID() == row.databaseID; ++result) {
        const std::int32_t databaseID = result.GetDatabaseID();
        WebReportsComputerWithTime computer(dataContext.GetComputerName(databaseID, result->first), result->first,
                                            databaseID);
        computer.extraText = GetActionResultStatusText(*result->second, *row.action);
        const WebReportsDataContext::ComputerReportTimeHandle time =
            dataContext.FindComputerReportTime(databaseID, result->first);
        if (!time.AtEnd()) computer.lastReportTime = time->second;
        rows.Add(computer);
    }
}

void ReportSingleAction::CollectComments(const WebReportsActionWithStatus& row, WebReportsObjectList<Comment>& rows) {
    const WebReportsDataContext::ActionCommentHandle found =
        dataContext.FindActionComments(row.action->GetID(), row.databaseID);
    if (found.AtEnd()) return;
    for (const auto& [number, comment] : found->second)
        if (!comment.IsDeleted) rows.Add(comment);
}
