#pragma once
// ForwardingBatch: the report files of the buffer directory a relay sends on
// in one post to its parent relay, chosen so that the parent takes the post
// whole.
//
// The files are taken in name order (the order they came in, so each
// computer's reports stay in theirs), up to a count, while the bundle of
// their "PRFILE:" records stays within two bounds in bytes: its records
// (what the parent's post holds before it is compressed, which its post
// length bounds), and what the parent decompresses of it, every archive at
// every nesting level counted as the parent's root server and filling
// service count it (the records, and what each archive among them holds).
// Agents' archives of repetitive reports inflate a thousand times, so a
// file's own bytes do not tell: each archive file is read once to count
// them, as far as the room the batch has left. A first file past the bounds alone (a report as long as the
// longest post, an archive that inflates to more than a bundle may, a
// damaged one) is sent as it is, not in a bundle: the parent meets it as it
// would meet it from the agent.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Sharewell/Files/FileLocation.h"

// A report file of the directory that cannot be read: one that can never be
// forwarded.
struct UnreadableReportFile {
    FileLocation location;
};

struct ForwardingBounds {
    std::uint32_t files = 500;
    // The bytes of the bundle's records, before it is compressed.
    std::uint64_t recordBytes = 0;
    // What the parent decompresses of the bundle, all its archives counted.
    std::uint64_t decompressedBytes = 0;
};

// The bounds for a parent that takes posts of up to `postLength` bytes and
// bundles that decompress to `compressedSize` at most (its "MaxPostLength"
// and "MaxCompressedSize", taken to be the relay's own): the records leave
// room for what compression may add to data it cannot shrink.
ForwardingBounds BoundsForParent(std::uint32_t files, std::uint64_t postLength, std::uint64_t compressedSize);

struct ForwardingBatch {
    std::vector<FileLocation> files;
    // One file sent as it is instead of in a bundle.
    bool asItIs = false;
};

// Chooses the batch from the directory's report files ("_" names are not).
// `stop` is asked between files; a stop gives an empty batch.
// UnreadableReportFile for a file that cannot be read.
ForwardingBatch ChooseForwardingBatch(const FileLocation& directory, const ForwardingBounds& bounds,
                                      const std::function<bool()>& stop);

// Writes the bundle of the batch's files into `bundle`; false on a stop.
// UnreadableReportFile for a file that cannot be read.
bool WriteForwardingBundle(const ForwardingBatch& batch, const FileLocation& bundle, const std::function<bool()>& stop);
