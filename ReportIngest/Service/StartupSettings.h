#pragma once
// What the filling service needs in the settings store before it can start:
// a database to fill (the data source of the "Database" key) and the folder
// of its revocation lists. Without either it would run without ever filling
// a row; it says what is missing and does not start.

// Throws ServiceStartError naming every missing setting and where an
// installation sets it.
void CheckReportIngestStartupSettings();
