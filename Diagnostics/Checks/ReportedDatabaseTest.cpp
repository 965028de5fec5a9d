/*
 * Compares one configured database name with the web-reports server's list and turns the outcome
 * into a result code plus a stored sentence. Run writes that sentence to notice_ and ResultText
 * hands it out, so ResultText belongs after the Run whose code it is given. The first entry with
 * the right name settles the result, and later duplicates are not looked at.
 */
#include "Diagnostics/Checks/ReportedDatabaseTest.h"

#include <utility>

#include "Diagnostics/Checks/SystemTests.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

ReportedDatabaseTest::ReportedDatabaseTest(std::string title, std::string testId, bool failureSeverity)
    : DiagnosticTest(std::move(title), std::move(testId), failureSeverity) {}

namespace {

// Whether a web-reports server is set up on this machine: the installer
// lists the server database only then.
bool WebReportsSetUp() {
    // Every failure to open the key counts as no web-reports server, which makes the check pass.
    RegistryKey key;
    return TryOpenRegistryKey(HKEY_LOCAL_MACHINE, kWebReportsKeyPath, KEY_READ, key) == SettingsResult::Success;
}

}  // namespace

std::int32_t ReportedDatabaseTest::Run() {
    notice_.clear();
    const std::string database = ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kDatabaseSettingsKeyPath, "Database", "");
    // Without a web-reports server there is no list, and nothing to report over it.
    if (database.empty() || !WebReportsSetUp()) return Passed;
    std::string listed;
    for (const RemoteDatabaseEntry& entry : ReadRemoteDatabaseList(nullptr)) {
        // An entry without a database name is compared, and listed in the message, by its entry
        // name. The comparison is exact, including case.
        const std::string name = entry.database.empty() ? entry.name : entry.database;
        if (name != database) {
            listed += (listed.empty() ? "" : ", ") + name;
            continue;
        }
        if (!entry.disabled) return Passed;
        notice_ = DescribeDisabledDatabase(entry);
        return SwitchedOff;
    }
    notice_ = "The web-reports server does not list the server database '" + database +
              "' (the setting Database\\Database names it) among its databases" +
              (listed.empty() ? std::string(", and lists none") : " (it lists " + listed + ")") +
              ", so it shows none of its computers: list it on the web-reports Database Settings page, or with " +
              "VNTAdmin upgrade --database " + database + " --list-in-web-reports and the database login's options";
    return NotListed;
}

std::string ReportedDatabaseTest::ResultText(std::int32_t code) const {
    // The fixed text serves a caller that has the code but no notice from a Run.
    if (code == SwitchedOff)
        return notice_.empty() ? "The web-reports server has switched the server database off" : notice_;
    if (code == NotListed) return notice_;
    return DiagnosticTest::ResultText(code);
}
