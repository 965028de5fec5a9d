#include "Sharewell/Pipeline/ChecksumReceiver.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7u;

// kTables[0][i]: the register after shifting the byte i through it, top bit
// first. kTables[k][i]: the same followed by k zero bytes, so that eight
// bytes go through the register in one step of eight independent look-ups
// (the chain of one look-up per byte is what limits the plain table).
using ChecksumTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr ChecksumTables MakeTables() {
    ChecksumTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 0x80000000u) ? (value << 1) ^ kPolynomial : value << 1;
        }
        tables[0][i] = value;
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (std::uint32_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] << 8) ^ tables[0][tables[k - 1][i] >> 24];
    return tables;
}

constexpr ChecksumTables kTables = MakeTables();

std::uint32_t BigEndianWord(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

}  // namespace

void ChecksumReceiver::Receive(ConstData data) {
    std::uint32_t crc = register_;
    const unsigned char* p = data.bytes();
    const unsigned char* const end = p + data.size();
    for (; end - p >= 8; p += 8) {
        const std::uint32_t high = crc ^ BigEndianWord(p);
        const std::uint32_t low = BigEndianWord(p + 4);
        crc = kTables[7][high >> 24] ^ kTables[6][(high >> 16) & 0xFF] ^ kTables[5][(high >> 8) & 0xFF] ^
              kTables[4][high & 0xFF] ^ kTables[3][low >> 24] ^ kTables[2][(low >> 16) & 0xFF] ^
              kTables[1][(low >> 8) & 0xFF] ^ kTables[0][low & 0xFF];
    }
    for (; p != end; ++p) crc = (crc << 8) ^ kTables[0][(crc >> 24) ^ *p];
    register_ = crc;
}

std::uint32_t ChecksumReceiver::Compute(ConstData data) {
    ChecksumReceiver receiver;
    receiver.Receive(data);
    return receiver.GetChecksum();
}
