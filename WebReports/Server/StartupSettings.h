#pragma once
// What the web-reports server needs in the settings store before it can
// serve: its own key (the pages' folder, the logs) and the key of its
// reporting database. Without them every page would fail; the service says
// which keys are missing and does not start.

// Throws ServiceStartError naming every missing key and where an
// installation sets them.
void CheckWebReportsStartupSettings();
