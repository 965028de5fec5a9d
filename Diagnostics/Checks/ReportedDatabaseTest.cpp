#include "Diagnostics/Checks/ReportedDatabaseTest.h"

#include <utility>

#include "Diagnostics/Checks/SystemTests.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "Windows/Registry/RegistryValues.h"

ReportedDatabaseTest::ReportedDatabaseTest(std::string title, std::string testId, bool failureSeverity)
    : DiagnosticTest(std::move(title), std::move(testId), failureSeverity) {}

std::int32_t ReportedDatabaseTest::Run() {
    notice_.clear();
    const std::string database = ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kDatabaseSettingsKeyPath, "Database", "");
    if (database.empty()) return Passed;
    for (const RemoteDatabaseEntry& entry : ReadRemoteDatabaseList(nullptr)) {
        if ((entry.database.empty() ? entry.name : entry.database) != database || !entry.disabled) continue;
        notice_ = DescribeDisabledDatabase(entry);
        return SwitchedOff;
    }
    return Passed;
}

std::string ReportedDatabaseTest::ResultText(std::int32_t code) const {
    if (code == SwitchedOff)
        return notice_.empty() ? "The web-reports server has switched the server database off" : notice_;
    return DiagnosticTest::ResultText(code);
}
