#pragma once
// The site configuration file of the propagation server: lines of
// name=value (names without regard to case, a later line overriding an
// earlier one, lines without "=" ignored, nothing trimmed):
//
//   GatherLocation     base URL of the archived versions (required)
//   NumDaysToDiff      age limit in days of the versions diffed against (20)
//   MaxVersionsToDiff  most versions diffed against (0: no limit)
//   MaxArchiveSites    archived versions kept after a commit (0: all)
//   CommitScriptPath   program run after each commit; a relative path is
//                      taken in the configuration directory
//   SitePath           the site directory (default: BaseSiteArchivePath
//                      joined with the site's folder name)

#include "Sharewell/Files/FileLocation.h"

struct PropagationMessage;

// Reads the file into the message. ExceptionPL "Configuration file <path>
// not found; unable to load site configuration info." when it is missing,
// "Configuration file <path> is incomplete: gather location not specified."
// without GatherLocation; NotANumeral or NumeralTooLarge for a number that
// is not plain decimal digits of 32 bits.
void LoadSiteConfiguration(const FileLocation& path, const FileLocation& configDirectory,
                           const FileLocation& baseSiteArchivePath, PropagationMessage& message);
