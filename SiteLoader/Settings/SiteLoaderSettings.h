#pragma once
// The site loader's registry settings, all under HKEY_LOCAL_MACHINE: the
// database login under "Software\Vantrel\Veroridira Dezovu\Database", the
// rest under "...\SiteLoader". A value that is missing, empty or of the wrong
// type keeps its default; numbers below their lower bound are raised to it.
// Reading also creates the data directory (one level) when it is missing.

#include <cstdint>
#include <string>

inline constexpr const char* kSiteLoaderDatabaseKey = "Software\\Vantrel\\Veroridira Dezovu\\Database";
inline constexpr const char* kSiteLoaderKey = "Software\\Vantrel\\Veroridira Dezovu\\SiteLoader";

struct SiteLoaderSettings {
    // The process-wide record, read on the first call.
    static const SiteLoaderSettings& Instance();
    // Reads the registry now; for tests.
    static SiteLoaderSettings Read();

    std::string DSN = "VNT_vivazododuvo";
    // The database on the data source; empty: the data source's own.
    std::string Database;
    std::string User;
    std::string Password;
    std::string DebugOut;
    // Below the installation root by default.
    std::string DataDirectoryPath;
    bool VerboseDebugOut = false;
    std::uint32_t GatherIntervalSeconds = 3600;
    std::uint32_t RetryIntervalSeconds = 60;
    std::uint32_t QueryTimeOutSeconds = 600;
};

// The default data directory: "VantrelVavurezaziServer/SiteLoaderData" below
// the installation root.
std::string DefaultSiteLoaderDataDirectory();

// The wait after a pass and the back-off for the next one, in seconds: a
// pass that succeeded waits the gather interval and resets the back-off to
// the retry interval; one that failed waits the back-off, which doubles up
// to the gather interval.
struct PassWait {
    std::uint64_t waitSeconds;
    std::uint64_t nextBackOffSeconds;
};
PassWait NextPassWait(bool passSucceeded, std::uint64_t backOffSeconds, const SiteLoaderSettings& settings);
