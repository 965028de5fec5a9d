#pragma once
// The Range header of a file request, for downloads that resume.
//
// Understood forms: "bytes=N-" (from N to the end), "bytes=N-M" (N to M
// inclusive, M clipped to the last byte) and "bytes=-N" (the last N bytes).
// A header of another unit, with several ranges or with a malformed range is
// ignored, as the protocol allows, and the whole file is sent.

#include <cstdint>
#include <string_view>

struct ByteRange {
    enum Kind { kWhole, kPartial, kUnsatisfiable };
    Kind kind = kWhole;
    std::uint64_t first = 0;   // for kPartial
    std::uint64_t length = 0;  // for kPartial: at least 1
};

// The range a Range header (null: none) asks of a file of size bytes.
ByteRange ParseByteRange(const char* header, std::uint64_t size);
