/*
 * Translates between a file's leading tag bytes and a Kind, and between 32-bit checksums and their
 * four-byte big-endian form. The functions keep no state; the reader calls RecognizeTag first and
 * decodes the checksum only once a tag is accepted.
 */
#include "Sharewell/Compressed/CompressedFileFormat.h"

#include <cstring>

namespace CompressedFileFormat {

namespace {

constexpr std::size_t kComparedTagBytes = 7;

}  // namespace

Kind RecognizeTag(ConstData leadingBytes) {
    if (leadingBytes.size() < kTagSize) return Kind::Unknown;
    if (std::memcmp(leadingBytes.begin, kDeflatedTag, kComparedTagBytes) == 0) return Kind::Deflated;
    if (std::memcmp(leadingBytes.begin, kStoredTag, kComparedTagBytes) == 0) return Kind::Stored;
    return Kind::Unknown;
}

ConstData TagOf(Kind kind) {
    return kind == Kind::Stored ? ConstData(kStoredTag, kTagSize) : ConstData(kDeflatedTag, kTagSize);
}

const char* NameOf(Kind kind) {
    switch (kind) {
        case Kind::Deflated: return kDeflatedTag;
        case Kind::Stored: return kStoredTag;
        case Kind::Unknown: break;
    }
    return "unknown";
}

void EncodeBigEndian32(std::uint32_t value, char* target) {
    for (int i = 3; i >= 0; --i) {
        target[i] = static_cast<char>(value & 0xFFu);
        value >>= 8;
    }
}

std::uint32_t DecodeBigEndian32(const char* source) {
    std::uint32_t value = 0;
    // The cast to unsigned char matters where char is signed: 0x89 would otherwise widen to
    // 0xFFFFFF89 and overwrite the higher bytes.
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(source[i]);
    return value;
}

}  // namespace CompressedFileFormat
