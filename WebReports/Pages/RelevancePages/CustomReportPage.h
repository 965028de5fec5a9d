#pragma once
// The page "CustomReport": one saved custom report (a report whose body is
// HTML an operator wrote) inside the report frame, its relevance
// instructions evaluated for the requesting user. The report is named by
// "CustomReportID", else "ReportID" (a saved-report identifier); a user who
// is not an administrator sees only custom reports saved by that user or by
// an administrator, unless the server allows users to view every custom
// report (AllowUserViewCustom).

#include <string>

#include "WebReports/Web/Router/PageTable.h"

struct WebReport;

void ServeCustomReport(PageContext& context);

// Why the request's user may not see the report on this page (the files of
// a site's report ask the same); empty when it may be shown.
std::string CustomReportRefusal(PageContext& context, const WebReport& report);

// Requests that carry "EditReport" go to the custom-report editor; until its
// page is installed they get the not-available page.
void InstallCustomReportEditor(PageHandler editor);
