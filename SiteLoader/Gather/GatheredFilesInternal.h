#pragma once
// The parts of GatheredFiles that only its own file and its tests use; not for
// other production code.

#include "SiteLoader/Gather/GatheredFiles.h"

// True only when the file exists with the entry's size, the flag asks for
// the digest, the entry has one and the file's SHA-1 equals it.
bool LocalFileMatches(const STDFileListEntry& entry, const FileLocation& path, unsigned flags);
