/*
 * Writes the page that lists the computers on which one Patchel is relevant, or no longer is,
 * below a summary of that Patchel. Both lists share one path: the requested page name picks the
 * title, the time column's heading, the key of the rows and the group of computers kept. The rows
 * are collected before the summary is written, and the table is printed from them last.
 */
#include "WebReports/Pages/ComputerReports/PatchelComputerList.h"

#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Pages/ComputerTable/ComputerTable.h"
#include "WebReports/Pages/PatchelTables/PatchelInfoBox.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

void ReportPatchelComputerList::PrintReport() {
    ColumnSortOrder order(parameters, "");
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    const std::string identifier = parameters.TakeValue("Patchel");
    // Any other page name, or none, gives the remediated list.
    const bool affected = requestParameters.GetValueOrEmpty("page") == "RelevantComputerListReport";
    std::string siteName;
    std::uint32_t number = 0;
    ParseObjectIdentifier(identifier, siteName, number);
    const std::optional<std::int32_t> site = dataContext.FindSiteByDisplayName(siteName);
    // An unknown site ends the request before the header is written, while an unknown Patchel on a
    // known site gets a message below it.
    if (!site) throw NoSuchSiteID();
    const VNTPatchelID id{*site, static_cast<std::int32_t>(number)};

    scripts.AddFunction(JavaScriptIncludeList::kOpenNewWindow);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText(affected ? "Affected Computers" : "Remediated Computers"), "", 0,
                kActionFilter | kActionCSV | kActionPrintable | kActionEmail, true);
    // The summary is written from a copy, so no handle is kept while the
    // lists are filled.
    std::optional<VNTPatchel> patchel;
    {
        const WebReportsDataContext::PatchelHandle found = dataContext.FindPatchel(id);
        if (!found.AtEnd()) patchel = *found;
    }
    if (!patchel) {
        writer.WriteEscapedTextLine(
            LocalizeText("The Patchel does not exist in the database or is being filtered out."));
        // The header is already written, so the page must be closed before this early return too.
        writer.EndReportPage();
        return;
    }
    ComputerTableRequest table{writer, requestParameters, parameters, user, dataContext, page, order, progress};
    table.extraTitle = LocalizeText(affected ? "Time Detected" : "Time Remediated");
    // The rows are the visible computers the Patchel is relevant on now (or
    // no longer).
    ComputerTableRows rows = CollectComputerTableRows(
        table,
        "PatchelComputerList" + std::string(1, '\0') + std::to_string(id.Site) + "/" + std::to_string(id.ID) +
            (affected ? "+" : "-"),
        [&](ComputerRowList& collected) {
            // For ID 42 on site 1 the key above ends in "1/42+" for affected and "1/42-" for
            // remediated computers, so rows kept for one list are not served for the other.
            const ComputerRowReceiver keep = [&collected](const WebReportsComputerWithTime& row) {
                collected.Add(row);
            };
            // The split takes a receiver for each group, affected first; the unwanted group goes
            // to this one, which drops it.
            const ComputerRowReceiver pass = [](const WebReportsComputerWithTime&) {};
            dataContext.SplitPatchelComputers(id, affected ? keep : pass, affected ? pass : keep);
        });
    progress.SetPosition(200);
    PrintLinkedPatchelSummary(writer, dataContext, *patchel, BuildURLQuery(parameters, dataContext),
                              kPatchelListKindPatchel);
    progress.SetPosition(300);
    progress.SetRange(300, 950);
    PrintComputerTable(table, rows);
    writer.EndReportPage();
}
