/*
 * Prepares the smallest registry content with which WebReportsConfiguration::Reload succeeds, and
 * raises at the first write that fails.
 */
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"

#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

void CreateWebReportsSettingsKeys(const std::string& hostName) {
    for (const char* key : {kWebReportsKeyPath, kWebReportsDatabaseKeyPath, kWebReportsInstallerKeyPath}) {
        if (!CreateRegistryKey(HKEY_LOCAL_MACHINE, key)) throw ExceptionPL(std::string("Could not create ") + key);
    }
    // Reload derives the host name and both server URLs from this value and raises an error
    // without it.
    if (!WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(kWebReportsInstallerKeyPath), StringPL("Hostname"),
                             StringPL(hostName)))
        throw ExceptionPL("Could not write the installer's host name");
}
