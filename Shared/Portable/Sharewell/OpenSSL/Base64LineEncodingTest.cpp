/*
 * Checks the exact text of single and multiple base64 lines, above all around the 48-byte line
 * limit and for input lengths that would need padding.
 */
#include "Sharewell/OpenSSL/Base64LineEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Base64LineEncodingTest, LinesOfFortyEightBytesWithoutPadding) {
    const std::string sixtyFourA(64, 'A');
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The explicit length 4 keeps the trailing NUL byte in the input. 49 zero bytes spill one byte
    // onto a second line, where "AA==" is cut to "AA".
    const Case cases[] = {
        {"", "\n\n"},
        {"f", "\nZg\n\n"},
        {"fo", "\nZm8\n\n"},
        {"foo", "\nZm9v\n\n"},
        {std::string("\xFF\xFE\xFD\0", 4), "\n//79AA\n\n"},
        {std::string(48, '\0'), "\n" + sixtyFourA + "\n\n"},
        {std::string(49, '\0'), "\n" + sixtyFourA + "\nAA\n\n"},
        {std::string(96, '\0'), "\n" + sixtyFourA + "\n" + sixtyFourA + "\n\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeBase64Lines(ConstData(c.bytes)), c.text) << c.bytes.size();
}

TEST(Base64LineEncodingTest, OneLineEndsWithCarriageReturnOnRequest) {
    EXPECT_EQ(EncodeBase64Line(ConstData("fo"), true), "Zm8\r\n");
    EXPECT_EQ(EncodeBase64Line(ConstData("fo"), false), "Zm8\n");
    // Empty input still yields the line end, since the padding loop stops on an empty line.
    EXPECT_EQ(EncodeBase64Line(ConstData(""), true), "\r\n");
}

}  // namespace
