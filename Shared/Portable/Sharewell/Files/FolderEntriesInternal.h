#pragma once
// The parts of FolderEntries that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Files/FolderEntries.h"

// Flag set: files only. Flag clear: directories only.
int ForEachFolderEntry(bool filesOnly, const char* folder, FolderEntryHandler handler, void* context);
