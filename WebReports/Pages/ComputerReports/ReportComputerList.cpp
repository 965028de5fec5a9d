/*
 * Prints the table of the computers a user may see, narrowed by a name prefix, and registers the
 * computer report classes with the report factory. PrintReport reads sort order, page and prefix
 * from the parameters, writes header and search box, then gives the table printer a callback. That
 * callback runs CollectComputers to fill the rows and moves the progress on.
 */
#include "WebReports/Pages/ComputerReports/ReportComputerList.h"

#include "WebReports/Pages/ComputerReports/ComputerListReports.h"
#include "WebReports/Pages/ComputerReports/PatchelComputerList.h"
#include "WebReports/Pages/ComputerReports/ReportSingleComputer.h"

#include <memory>
#include <string>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/ComputerLookups.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Web/Frame/PageBoxes.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Router/PageTable.h"

std::string WithoutLeadingWhiteSpace(std::string text) {
    // A text of nothing but white space has no first position, and substr would throw on npos, so
    // it becomes empty. "  ab " gives "ab ": trailing blanks stay.
    const std::size_t first = text.find_first_not_of(" \t\r\n\f\v");
    return first == std::string::npos ? std::string() : text.substr(first);
}

void ReportComputerList::CollectComputers(ComputerRowList& rows, std::string_view namePrefix) {
    LogDebugLine("Getting all computers...");
    // The walk has the progress from 10 to 500, one step per visible computer; PrintReport's
    // callback goes on from 500.
    progress.StartRange(10, 500, static_cast<std::uint32_t>(dataContext.CountVisibleComputers()));
    // The walk's handle holds a read hold on the sessions until the loop
    // ends; the rows' look-ups resolve each database once.
    ComputerLookups lookups(dataContext);
    for (WebReportsDataContext::ComputerHandle computer = dataContext.BeginComputers(); !computer.AtEnd(); ++computer) {
        progress.Step();
        AddComputerRow(lookups, computer.GetDatabaseID(), *computer, namePrefix, rows);
    }
}

void ReportComputerList::PrintReport() {
    ColumnSortOrder order(parameters, "");
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    // The trimmed prefix also ends the text that identifies the kept rows, after a NUL added as a
    // single character: "ab" makes 13 + 1 + 2 = 16 characters, so each prefix has rows of its own.
    const std::string namePrefix = WithoutLeadingWhiteSpace(parameters.TakeValueOrEmpty("ComputerNameBegins"));
    parameters.Remove("ReportType");
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("All Computers"), "", 0,
                kActionFilter | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    WriteSearchBox(writer, requestParameters, "ComputerNameBegins", LocalizeHtml("Find computers that start with: "),
                   namePrefix);

    // The rows are every visible computer whose name begins with the prefix.
    PrintKeptComputerTable(
        ComputerTableRequest{writer, requestParameters, parameters, user, dataContext, page, order, progress},
        std::string("All Computers") + '\0' + namePrefix, [&](ComputerRowList& rows) {
            CollectComputers(rows, namePrefix);
            progress.SetPosition(500);
            progress.SetRange(500, 1000);
        });
    writer.EndReportPage();
}

namespace {

template <typename Report>
void Install(std::string_view className) {
    // The lambda captures nothing; the report type is fixed by the template argument, and the int
    // is ignored.
    InstallReportClass(className, [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<Report>(context);
    });
}

}  // namespace

void InstallComputerReports() {
    Install<ReportComputerList>("ReportComputerList");
    Install<ReportPropertyComputerList>("ReportPropertyComputerList");
    Install<ReportComputerGroup>("ReportComputerGroup");
    Install<ReportPatchelComputerList>("ReportPatchelComputerList");
    Install<ReportSingleComputer>("ReportSingleComputer");
}
