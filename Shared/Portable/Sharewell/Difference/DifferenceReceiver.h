#pragma once
// Difference data: the description of a new file as operations against an
// old one, and the interface every producer and consumer of those operations
// shares.
//
// The byte format (no header, no trailer, no checksum; an empty stream is a
// valid difference and expands to an empty file) is a sequence of
//
//   operation byte   high nibble: 0x10 Insert, 0x20 Skip, 0x40 Copy
//                    low nibble: n, the count of length bytes, 1 to 4
//   length           n bytes, least significant first
//   inserted bytes   length bytes, only after Insert
//
// Insert: the bytes that follow are the next bytes of the new file. Skip:
// the old-file position advances by the length. Copy: the length bytes of the
// old file at its position are the next bytes of the new file, and the
// position advances. The old-file position starts at 0 and only moves on.

#include <cstdint>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"

// Raised by the decoder for a stream that is not difference data.
VNT_DECLARE_EXCEPTION(IllFormedDifferenceData, DebuggableException);

// The operation codes of the byte format.
enum DifferenceOperationCode : unsigned char {
    kDifferenceInsert = 0x10,
    kDifferenceSkip = 0x20,
    kDifferenceCopy = 0x40,
};

// The longest length one operation may carry so that every reader takes it:
// the one-pass applier refuses lengths above it.
inline constexpr std::uint32_t kLongestDifferenceOperation = 0x7FFFFFFFu;

// A consumer of difference operations. The operations describe the new file
// in order: Copy and Skip consume the old file from its start, Insert and
// Copy produce the new file from its start. Begin and End do nothing here.
class DifferenceReceiver {
public:
    virtual ~DifferenceReceiver();
    virtual void Begin();
    // A range of the new file's bytes; valid during the call only.
    virtual void Insert(ConstData bytes) = 0;
    virtual void Skip(std::uint32_t count) = 0;
    virtual void Copy(std::uint32_t count) = 0;
    virtual void End();
};
