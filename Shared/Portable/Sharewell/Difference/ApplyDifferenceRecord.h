#pragma once
// The one-pass applier of difference data that sits inside a larger stream
// (a difference member of a file set or bundle).

#include <cstdint>

#include "Sharewell/Base/DataInterfaces.h"

class FileReader;

// Reads exactly `size` bytes of the input and decodes them as difference
// data with DifferenceMaker, rebuilding the new file with DifferenceExpander:
// inserted bytes come from the input and copied bytes from the old file at
// its position, in pieces of at most 32,768 bytes; every piece goes to the
// output's Receive and to the digest's Receive (neither is begun or ended
// here). Skip moves the old file's position on.
//
// FormatError for a low nibble of 0 or above 4, a length above 0x7FFFFFFF, a
// code other than Insert, Skip and Copy, or an operation that would run past
// `size` (the stream after the record is never consumed). The input's and
// the old file's errors pass through (a Copy past the old file's end raises
// its end-of-file error).
void ApplyDifferenceRecord(DataReceiver& output, DataReader& input, std::uint64_t size, FileReader& oldFile,
                           DataReceiver& digest);
