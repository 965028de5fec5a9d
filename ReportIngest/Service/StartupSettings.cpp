#include "ReportIngest/Service/StartupSettings.h"

#include <string>
#include <vector>

#include "Database/Interface/DataSources.h"
#include "ReportIngest/Settings/ReportIngestSettings.h"
#include "Windows/Registry/RegistryValues.h"
#include "Windows/Service/ServiceStartError.h"

void CheckReportIngestStartupSettings() {
    std::vector<std::string> missing;
    // Without a data source set, the default one is used where the machine
    // defines it; a name nothing defines would only fail to connect, every
    // 10 s.
    if (ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kReportIngestDatabaseKey, "DSN", "").empty() &&
        !IsDataSourceDefined(ReportIngestSettings().DSN))
        missing.push_back(std::string("DSN of HKLM\\") + kReportIngestDatabaseKey +
                          " (the server database's data source, with Database and User beside it; the default, " +
                          ReportIngestSettings().DSN + ", is not a data source here)");
    if (ReportIngestSettings::GetRevocationPath().empty())
        missing.push_back(std::string("RevocationPath of HKLM\\") + kReportIngestKey +
                          " (the folder of the revocation lists)");
    if (missing.empty()) return;
    std::string text = "The filling service cannot start: ";
    for (std::size_t i = 0; i < missing.size(); ++i) text += (i ? " and " : "") + missing[i];
    text += missing.size() == 1 ? " is not set." : " are not set.";
    text += std::string(" ") + kSettingsMadeByInstallGuide;
    throw ServiceStartError(text);
}
