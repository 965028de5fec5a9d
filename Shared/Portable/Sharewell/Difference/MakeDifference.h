#pragma once
// The difference engine: one old file and one new file in, the operations
// that turn the old into the new out.

#include "Sharewell/Difference/DifferenceReceiver.h"

class FileReader;

// Describes the new file against the old one through the receiver, from
// Begin to End: literal bytes come from the new file, Skip and Copy refer to
// the old file. Both files stream through windows of 71,680 bytes, so memory
// is bounded whatever their size; at most 8,192 unresolved bytes stay behind
// the scan in either window (older ones become literals on the new side and
// skipped bytes on the old side), which bounds how far back a common block
// can be found. Only common blocks of at least 32 bytes are copied. Each
// operation is reported at once; a DifferenceWriter merges them. Read errors
// of either file pass through.
void MakeDifference(FileReader& newFile, FileReader& oldFile, DifferenceReceiver& receiver);

// The shortest common block the engine copies.
inline constexpr std::size_t kShortestCopiedBlock = 32;
