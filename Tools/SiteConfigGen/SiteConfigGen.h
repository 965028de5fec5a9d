#pragma once
// SiteConfigGen: writes the two files with which the propagation server
// handles new versions of the action site: "actionsite.config" and the
// commit script "actionsitecommit.sh" that the server runs after each commit.

#include <string>
#include <vector>

struct SiteConfigGenArguments {
    std::string installDirectory;
    std::string wwwRootDirectory;
    std::string serverDomain;     // host, or host:port, that agents reach
    std::string registrationURL;  // the client-register URL ClientNotifier calls
    std::string outputDirectory;  // "" for the current directory
};

inline constexpr char kActionSiteConfigName[] = "actionsite.config";
inline constexpr char kCommitScriptName[] = "actionsitecommit.sh";

// The usage text (shown for a wrong argument count).
std::string SiteConfigGenUsage();

// The content of "actionsite.config": its comment lines, then GatherLocation
// (http://<server domain>/vnsites/), NumDaysToDiff 7, MaxVersionsToDiff 5,
// CommitScriptPath and MaxArchiveSites 6.
std::string MakeActionSiteConfiguration(const std::string& serverDomain);

// The commit script: a POSIX shell script that records the new version in
// "<install>/SiteArchive/<tag>/<tag>.vng", copies the version into
// "<wwwroot>/vnsites/<tag>_<number>" (under a temporary name, renamed when
// complete), completes the commit by copying the record into
// "<install>/vantrelserver/vnconfig/<tag>.vng", asks the agents to gather
// the version through "<install>/ClientNotifier" when that program exists,
// and removes the versions beyond the archive limit from "<wwwroot>/vnsites".
std::string MakeCommitScript(const SiteConfigGenArguments& arguments);

// The whole program: arguments without the program name; the exit code.
// Messages go to the error stream.
int RunSiteConfigGen(const std::vector<std::string>& arguments);
