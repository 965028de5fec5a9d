#include "Sharewell/Pipeline/ChecksumReceiver.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Sharewell/Pipeline/PipelineTestSupport.h"

namespace {

// The definition, one bit at a time: polynomial 0x04C11DB7, top bit first,
// register starting at all ones, result complemented.
std::uint32_t BitwiseChecksum(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= std::uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return ~crc;
}

TEST(PipelineChecksumReceiver, CheckValueIsThatOfTheMostSignificantBitFirstCRC) {
    // zlib's crc32 (least significant bit first) gives 0xCBF43926 here.
    EXPECT_EQ(ChecksumReceiver::Compute("123456789"), 0xFC891918u);
    ChecksumReceiver receiver;
    SendDataToReceiver(receiver, "123456789");
    EXPECT_EQ(receiver.GetChecksum(), 0xFC891918u);
    EXPECT_EQ(receiver.GetValue(), ~0xFC891918u);
}

TEST(PipelineChecksumReceiver, NoBytesGiveZeroAndBeginRestarts) {
    ChecksumReceiver receiver;
    EXPECT_EQ(receiver.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(receiver.GetChecksum(), 0u);
    SendDataToReceiver(receiver, "something");
    SendDataToReceiver(receiver, "123456789");
    EXPECT_EQ(receiver.GetChecksum(), 0xFC891918u);
}

TEST(PipelineChecksumReceiver, TablesMatchTheBitwiseDefinitionInAnyChunking) {
    std::mt19937 random(12345);
    std::string data(5000, '\0');
    for (char& c : data) c = static_cast<char>(random());
    const std::uint32_t expected = BitwiseChecksum(data);
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{9}, std::size_t{4096}}) {
        ChecksumReceiver receiver;
        SendInPieces(receiver, data, piece);
        EXPECT_EQ(receiver.GetChecksum(), expected) << "pieces of " << piece;
    }
}

}  // namespace
