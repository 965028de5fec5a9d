#pragma once
// The archived versions of a site: directories named by the site's folder
// name, "_" and the version number in decimal, side by side in one archive
// directory.

#include <cstdint>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Time/Instant.h"

// archive directory + folder name + "_" + N.
FileLocation MakeVersionDirectoryPath(const FileLocation& archiveDirectory, const char* folderName,
                                      std::uint32_t version);

struct VersionsToDiff {
    bool found = false;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

// The archived versions to diff a new version against. Entries named folder
// name + "_" + a decimal number (up to 4,294,967,295) count, each with its
// last-write time; others are passed over. The highest version is always
// taken; lower ones are taken, highest first, while their time is not
// before now minus the days and, when the version limit is not 0, fewer than
// that many versions are taken. Nothing archived: not found, 0 and 0.
VersionsToDiff FindVersionsToDiff(const FileLocation& archiveDirectory, const char* folderName,
                                  std::uint32_t numDaysToDiff, std::uint32_t maxVersionsToDiff, Instant now);
VersionsToDiff FindVersionsToDiff(const FileLocation& archiveDirectory, const char* folderName,
                                  std::uint32_t numDaysToDiff, std::uint32_t maxVersionsToDiff);

// Keeps the versions newest - keep + 1 to newest of the directories whose
// names are the prefix followed by a decimal number, and deletes the others
// with everything in them (versions above the newest too). With fewer
// versions than the keep count, versions 0 to newest stay. Names whose rest
// is not a number, and other prefixes, are left alone. A failing deletion
// passes its file error on.
void PruneArchivedVersions(const FileLocation& directory, const char* prefix, std::uint32_t newest, std::uint32_t keep);
