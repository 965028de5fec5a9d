#pragma once
// The parts of DownloadCache that only its own file and its tests use; not for
// other production code.

#include "RootServer/MirrorRequest/DownloadCache.h"

// True when the file's folder is "sha1" and its SHA-1 equals its name (case ignored).
bool CheckHash(const FileLocation& file);
