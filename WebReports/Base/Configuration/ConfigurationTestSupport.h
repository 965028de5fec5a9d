#pragma once
// The web-reports server's settings keys for a test, in the test's own
// installation root (a TemporaryInstallationRoot must be alive): the reports,
// database and installer keys, empty but for the installer's host name.

#include <string>

// ExceptionPL when a key or the value cannot be written.
void CreateWebReportsSettingsKeys(const std::string& hostName);
