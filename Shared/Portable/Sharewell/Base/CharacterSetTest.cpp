/*
 * Compares the shared sets with plain range checks over every byte value, then tests their
 * one-time construction and the operations that build a set.
 */
#include "Sharewell/Base/CharacterSet.h"
#include "Sharewell/Base/CharacterSetInternal.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Written without CharacterSet, so the expected values do not come from the code under test.
bool IsAsciiAlphanumeric(int byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

}  // namespace

TEST(BaseCharacterSet, ProcessWideSetsHoldExactlyTheirMembers) {
    // Covers all 256 values, so an extra member is found as well as a missing one.
    for (int byte = 0; byte < 256; ++byte) {
        const auto c = static_cast<unsigned char>(byte);
        EXPECT_EQ(AlphanumericCharacterSet().Contains(c), IsAsciiAlphanumeric(byte)) << byte;
        EXPECT_EQ(IdentifierCharacterSet().Contains(c), IsAsciiAlphanumeric(byte) || byte == '_') << byte;
        EXPECT_EQ(WhitespaceCharacterSet().Contains(c), byte == 9 || byte == 10 || byte == 13 || byte == 32) << byte;
        EXPECT_EQ(VisibleASCIISet().Contains(c), byte >= 33 && byte <= 126) << byte;
    }
}

TEST(BaseCharacterSet, ProcessWideSetsAreBuiltOnceEvenUnderRacingFirstUse) {
    // One slot per thread, read only after the joins, so the threads share no element.
    std::vector<const CharacterSet*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &IdentifierCharacterSet(); });
    for (auto& thread : threads) thread.join();
    for (const CharacterSet* set : seen) EXPECT_EQ(set, &IdentifierCharacterSet());
}

TEST(BaseCharacterSet, BuildingSets) {
    CharacterSet set("ab");
    EXPECT_TRUE(set.Contains('a'));
    EXPECT_FALSE(set.Contains('c'));
    set.Add('c').Remove('a');
    EXPECT_FALSE(set.Contains('a'));
    EXPECT_TRUE(set.Contains('c'));

    CharacterSet high;
    high.AddRange(250, 255);  // the range includes its last byte, 255 too
    EXPECT_TRUE(high.Contains(static_cast<unsigned char>(255)));
    // Where char is signed this value is negative; Contains turns it back into 250, which is bit
    // 26 of word 7.
    EXPECT_TRUE(high.Contains(static_cast<char>(250)));
    EXPECT_FALSE(high.Contains(static_cast<unsigned char>(249)));

    const CharacterSet others = WhitespaceCharacterSet().Complement();
    EXPECT_FALSE(others.Contains(' '));
    EXPECT_TRUE(others.Contains('x'));
    EXPECT_TRUE(others.Contains('\0'));
    // Complementing twice must restore all 256 bits.
    EXPECT_EQ(others.Complement(), WhitespaceCharacterSet());
}
