#pragma once
// The parts of DirectoryTrees that only its own file and its tests use; not for
// other production code.

#include "RootServer/Files/DirectoryTrees.h"

// Copies every entry of the source directory into the target directory:
// subdirectories are created new (CreateNewDirectory) and copied recursively,
// files are copied new (CopyFileNew). The first error ends the copy and passes
// on; what was copied so far stays.
void CopyDirectoryTree(const FileLocation& source, const FileLocation& target);
