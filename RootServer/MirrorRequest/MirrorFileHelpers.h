#pragma once

#include <string>

#include "RootServer/MirrorRequest/GatherLog.h"
#include "Sharewell/Files/FileErrors.h"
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
// the next pass rather than failing the work, and said in the gather log.
inline void DeleteQuietly(const FileLocation& location) {
    try {
        DeleteFileOrDirectoryIfPresent(location);
    } catch (const FileIOError&) {
        static LogRateLimit limit;
        GatherLogCurrentException(limit, "Unable to delete " + location.GetSystemPath());
    }
}

}  // namespace mirror_files
