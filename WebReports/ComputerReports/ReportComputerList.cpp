#include "WebReports/ComputerReports/ReportComputerList.h"

#include <memory>
#include <string>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/ComputerReports/ComputerTable.h"
#include "WebReports/Frame/PageFrame.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/Router/PageTable.h"

namespace {

std::string WithoutLeadingWhiteSpace(std::string text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n\f\v");
    return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

void ReportComputerList::PrintReport() {
    ColumnSortOrder order(parameters, "");
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 1);
    const std::string namePrefix = WithoutLeadingWhiteSpace(parameters.TakeValueOrEmpty("ComputerNameBegins"));
    parameters.Remove("ReportType");
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("All Computers"), "", 0,
                kActionFilter | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);

    std::vector<WebReportsComputerRow> rows;
    CollectVisibleComputers(dataContext, namePrefix, progress, rows);
    progress.SetPosition(500);
    progress.SetRange(500, 1000);
    PrintComputerTable(
        ComputerTableRequest{writer, requestParameters, parameters, user, dataContext, page, order, progress}, rows);
    writer.EndReportPage();
}

void InstallComputerReports() {
    InstallReportClass("ReportComputerList", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportComputerList>(context);
    });
}
