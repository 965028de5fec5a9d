#pragma once
// Unpacking an archive record stream (ArchiveWriter.h) into a folder.
//
// Until the first directory entry, files unpack flat, each under its last
// path component; from the first directory entry on, files keep their
// sanitised relative paths. Directory entries create one level (the parent
// must exist). Every name is made safe first (ArchiveNames.h), so no entry
// lands outside the destination folder.

#include <cstdint>

#include "Sharewell/Files/FileLocation.h"

// Unpacks every entry of the archive below the destination folder. With the
// limit flag set, at most `limit` payload bytes may be read
// (UntrustedByteLimitExceeded beyond). FormatError for a damaged stream;
// reader, time-parsing and file errors pass through. Nothing is rolled back.
void ExtractArchive(const FileLocation& archive, const FileLocation& destination, bool limitOn, std::uint64_t limit);

// ExtractArchive without a limit.
void ExtractArchiveUnlimited(const FileLocation& archive, const FileLocation& destination);
