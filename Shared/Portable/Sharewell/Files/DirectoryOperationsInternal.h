#pragma once
// The parts of DirectoryOperations that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Files/DirectoryOperations.h"

// Removes an empty directory; the file error of the failure otherwise
// (FileIOError with 145 for a directory that is not empty).
void RemoveEmptyDirectory(const FileLocation& location);
