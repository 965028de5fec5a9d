#pragma once
// The version record of one exported file: the site version in which the
// file's object first appeared, its current version and its time. The site
// export fills a map of them by file name; the propagation client writes
// them into the site file list.

#include <map>
#include <string>

#include "Sharewell/Time/Instant.h"
#include "Sharewell/Trust/ManyVersion.h"

struct FileVersionRecord {
    ManyVersion firstVersion;
    ManyVersion currentVersion;
    Instant time;
};

// File name (without directory) to its record.
using FileVersionMap = std::map<std::string, FileVersionRecord>;
