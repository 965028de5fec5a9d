#include "WebReports/ComputerReports/ReportSingleComputer.h"

#include <string>

#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/ActionReports/ActionRows.h"
#include "WebReports/ComputerReports/SingleComputerData.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Frame/PageFrame.h"
#include "WebReports/Html/PagingControls.h"
#include "WebReports/Html/ReportLinks.h"
#include "WebReports/Html/ResultPager.h"
#include "WebReports/Html/ToggleHeadings.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/PatchelTables/PatchelList.h"
#include "WebReports/PropertyReports/PropertyValues.h"
#include "WebReports/ReportCore/ResultTables.h"
#include "WebReports/Request/ObjectIdentifiers.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

struct SectionIDs {
    const char* title;
    const char* imageID;
    const char* divID;
};

void WriteSectionStart(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                       const SectionIDs& section) {
    WriteToggleHeading3(writer, scripts, user, writer.EscapeText(LocalizeText(section.title)), section.divID,
                        section.imageID);
    writer.StartDiv(std::string("id=\"") + section.divID + "\"");
}

std::string SingleComputerLinkQuery(const URLParameters& parameters) {
    URLParameters links = parameters;
    links.RemoveLoginParameters();
    return links.ToQueryString();
}

}  // namespace

void ReportSingleComputer::PrintReport() {
    parameters.Remove("ResultPage");
    ColumnSortOrder propertyOrder(parameters, "");
    ColumnSortOrder settingsOrder(parameters, "CSettings");
    ColumnSortOrder actionOrder(parameters, "Action");
    ColumnSortOrder relevantOrder(parameters, "RPatchel");
    ColumnSortOrder remediatedOrder(parameters, "FPatchel");
    ColumnSortOrder analysisOrder(parameters, "Analysis");
    ColumnSortOrder commentOrder(parameters, "Comment");
    const std::int32_t relevantPage = parameters.TakeIntOrDefault("RPatchelResultPage", 0);
    const std::int32_t remediatedPage = parameters.TakeIntOrDefault("FPatchelResultPage", 0);
    const std::int32_t actionPage = parameters.TakeIntOrDefault("ActionResultPage", 0);
    const std::int32_t analysisPage = parameters.TakeIntOrDefault("AnalysisResultPage", 0);
    const std::int32_t commentPage = parameters.TakeIntOrDefault("CommentResultPage", 0);
    const std::string identifier = parameters.TakeValue("ComputerName");
    std::string databaseName;
    std::uint32_t computerID = 0;
    ParseObjectIdentifier(identifier, databaseName, computerID);
    ComputerIdentity computer{std::string(), computerID, dataContext.GetDatabaseID(databaseName)};

    RetrievedPropertyRows properties;
    RetrievedPropertyRows clientSettings;
    GetComputerProperties(dataContext, computer, properties, clientSettings);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    // The frame escapes the title.
    const std::string title = !properties.IsEmpty() && !computer.name.empty()
                                  ? LocalizeTextWithArgument("Computer \"{x}\"", computer.name)
                                  : LocalizeText("Single Computer");
    PrintHeader(title, "", 0, kActionFilter | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    if (properties.IsEmpty()) {
        writer.WriteEscapedText(
            "The computer cannot be found.  The computer may no longer exist in the database \"" +
            dataContext.GetDatabaseName(computer.databaseID) +
            "\", the computer may be being filtered out, or you do not have sufficient privileges to view the "
            "computer.");
        writer.EndReportPage();
        return;
    }

    progress.SetRange(100, 200);
    VNTPatchelIDSet allPatchels;
    VNTPatchelIDSet relevantPatchels;
    VNTPatchelIDSet remediatedPatchels;
    GetComputerPatchels(dataContext, computer, allPatchels, relevantPatchels, remediatedPatchels, progress);
    progress.SetPosition(200);
    progress.SetRange(200, 300);
    PatchelCountMaps counts;
    dataContext.GetPatchelComputerCounts(allPatchels, counts.affected, counts.remediated, progress);
    progress.SetPosition(300);
    dataContext.CountPatchelActions(allPatchels, counts.deployedActions);
    progress.SetPosition(400);
    WebReportsObjectList<WebReportsActionWithStatus> actions;
    GetComputerActionResults(dataContext, computer, actions);
    progress.SetPosition(500);
    WebReportsObjectList<AnalysisRow> analyses;
    GetComputerAnalyses(dataContext, computer, analyses);
    progress.SetPosition(600);
    WebReportsObjectList<Comment> comments;
    GetComputerComments(dataContext, computer, comments);
    progress.SetPosition(700);

    const std::string database = dataContext.GetDatabaseName(computer.databaseID);
    writer.StartTable("");
    // The name comes from the agent: escaped like the others.
    writer.WriteLabelValueRow(LocalizeText("Computer Name: "), writer.EscapeText(computer.name));
    writer.WriteLabelValueRow(LocalizeText("Database: "), writer.EscapeText(database));
    writer.WriteLabelValueRow(LocalizeText("Computer ID: "), std::to_string(computer.computer));
    writer.EndTable();

    const std::string query = SingleComputerLinkQuery(parameters);
    const auto propertyTable = [&](RetrievedPropertyRows& rows, const ColumnSortOrder& order, const char* prefix,
                                   bool settings) {
        ReportColumnList columns;
        columns.Add(ColumnKind::kName, LocalizeText("Name"), true);
        columns.Add(ColumnKind::kPercentageOrProperty, LocalizeText("Value"), true);
        writer.StartStripedTable("width=100% border=0", "", "");
        writer.StartRow("");
        WriteColumnHeadingRow(writer, requestParameters, user, columns, prefix, 0, "");
        writer.EndRow();
        rows.Sort(RowSortContext{dataContext, order, columns});
        const HTMLOutputMode mode = writer.GetOutputMode();
        for (std::size_t i = 0; i < rows.Size(); ++i) {
            const WebReportsRetrievedProperty& row = rows.At(i);
            const std::string value = row.GetFirstValue();
            const std::string shown = FormatPropertyValueText(row.name, value);
            std::string nameText = row.name;
            std::string valueText = shown;
            if (settings && shown.find('=') != std::string::npos) {
                const std::size_t equals = shown.find('=');
                nameText = URLDecodeToString(ConstData(shown.substr(0, equals)));
                valueText = URLDecodeToString(ConstData(shown.substr(equals + 1)));
            }
            writer.StartStripedRow("");
            writer.WriteStripedCell(MakePropertyLink(mode, row.name, query, nameText), "");
            writer.WriteStripedCell(MakeComputersByValueLink(mode, valueText, row.name, value, query), "");
            writer.EndRow();
        }
        writer.EndTable();
    };
    WriteSectionStart(writer, scripts, user, {"Retrieved Properties", "RPImg", "RPDiv"});
    propertyTable(properties, propertyOrder, "", false);
    writer.EndDiv();
    WriteSectionStart(writer, scripts, user, {"Client Settings", "CSImg", "CSDiv"});
    propertyTable(clientSettings, settingsOrder, "CSettings", true);
    writer.EndDiv();
    progress.SetPosition(750);

    const auto patchelTable = [&](const VNTPatchelIDSet& set, const ColumnSortOrder& order, std::int32_t page,
                                  const char* prefix, const SectionIDs& section) {
        WebReportsObjectList<VNTPatchelID> list;
        ReportColumnList columns;
        PreparePatchelList(dataContext, set, user, order, counts, list, columns, kPatchelListKindPatchel);
        WriteSectionStart(writer, scripts, user, section);
        const PatchelRowContext context{ReportTableContext{writer, requestParameters, dataContext, query, columns},
                                        user, counts};
        WritePatchelListTable(context, page, list, progress, prefix, LocalizeText("Patchel"), LocalizeText("Patchels"));
        writer.EndDiv();
    };
    progress.SetRange(750, 800);
    patchelTable(relevantPatchels, relevantOrder, relevantPage, "RPatchel", {"Relevant Patchels", "RPaImg", "RPaDiv"});
    progress.SetPosition(800);
    progress.SetRange(800, 850);
    patchelTable(remediatedPatchels, remediatedOrder, remediatedPage, "FPatchel",
                 {"Remediated Patchels", "FPaImg", "FPaDiv"});
    progress.SetPosition(850);

    // Action results.
    {
        progress.SetRange(850, 900);
        const ActionTable& table = ActionColumns();
        const ReportColumnList columns = table.Choose(
            {ColumnKind::kActionID, ColumnKind::kActionStatus, ColumnKind::kType, ColumnKind::kName,
             ColumnKind::kSiteName, ColumnKind::kOperator, ColumnKind::kStartTime, ColumnKind::kSourceName});
        table.Sort(actions, RowSortContext{dataContext, actionOrder, columns});
        WriteSectionStart(writer, scripts, user, {"Action Results", "AImg", "ADiv"});
        const ActionTablePrinter printer{writer, requestParameters, dataContext, query, columns, user};
        WriteResultTable(
            writer, {user, requestParameters, actionPage, "Action", LocalizeText("action"), LocalizeText("actions")},
            table, columns, printer, actions, progress);
        writer.EndDiv();
        progress.SetPosition(900);
    }
    // Analyses.
    {
        progress.SetRange(900, 930);
        const ComputerAnalysisTable& table = ComputerAnalysisColumns();
        const ReportColumnList columns = table.Choose({ColumnKind::kName, ColumnKind::kSiteName, ColumnKind::kOperator,
                                                       ColumnKind::kStartTime, ColumnKind::kActivationStatus});
        table.Sort(analyses, RowSortContext{dataContext, analysisOrder, columns});
        WriteSectionStart(writer, scripts, user, {"Analyses", "AnImg", "AnDiv"});
        WriteResultTable(
            writer,
            {user, requestParameters, analysisPage, "Analysis", LocalizeText("analysis"), LocalizeText("analyses")},
            table, columns, ReportTableContext{writer, requestParameters, dataContext, query, columns}, analyses,
            progress);
        writer.EndDiv();
        progress.SetPosition(940);
    }
    // Comments.
    {
        progress.SetRange(940, 990);
        const ReportColumnList columns = CommentTableColumns();
        CommentColumns().Sort(comments, RowSortContext{dataContext, commentOrder, columns});
        WriteSectionStart(writer, scripts, user, {"Comments", "CImg", "CDiv"});
        const ReportTableContext table{writer, requestParameters, dataContext, query, columns};
        WriteResultTable(
            writer,
            {user, requestParameters, commentPage, "Comment", LocalizeText("comment"), LocalizeText("comments")},
            CommentColumns(), columns, CommentCells{table, database}, comments, progress);
        writer.EndDiv();
    }
    writer.WriteLineBreak();
    writer.EndReportPage();
}
