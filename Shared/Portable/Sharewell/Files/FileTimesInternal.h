#pragma once
// The parts of FileTimes that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Files/FileTimes.h"

// True when the path (or, when it does not exist, its folder) lies on a FAT
// file system (vfat or msdos).
bool IsPathOnFATVolume(const FileLocation& path);
