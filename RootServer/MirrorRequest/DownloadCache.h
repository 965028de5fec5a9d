#pragma once
// Finding an action's downloads in the content-addressed cache before a
// job fetches them: each requested file is looked up by its hash in
// store\sha1\<hash>, optionally filled from the download indexes of local
// files, checked against its name, and recorded in the action's folder with
// a marker sha1_<n>_<hash> and its size in the pending file. Only hashes of
// exactly 40 hexadecimal digits ever name a cache file.

#include <cstdint>
#include <string>

#include "RootServer/DownloadTransfer/DownloadItems.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/FilePaths.h"

// The number of items whose file is not in the cache. With record set, the
// markers and the pending slots are written (pending must be open).
std::uint32_t LinkCachedFiles(FileWritingPath* pending, const FileLocation& actionDirectory,
                              const DownloadItemList& job, const std::string& storeDirectory, bool record);

// Appends "<time>: Failed CheckHash for cached file <name>.  Deleting file
// from cache.\n" to store\cacheerror_<name>.
void WriteCacheError(const std::string& storeDirectory, const FileLocation& cacheFile);
