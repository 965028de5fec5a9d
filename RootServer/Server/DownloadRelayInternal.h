#pragma once
// The parts of DownloadRelay that only its own file and its tests use; not for
// other production code.

#include "RootServer/Server/DownloadRelay.h"

// Removes the least recently used action folders until the cache is within
// _VNTGather_Download_CacheLimitMB; the most recently used one always stays.
void TrimDownloadCache(StatusUpdater& status);
