#pragma once
// Deleting and copying whole directory trees.

#include "Sharewell/Files/FileLocation.h"

// The guard text used when none is given: root-server data trees carry it in
// their path.
inline constexpr const char* kDefaultDeleteGuard = "__VNTData";

// Deletes a directory with everything below it, but only inside a guarded
// area: the path must be non-empty, hold no "..", and contain the guard text
// (ASCII case ignored; null means kDefaultDeleteGuard, an empty guard matches
// every path). A refused path, or a path that is not a directory (a symbolic
// link included), raises DirectoryNotFoundError (code 0). A path where nothing
// exists is left alone. Links inside the tree are removed, never followed.
void DeleteDirectoryTreeGuarded(const FileLocation& path, const char* guard = nullptr);
