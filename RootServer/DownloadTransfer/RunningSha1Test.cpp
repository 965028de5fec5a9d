#include "RootServer/DownloadTransfer/RunningSha1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Bytes(std::size_t size, unsigned seed) {
    std::string data(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : data) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return data;
}

std::string Expected(const std::string& data) { return ComputeHash(ConstData(data), GetSHA1Digest()).ToHex(); }

// Both engines where the processor has the SHA instructions, else the
// library alone.
std::vector<RunningSha1::Engine> Engines() {
    std::vector<RunningSha1::Engine> engines{RunningSha1::Engine::Library};
    if (RunningSha1::ProcessorHasShaInstructions()) engines.push_back(RunningSha1::Engine::Best);
    return engines;
}

}  // namespace

// Lengths around the 64-byte block and its padding boundary, fed in pieces
// of every awkward size, give OpenSSL's digest; the digest starts again
// after each value.
TEST(RunningSha1, EqualsTheLibraryDigestForAnyLengthAndPieces) {
    const std::size_t lengths[] = {0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 10000, 123457};
    const std::size_t pieces[] = {1, 7, 63, 64, 65, 4096, 1 << 20};
    for (const RunningSha1::Engine engine : Engines()) {
        RunningSha1 digest(engine);
        EXPECT_EQ(digest.UsesShaInstructions(), engine == RunningSha1::Engine::Best);
        for (const std::size_t length : lengths) {
            const std::string data = Bytes(length, static_cast<unsigned>(length));
            for (const std::size_t piece : pieces) {
                SCOPED_TRACE(std::to_string(length) + "/" + std::to_string(piece));
                for (std::size_t at = 0; at < length; at += piece)
                    digest.Add(data.data() + at, std::min(piece, length - at));
                EXPECT_EQ(digest.Finish().ToHex(), Expected(data));
            }
        }
    }
}

// Two digests that had taken different bytes before, so that their blocks
// lie at different offsets of the shared bytes, each end with the digest of
// everything it was given, whether the pair runs in one pass or not.
TEST(RunningSha1, PairOfDigestsAtAnyOffsetsEachEqualTheLibraryDigest) {
    struct Case {
        std::size_t firstBefore;
        std::size_t secondBefore;
        std::size_t shared;
    };
    const Case cases[] = {{0, 0, 0},     {0, 0, 64},       {0, 16, 10000},    {16, 0, 10000}, {63, 1, 100000},
                          {5, 5, 129},   {0, 40, 63},      {100, 3, 1 << 20}, {1, 2, 3},      {64, 128, 640},
                          {7, 0, 10016}, {9999, 0, 10001}, {0, 65, 200000}};
    for (const RunningSha1::Engine engine : Engines()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.firstBefore) + "/" + std::to_string(c.secondBefore) + "/" +
                         std::to_string(c.shared));
            const std::string firstBefore = Bytes(c.firstBefore, 1);
            const std::string secondBefore = Bytes(c.secondBefore, 2);
            const std::string shared = Bytes(c.shared, 3);
            RunningSha1 first(engine);
            RunningSha1 second(engine);
            first.Add(firstBefore.data(), firstBefore.size());
            second.Add(secondBefore.data(), secondBefore.size());
            // The shared bytes in three calls of uneven size.
            const std::size_t cuts[] = {0, c.shared / 3, c.shared / 3 + 77 > c.shared ? c.shared : c.shared / 3 + 77,
                                        c.shared};
            for (std::size_t i = 0; i + 1 < 4; ++i)
                RunningSha1::AddToBoth(first, second, shared.data() + cuts[i], cuts[i + 1] - cuts[i]);
            EXPECT_EQ(first.Finish().ToHex(), Expected(firstBefore + shared));
            EXPECT_EQ(second.Finish().ToHex(), Expected(secondBefore + shared));
        }
    }
}
