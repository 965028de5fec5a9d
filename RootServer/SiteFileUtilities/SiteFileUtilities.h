#pragma once
// Small file operations the gather code shares: the two caches under the
// content location, copying a site directory's files (by name, or by content
// into the gather cache), keeping the difference cache under its limit,
// writing the difference file of two files, and merging two directory
// listings. None takes a lock; callers hold the gather state's lock where it
// matters. File errors pass through.

#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Trust/ManyVersion.h"

// The content location joined with "GatherCache" (every gathered file once,
// named by the lower-case hexadecimal SHA-1 of its content and ".sha1"),
// created when missing; DirectoryNotFoundError when that path is a file.
FileLocation GetGatherCacheDirectory(const FileLocation& contentLocation);
// The content location joined with "DiffCache", created when missing.
FileLocation GetDiffCacheDirectory(const FileLocation& contentLocation);

// Copies every plain file of the source over the same name in the target,
// in directory order; names beginning with "__" only when asked.
void CopySiteFiles(const FileLocation& source, const FileLocation& target, bool includeDoubleUnderscore);

// Stores every plain file of the source in the store under its content's
// SHA-1 and ".sha1" unless a file of that name is there already; files
// whose names begin with "__" only when asked, under their own names.
void CopySiteFilesBySha1(const FileLocation& source, const FileLocation& store, bool includeDoubleUnderscore);

// When the difference cache holds more than limit MB, deletes its oldest
// files (by last-write time) until at most three quarters of the limit
// remain.
void TrimDiffCache(const FileLocation& contentLocation, std::uint32_t limitMB);

// Writes the difference data that turns the old file into the new one
// (under a temporary name, renamed when complete).
void MakeDifferenceFile(const FileLocation& oldFile, const FileLocation& newFile, const FileLocation& difference);

// Merges the many-directory listings of two files into the output (written
// under a temporary name, renamed when complete) and returns the merged
// ManyVersion.
ManyVersion MergeDirectoryListings(const FileLocation& listingA, const FileLocation& listingB,
                                   const FileLocation& output);

// The file name a file URL gives: the text after the last "/" of its path
// (query and fragment left out), with "+" as a blank and "%" escapes
// decoded (a "%" without two hexadecimal digits is dropped).
std::string GetURLFileName(ConstData url);
