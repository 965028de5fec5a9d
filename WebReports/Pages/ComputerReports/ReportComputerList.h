#pragma once
// "All Computers", the report the Create Report page builds for the report
// type "sc": every computer the user may see in one computer table
// (ComputerTable.h). Its parameters: "SortColumn" and "ColumnSortOrder" (the
// table's order), "ResultPage" (the page shown) and "ComputerNameBegins"
// (only computers whose name begins with it, ASCII case ignored, leading
// white space removed).

#include <string_view>

#include "WebReports/Pages/ComputerTable/ComputerTable.h"
#include "WebReports/Web/ReportCore/ReportBase.h"

class ReportComputerList : public ReportBase {
public:
    explicit ReportComputerList(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
    // Every computer the user may see, in database and ID order.
    void CollectComputers(ComputerRowList& rows, std::string_view namePrefix);
};

// The text without its leading white space (the name prefixes of the
// search boxes).
std::string WithoutLeadingWhiteSpace(std::string text);

// Installs the computer report classes in the report factory.
void InstallComputerReports();
