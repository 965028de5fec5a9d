/*
 * Finds the numbered copies of one site that are older than a given one and deletes them. The scan
 * just collects locations and a second loop deletes, so the directory is not changed while it is
 * being read. An exception from splitting the given name reaches the caller, while one from
 * splitting an entry's name means that the entry is skipped.
 */
#include "Store/Patchel/SiteDirectories.h"

#include <string>
#include <utility>
#include <vector>

#include "Database/Objects/SiteNames.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileOperations.h"

bool DeleteOlderSiteCopies(const FileLocation& sitesDirectory, const std::string& siteDirectoryName) {
    const auto [name, number] = SplitDecoratedSiteName(siteDirectoryName);
    if (number == 0) return false;
    bool deleted = false;
    std::vector<std::pair<FileLocation, bool>> doomed;  // (location, is a directory)
    for (DirectoryIterator entry(sitesDirectory, "*"); entry.IsValid(); entry.Next()) {
        std::string entryName = entry->GetName();
        if (entryName == "." || entryName == "..") continue;
        const bool isFile = entry->IsFile();
        if (isFile) {
            if (entryName.size() <= 4 || entryName.compare(entryName.size() - 4, 4, ".dat") != 0) continue;
            entryName.resize(entryName.size() - 4);
        }
        // The plain "name" directory holds the verified files and must not be taken for an old
        // copy.
        if (entryName.find("__") == std::string::npos) continue;
        try {
            const auto [otherName, otherNumber] = SplitDecoratedSiteName(entryName);
            // For "Updates__2" this takes "Updates__1" and "Updates__0.dat" and leaves
            // "Updates__2" and "Updates__3" alone.
            if (EqualsIgnoringCase(otherName, name) && otherNumber < number)
                doomed.emplace_back(entry->GetLocation(), !isFile);
        } catch (...) {
            // Not a decorated name: not a copy of this site.
        }
    }
    for (const auto& [location, isDirectory] : doomed) {
        if (isDirectory)
            DeleteDirectoryTree(location);
        else
            DeleteFileOrDirectoryIfPresent(location);
        deleted = true;
    }
    return deleted;
}
