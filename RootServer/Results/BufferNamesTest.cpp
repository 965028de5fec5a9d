/*
 * Pins the file-name and record-head formats down with fixed values, including input that is too
 * short, too long or not hexadecimal.
 */
#include <gtest/gtest.h>

#include "RootServer/Results/BufferFileNames.h"
#include "RootServer/Results/ResultsErrors.h"

namespace {

TEST(RootServerResultsNamesTest, FileNumbersAndHexPrefixes) {
    EXPECT_EQ(FormatFileNumber(42), "000000000000002A");
    EXPECT_EQ(FormatFileNumber(1), "0000000000000001");
    EXPECT_EQ(FormatFileNumber(~0ull), "FFFFFFFFFFFFFFFF");

    EXPECT_EQ(ParseHexPrefix("2AF."), 687u);
    EXPECT_EQ(ParseHexPrefix("2af"), 687u);
    // The underscore stops the parse at once, so the digits behind it count for nothing.
    EXPECT_EQ(ParseHexPrefix("_0000000000000005"), 0u);
    EXPECT_EQ(ParseHexPrefix("."), 0u);
    EXPECT_EQ(ParseHexPrefix(".."), 0u);
    EXPECT_EQ(ParseHexPrefix(""), 0u);
    // Seventeen digits: the leading 1 is multiplied out of the 64 bits, leaving sixteen Fs.
    EXPECT_EQ(ParseHexPrefix("1FFFFFFFFFFFFFFFF"), ~0ull);  // modulo 2^64

    EXPECT_TRUE(IsPendingReportName("_000000000000002A"));
    EXPECT_FALSE(IsPendingReportName("000000000000002A"));
    EXPECT_FALSE(IsPendingReportName("_000000000000002A.tmp"));
    EXPECT_FALSE(IsPendingReportName("_upload"));
}

TEST(RootServerResultsNamesTest, BigEndianLengthsAndRecordHeads) {
    // Eight different bytes, so a swapped order would show.
    const std::string head = MakeBundleRecordHead(0x0102030405060708ull);
    ASSERT_EQ(head.size(), 15u);
    EXPECT_EQ(head.substr(0, 7), "PRFILE:");
    EXPECT_EQ(ReadBigEndianLength(ConstData(head.data() + 7, 8)), 0x0102030405060708ull);
    // The ninth byte is the string's terminating null, readable but ignored.
    EXPECT_EQ(ReadBigEndianLength(ConstData(head.data() + 7, 9)), 0x0102030405060708ull);
    EXPECT_THROW(ReadBigEndianLength(ConstData(head.data() + 7, 7)), ConstDataTooSmall);
}

}  // namespace
