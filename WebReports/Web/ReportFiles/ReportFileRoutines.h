#pragma once
// The small file routines the activity, e-mail and archive code share.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Files/FileLocation.h"

// The whole content of an existing file; the file errors otherwise.
std::string ReadWholeFile(const FileLocation& path);

// Deletes the folder with everything in it (links inside are removed, never
// followed): 0, or -1 when anything failed.
int DeleteDirectoryTreeQuietly(const std::string& path);

// The names of the folder's directories (directories set) or plain files,
// without names that begin with "."; none when it cannot be listed.
std::vector<std::string> ListFolderNames(bool directories, const FileLocation& folder);

// Deletes folder/name when the name ends in "." and the extension and its
// last write is more than the seconds ago; nothing when anything is missing
// or the file cannot be looked at or deleted.
void DeleteFileIfOlder(const std::string& name, const std::string& folder, const std::string& extension,
                       std::int64_t seconds);
