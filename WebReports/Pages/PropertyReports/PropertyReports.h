#pragma once
// Installs the property report classes ("ReportPropertyList",
// "ReportRetrievedProperty") in the report factory.
void InstallPropertyReports();
