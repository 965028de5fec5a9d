/*
 * Reads the loader's settings from the registry, with a default for each value, and works out the
 * wait between passes. Instance keeps the result of a single Read for the whole process.
 * NextPassWait holds no state, so its caller must carry the returned back-off into the next call.
 */
#include "SiteLoader/Settings/SiteLoaderSettings.h"

#include <algorithm>

#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

// A value that is present but empty counts as absent, so it cannot blank out a default.
std::string Text(const char* key, const char* name, const std::string& fallback) {
    const std::string value = ReadRegistryTextOr(HKEY_LOCAL_MACHINE, key, name, fallback);
    return value.empty() ? fallback : value;
}

// The lower bound applies to the fallback too: with a bound of 15, a stored 0 gives 15.
std::uint32_t Number(const char* name, std::uint32_t fallback, std::uint32_t lowerBound) {
    return std::max(ReadRegistryNumberOr(HKEY_LOCAL_MACHINE, kSiteLoaderKey, name, fallback), lowerBound);
}

}  // namespace

std::string DefaultSiteLoaderDataDirectory() { return InstallationPath("VantrelVavurezaziServer/SiteLoaderData"); }

SiteLoaderSettings SiteLoaderSettings::Read() {
    SiteLoaderSettings s;
    s.DSN = Text(kSiteLoaderDatabaseKey, "DSN", s.DSN);
    s.Database = Text(kSiteLoaderDatabaseKey, "Database", s.Database);
    s.User = Text(kSiteLoaderDatabaseKey, "User", s.User);
    s.Password = Text(kSiteLoaderDatabaseKey, "Password", s.Password);
    s.DebugOut = Text(kSiteLoaderKey, "DebugOut", s.DebugOut);
    s.DataDirectoryPath = Text(kSiteLoaderKey, "DataDirectoryPath", DefaultSiteLoaderDataDirectory());
    s.VerboseDebugOut = ReadRegistryNumberOr(HKEY_LOCAL_MACHINE, kSiteLoaderKey, "VerboseDebugOut", 0) != 0;
    s.GatherIntervalSeconds = Number("GatherIntervalSeconds", s.GatherIntervalSeconds, 15);
    s.RetryIntervalSeconds = Number("RetryIntervalSeconds", s.RetryIntervalSeconds, 15);
    s.QueryTimeOutSeconds = Number("QueryTimeOutSeconds", s.QueryTimeOutSeconds, 10);
    // One level only; a directory that cannot be made shows at the first pass.
    try {
        CreateDirectoryOneLevel(FileLocation(s.DataDirectoryPath));
    } catch (const FileIOError&) {
        LogIgnoredFailure("Could not make the site loader's data folder " + s.DataDirectoryPath);
    }
    return s;
}

const SiteLoaderSettings& SiteLoaderSettings::Instance() {
    // Read runs at the first call only, so later registry changes need a restart.
    static const SiteLoaderSettings settings = Read();
    return settings;
}

PassWait NextPassWait(bool passSucceeded, std::uint64_t backOffSeconds, const SiteLoaderSettings& settings) {
    if (passSucceeded) return {settings.GatherIntervalSeconds, settings.RetryIntervalSeconds};
    // The current back-off is waited as given; only the next one is doubled and capped. With a
    // gather interval of 300, failures starting at 60 wait 60, 120, 240, then 300 each time.
    return {backOffSeconds, std::min<std::uint64_t>(backOffSeconds * 2, settings.GatherIntervalSeconds)};
}
