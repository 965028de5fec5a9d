#pragma once
// The layout of a compressed file:
//   bytes 0-7   the tag: "##SC001" and a NUL (deflated payload, one zlib
//               stream) or "##SN001" and a NUL (stored payload);
//   bytes 8-11  the checksum of the uncompressed payload, big-endian: the
//               finished value of ChecksumReceiver (the complemented register);
//   then        the payload.

#include <cstddef>
#include <cstdint>

#include "Sharewell/Base/ConstData.h"

namespace CompressedFileFormat {

constexpr std::size_t kTagSize = 8;
constexpr std::size_t kChecksumSize = 4;
constexpr std::size_t kHeaderSize = kTagSize + kChecksumSize;

// The tags with their terminating NUL: sizeof gives kTagSize.
constexpr char kDeflatedTag[] = "##SC001";
constexpr char kStoredTag[] = "##SN001";
static_assert(sizeof(kDeflatedTag) == kTagSize && sizeof(kStoredTag) == kTagSize);

enum class Kind { Unknown, Deflated, Stored };

// The kind named by the leading bytes. Like the readers this format came
// from, only the first seven tag bytes are compared; fewer than kTagSize
// bytes are Unknown.
Kind RecognizeTag(ConstData leadingBytes);

// The tag of a kind (Deflated or Stored), kTagSize bytes with the NUL.
ConstData TagOf(Kind kind);

// "##SC001" or "##SN001"; "unknown" for Unknown.
const char* NameOf(Kind kind);

void EncodeBigEndian32(std::uint32_t value, char* target);
std::uint32_t DecodeBigEndian32(const char* source);

}  // namespace CompressedFileFormat
