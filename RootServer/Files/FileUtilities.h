#pragma once
// The root server's file utilities in one include, and the entry points its
// older callers use for the single-file operations.

#include "RootServer/Files/DirectoryTrees.h"
#include "RootServer/Files/FileNames.h"
#include "RootServer/Files/FileTimeRules.h"
#include "RootServer/Files/TemporaryNames.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"

inline void DeleteExistingFileEntry(const FileLocation& location) { DeleteExistingFile(location); }
inline void DeleteIfPresentEntry(const FileLocation& location) { DeleteFileOrDirectoryIfPresent(location); }
inline void MoveReplacingEntry(const FileLocation& source, const FileLocation& target) {
    MoveFileReplacing(source, target);
}
