#include "Sharewell/Pipeline/ChecksumReceiver.h"

#include <array>

namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7u;

// table[i]: the register after shifting the byte i through it, top bit first.
constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 0x80000000u) ? (value << 1) ^ kPolynomial : value << 1;
        }
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

void ChecksumReceiver::Receive(ConstData data) {
    std::uint32_t crc = register_;
    for (const unsigned char *p = data.bytes(), *end = p + data.size(); p != end; ++p) {
        crc = (crc << 8) ^ kTable[(crc >> 24) ^ *p];
    }
    register_ = crc;
}

std::uint32_t ChecksumReceiver::Compute(ConstData data) {
    ChecksumReceiver receiver;
    receiver.Receive(data);
    return receiver.GetChecksum();
}
