#pragma once
// "All Computers": every computer the user may see in one computer table
// (ComputerTable.h), opened from the Create Report page ("ReportType" sc).
// Its parameters: "SortColumn" and "ColumnSortOrder" (the table's order),
// "ResultPage" (the page shown, 1 for the first) and "ComputerNameBegins"
// (only computers whose name begins with it).

#include "WebReports/ReportCore/ReportBase.h"

class ReportComputerList : public ReportBase {
public:
    explicit ReportComputerList(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
};

// Installs the computer report classes in the report factory.
void InstallComputerReports();
