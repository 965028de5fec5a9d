#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActionReports/ActionRows.h"
#include "WebReports/Pages/ComputerTable/ComputerTable.h"
#include "WebReports/Pages/PatchelReports/PatchelChoices.h"
#include "WebReports/Pages/PatchelReports/PatchelReports.h"
#include "WebReports/Pages/PatchelReports/SinglePatchelSections.h"
#include "WebReports/Pages/PatchelTables/PatchelInfoBox.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"
#include "WebReports/Pages/PatchelTables/PatchelTables.h"
#include "WebReports/Web/Frame/FilterSummary.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"

namespace {

constexpr std::int32_t kSinglePatchelMenu = kActionFilter | kActionStore | kActionCSV | kActionPrintable | kActionEmail;

}  // namespace

void ReportSinglePatchel::PrintReport() {
    const bool task = requestParameters.GetValueOrEmpty("page") == "SingleTaskReport";
    parameters.Remove("ActionColumn");
    PatchelSectionOrders orders = TakePatchelSectionOrders(parameters);
    const VNTPatchelID id = ParsePatchelChoice(dataContext, parameters.TakeValue(task ? "TaskID" : "PatchelID"));
    scripts.AddFunction(JavaScriptIncludeList::kOpenNewWindow);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    const WebReportsDataContext::PatchelHandle patchel = dataContext.FindPatchel(id);
    std::string title = LocalizeText(task ? "Single Task" : "Single Patchel");
    if (!patchel.AtEnd() && !patchel->GetName().empty())
        title = LocalizeTextWithArgument(task ? "Task \"{x}\"" : "Patchel \"{x}\"", patchel->GetName());
    PrintHeader(title, "", 0, kSinglePatchelMenu, true);
    if (patchel.AtEnd()) {
        writer.WriteLineBreak();
        writer.WriteEscapedTextLine(
            LocalizeText(task ? "This Task no longer exists in the database, or is being filtered out."
                              : "This Patchel no longer exists in the database, or is being filtered out."));
        writer.EndReportPage();
        return;
    }
    PatchelSections sections;
    GatherPatchelSections(dataContext, id, progress, sections, true, false);
    PrintPatchelSummary(writer, dataContext, *patchel, task ? kPatchelListKindTask : kPatchelListKindPatchel);
    if (!task) {
        writer.StartParagraph("");
        WriteCompletionBar(writer, sections.RemediatedFraction());
        writer.EndParagraph();
    }
    const PatchelSectionPage page{writer, requestParameters, parameters, user, dataContext, scripts, progress};
    WritePatchelComputerAndActionSections(page, orders, sections, 500);
    WriteToggleHeading3(writer, scripts, user, writer.Escaped(LocalizeText("Visibility")), "VDiv", "VImg");
    writer.StartDiv("id=\"VDiv\"");
    PrintPatchelVisibilityTable(writer, dataContext, sections.visibility);
    writer.EndDiv();
    writer.WriteLineBreak();
    writer.EndReportPage();
}

void ReportSinglePatchelActions::PrintReport() {
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    const std::string identifier = parameters.TakeValue("Patchel");
    const ColumnSortOrder order(parameters, "");
    const VNTPatchelID id = ParsePatchelChoice(dataContext, identifier);
    scripts.AddFunction(JavaScriptIncludeList::kOpenNewWindow);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("Actions On Patchel"), "", 0, kActionFilter, true);
    const WebReportsDataContext::PatchelHandle patchel = dataContext.FindPatchel(id);
    if (patchel.AtEnd()) {
        writer.WriteEscapedTextLine(LocalizeText(
            "Patchel could not be found.  It no longer exists in the database or it is being filtered out."));
        writer.EndReportPage();
        return;
    }
    WebReportsObjectList<WebReportsActionWithStatus> actions;
    dataContext.ListPatchelActions(id, [&](const WebReportsActionWithStatus& row) { actions.Add(row); });
    progress.SetPosition(200);
    PrintLinkedPatchelSummary(writer, dataContext, *patchel, BuildURLQuery(parameters, dataContext),
                              kPatchelListKindPatchel);
    const ActionTable& table = ActionColumns();
    ReportColumnList columns =
        table.Choose({ColumnKind::kActionID, ColumnKind::kActionStatus, ColumnKind::kDatabase, ColumnKind::kReported});
    table.Add(columns, ColumnKind::kStatusCount, LocalizeText("Fixed"));
    table.Add(columns, ColumnKind::kStatusCount, LocalizeText("Failed"));
    table.Add(columns, ColumnKind::kOperator);
    table.Add(columns, ColumnKind::kStartTime);
    table.Sort(actions, RowSortContext{dataContext, order, columns});
    progress.SetRange(200, 900);
    const ActionTablePrinter printer{writer, requestParameters, dataContext, parameters.ToQueryString(), columns, user};
    WriteResultTable(writer, {user, requestParameters, page, "", LocalizeText("action"), LocalizeText("actions")},
                     table, columns, printer, actions, progress);
    writer.EndReportPage();
}
