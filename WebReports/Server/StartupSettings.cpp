/*
 * Checks that the registry keys the server depends on can be read, and turns the absent ones into
 * a single start error.
 */
#include "WebReports/Server/StartupSettings.h"

#include <map>
#include <string>
#include <vector>

#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "Windows/Registry/RegistryValues.h"
#include "Windows/Service/ServiceStartError.h"

namespace {

bool SettingsKeyExists(const char* path) {
    std::map<StringPL, StringPL> values;
    // Only the call's result counts; the values it reads are dropped, so a wrong value inside an
    // existing key is not noticed here.
    return EnumerateRegistryStrings(HKEY_LOCAL_MACHINE, path, values);
}

}  // namespace

void CheckWebReportsStartupSettings() {
    struct Needed {
        const char* path;
        const char* holds;
    };
    static const Needed needed[] = {
        {kWebReportsKeyPath, "the server's own settings: Path, the folder of its pages, and LogPath"},
        {kWebReportsDatabaseKeyPath,
         "the reporting database: LocalDBDSN, LocalDBDatabase, Username and an empty Password"},
    };
    // Collected before throwing, so one failed start names both keys when both are absent.
    std::vector<std::string> missing;
    for (const Needed& key : needed) {
        if (!SettingsKeyExists(key.path)) missing.push_back(std::string("HKLM\\") + key.path + " (" + key.holds + ")");
    }
    if (missing.empty()) return;
    std::string text = "The web-reports server cannot start: its settings are missing: ";
    // The separator goes before each entry but the first: two missing keys read "HKLM\... (...);
    // HKLM\... (...)".
    for (std::size_t i = 0; i < missing.size(); ++i) text += (i ? "; " : "") + missing[i];
    text += std::string(". ") + kSettingsMadeByInstallGuide;
    throw ServiceStartError(text);
}
