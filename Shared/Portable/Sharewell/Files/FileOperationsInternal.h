#pragma once
// The parts of FileOperations that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Files/FileOperations.h"

inline void DeletePath(const FileLocation& location) { DeleteFileOrDirectoryIfPresent(location); }

// Deletes a file: 0 on success, -1 on failure (the last error tells why).
int DeleteFileByName(const char* path);

// Sets or clears the read-only mark: the owner write bit.
void SetFileReadOnly(const FileLocation& location, bool readOnly);
