/*
 * Converts versions between numbers and their big-endian column bytes, and binds them as statement
 * parameters. Encoding drops trailing zero components and decoding fills them in again, so a round
 * trip gives the same version padded to the full width. The buffer and count filled by the encoder
 * go to the binder and must stay alive until the statement has executed.
 */
#include "Database/RowVersion/RowVersionColumns.h"

#include <algorithm>

#include "Database/Interface/ODBCBinding.h"
#include "Database/RowVersion/RowVersionColumnsInternal.h"
#include "Sharewell/Base/Exceptions.h"

std::uint64_t DecodeRowVersion(const unsigned char* bytes) {
    std::uint64_t value = 0;
    // Each step moves the earlier bytes up by eight bits: a 1 followed by a final 0 gives 1 << 8 =
    // 256.
    for (std::size_t i = 0; i < kRowVersionBytes; ++i) value = (value << 8) | bytes[i];
    return value;
}

std::uint32_t* DecodeManyVersionColumn(std::uint32_t (&components)[kManyVersionColumnComponents],
                                       const unsigned char* bytes, std::size_t byteCount) {
    std::fill(std::begin(components), std::end(components), 0U);
    const std::size_t words = std::min(byteCount / 4, kManyVersionColumnComponents);
    for (std::size_t i = 0; i < words; ++i) {
        const unsigned char* word = bytes + 4 * i;
        // Each byte is widened to unsigned 32 bits before the shift; as a plain int, a first byte
        // of 0x80 or more would be shifted into the sign bit.
        components[i] = (std::uint32_t{word[0]} << 24) | (std::uint32_t{word[1]} << 16) |
                        (std::uint32_t{word[2]} << 8) | std::uint32_t{word[3]};
    }
    return components;
}

const std::uint32_t* TrimManyVersion(const std::uint32_t* begin, const std::uint32_t* end) {
    while (end != begin && *(end - 1) == 0) --end;
    return end;
}

void EncodeManyVersionColumn(const std::uint32_t* begin, const std::uint32_t* end,
                             unsigned char (&buffer)[kManyVersionColumnBytes], SQLLEN& byteCount) {
    byteCount = 0;
    end = TrimManyVersion(begin, end);
    const auto count = static_cast<std::size_t>(end - begin);
    // Checked after trimming, so 129 components whose last one is zero still fit.
    if (count > kManyVersionColumnComponents) throw DataOverflow();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t component = begin[i];
        buffer[4 * i] = static_cast<unsigned char>(component >> 24);
        buffer[4 * i + 1] = static_cast<unsigned char>(component >> 16);
        buffer[4 * i + 2] = static_cast<unsigned char>(component >> 8);
        buffer[4 * i + 3] = static_cast<unsigned char>(component);
    }
    byteCount = static_cast<SQLLEN>(4 * count);
}

void BindRowVersionRange(ODBCParameters& parameters, std::uint64_t lower, std::uint64_t upper) {
    parameters.UnsignedBigInteger(lower);
    parameters.UnsignedBigInteger(upper);
}

void BindManyVersionParameter(ODBCParameterBinder& parameters, const unsigned char (&buffer)[kManyVersionColumnBytes],
                              const SQLLEN& byteCount) {
    parameters.BindBytes(buffer, kManyVersionColumnBytes, byteCount);
}
