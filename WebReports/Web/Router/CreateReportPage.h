#pragma once
// The Create Report page: a form of 19 kinds of report, grouped by subject,
// with a panel that describes the kind chosen ("CreateNewReport"), and the
// handler of its answer, which builds the chosen report ("CreateNewReport2").

#include <string>

struct PageContext;

void PrintCreateReportPage(PageContext& context);
void CreateReportFromType(PageContext& context);
// The script function GetDescription(selectedReport, divID) with the
// description of every kind.
std::string BuildReportDescriptionScript();
