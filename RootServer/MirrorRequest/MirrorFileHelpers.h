#pragma once

#include <cstdint>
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

// The action id a text in decimal is (a store folder's name, the id of a
// request file's name): digits only, 1 to 4294967295; 0 for any other text.
inline std::uint32_t ParseActionID(const std::string& text) {
    if (text.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu) return 0;
    }
    return static_cast<std::uint32_t>(value);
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
