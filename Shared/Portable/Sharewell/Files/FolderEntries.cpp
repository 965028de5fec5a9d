/*
 * Passes the names in one folder to a callback, directories or files but not both in one walk. The
 * two public walks differ only in how they read their flag, and share one loop.
 */
#include "Sharewell/Files/FolderEntries.h"

#include <cstdio>
#include <string>

#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FolderEntriesInternal.h"

namespace {

int WalkFolder(bool directories, const char* folder, FolderEntryHandler handler, void* context) {
    DirectoryIterator entries{FileLocation(folder), "*.*"};
    if (!entries.IsValid()) {
        return -1;  // "." always matches, so nothing at all means no listing
    }
    for (; entries.IsValid(); entries.Next()) {
        // The handler gets a pointer into this local string, so it must copy a name it wants to
        // keep.
        const std::string name = entries->GetName();
        if (name.empty() || name[0] == '.') {
            continue;
        }
        const bool wanted = directories ? entries->IsDirectory() : entries->IsRegularFile();
        if (!wanted) {
            continue;
        }
        // Zero means go on; any other result ends the walk, and the entries after it are not
        // visited.
        if (const int result = handler(context, name.c_str())) {
            std::fprintf(stderr, "error processing file '%s'\n", name.c_str());
            return result;
        }
    }
    return 0;
}

}  // namespace

int ListFolderEntries(bool directories, const char* folder, FolderEntryHandler handler, void* context) {
    return WalkFolder(directories, folder, handler, context);
}

int ForEachFolderEntry(bool filesOnly, const char* folder, FolderEntryHandler handler, void* context) {
    return WalkFolder(!filesOnly, folder, handler, context);
}
