#pragma once

#include <string>

#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/FileOperations.h"

// The small file steps the download mirror's folders take everywhere.
namespace mirror_files {

inline FileLocation Join(const FileLocation& folder, const std::string& name) {
    return FileLocation::FileLocationJoin(folder, name.c_str());
}

inline bool Exists(const FileLocation& location) {
    FileItem item;
    return item.Find(location);
}

// Cleaning up after work that is over: a file that will not go is left for
// the next pass rather than failing the work.
inline void DeleteQuietly(const FileLocation& location) {
    try {
        DeleteFileOrDirectoryIfPresent(location);
    } catch (...) {}
}

}  // namespace mirror_files
