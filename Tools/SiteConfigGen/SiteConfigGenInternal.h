#pragma once
// The parts of SiteConfigGen that only its own file and its tests use; not for
// other production code.

#include "Tools/SiteConfigGen/SiteConfigGen.h"

// The content of "actionsite.config": its comment lines, then GatherLocation
// (http://<server domain>/vnsites/), NumDaysToDiff 7, MaxVersionsToDiff 5,
// CommitScriptPath and MaxArchiveSites 6.
std::string MakeActionSiteConfiguration(const std::string& serverDomain);

// The commit script: a POSIX shell script that records the new version in
// "<install>/SiteArchive/<tag>/<tag>.vng", copies the version into
// "<wwwroot>/vnsites/<tag>_<number>" (under a temporary name, renamed when
// complete), completes the commit by copying the record into
// "<install>/vantrelserver/vnconfig/<tag>.vng", asks the agents to gather
// the version through the ClientNotifier program the arguments name, and
// removes the versions beyond the archive limit from "<wwwroot>/vnsites".
// When the notification fails the script says so on standard error and
// ends with ClientNotifier's exit status (127: no such program).
std::string MakeCommitScript(const SiteConfigGenArguments& arguments);
