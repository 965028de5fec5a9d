#include "Sharewell/Base/OutputRange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Sharewell/Base/BufferWriter.h"
#include "Sharewell/Base/Exceptions.h"

TEST(BaseOutputRange, CopyIntoBufferCutsWhatDoesNotFit) {
    char buffer[6] = {'.', '.', '.', '.', '.', '#'};
    MutableData output(buffer, 5);
    MutableData rest = CopyIntoBuffer(output, "abc");
    EXPECT_EQ(output.begin, buffer + 3);
    EXPECT_EQ(rest.begin, output.begin);
    EXPECT_EQ(rest.end, buffer + 5);
    CopyIntoBuffer(output, "defgh");
    EXPECT_TRUE(output.empty());
    CopyIntoBuffer(output, "ijk");  // a full range takes nothing and does not fail
    EXPECT_EQ(std::string(buffer, 6), "abcde#");
}

TEST(BaseOutputRange, CopyIntoBufferAllowsOverlap) {
    char buffer[] = "abcdef";
    MutableData output(buffer + 2, 4);
    CopyIntoBuffer(output, ConstData(buffer, 4));
    EXPECT_STREQ(buffer, "ababcd");
}

TEST(BaseOutputRange, PutByteRaisesDataOverflowWhenFull) {
    char buffer[3] = {'.', '.', '#'};
    MutableData output(buffer, 2);
    PutByte(output, 'x');
    PutByte(output, 'y');
    EXPECT_THROW(PutByte(output, 'z'), DataOverflow);
    EXPECT_EQ(std::string(buffer, 3), "xy#");
    MutableData none;
    EXPECT_THROW(PutByte(none, 'a'), DataOverflow);
}

TEST(BaseBufferWriter, WritesUntilATextNoLongerFitsWithItsTerminator) {
    char buffer[9];
    std::memset(buffer, '#', sizeof buffer);
    BufferWriter writer(buffer, 8);
    EXPECT_STREQ(writer.GetText(), "");
    writer.WriteText("abc").WriteUnsigned(1234);  // 7 bytes and the terminator: exactly full
    EXPECT_STREQ(writer.GetText(), "abc1234");
    EXPECT_EQ(writer.Length(), 7u);
    EXPECT_THROW(writer.WriteText("x"), BufferWriterOverflow);
    EXPECT_THROW(writer.WriteUnsigned(0), BufferWriterOverflow);
    writer.WriteText("");  // an empty text still fits
    EXPECT_STREQ(buffer, "abc1234");
    EXPECT_EQ(buffer[8], '#');  // nothing written past the capacity
}

TEST(BaseBufferWriter, AFailedWriteLeavesTheTextUnchanged) {
    char buffer[4];
    BufferWriter writer(buffer, sizeof buffer);
    EXPECT_THROW(writer.WriteText("abcd"), BufferWriterOverflow);
    EXPECT_STREQ(writer.GetText(), "");
    writer.WriteText(static_cast<const char*>(nullptr)).WriteText("abc");
    EXPECT_STREQ(writer.GetText(), "abc");

    char digits[21];
    BufferWriter wide(digits, sizeof digits);
    wide.WriteUnsigned(UINT64_MAX);
    EXPECT_STREQ(wide.GetText(), "18446744073709551615");
    char shortDigits[20];
    BufferWriter narrow(shortDigits, sizeof shortDigits);
    EXPECT_THROW(narrow.WriteUnsigned(UINT64_MAX), BufferWriterOverflow);

    BufferWriter nothing(nullptr, 0);
    EXPECT_THROW(nothing.WriteText(""), BufferWriterOverflow);
    EXPECT_STREQ(nothing.GetText(), "");
}
