#include "Sharewell/CodePage/TextConversion.h"
#include "Sharewell/CodePage/TextConversionInternal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test leaves the process's ANSI page as it found it: Windows-1252.
class CodePageTest : public ::testing::Test {
protected:
    void TearDown() override { SetAnsiCodePage(kCodePageWindows1252); }
};

std::string AllBytes() {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
    return bytes;
}

TEST_F(CodePageTest, DefaultIsWindows1252) { EXPECT_EQ(GetAnsiCodePage(), kCodePageWindows1252); }

TEST_F(CodePageTest, EveryByteRoundTripsThroughWindows1252) {
    const std::string bytes = AllBytes();
    std::u16string wide = ConvertAnsiToUTF16(bytes);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(ConvertUTF16ToAnsi(wide), bytes);
    EXPECT_EQ(ConvertUTF8ToAnsi(ConvertAnsiToUTF8(bytes)), bytes);
    EXPECT_EQ(ConvertUTF16ToUTF8(wide), ConvertAnsiToUTF8(bytes));
}

TEST_F(CodePageTest, Windows1252Characters) {
    struct Case {
        unsigned char byte;
        char16_t character;
    };
    const Case cases[] = {
        {0x00, 0x0000},
        {0x41, 0x0041},
        {0x7F, 0x007F},
        {0x80, 0x20AC},
        {0x82, 0x201A},
        {0x83, 0x0192},
        {0x8A, 0x0160},
        {0x8C, 0x0152},
        {0x8E, 0x017D},
        {0x91, 0x2018},
        {0x93, 0x201C},
        {0x96, 0x2013},
        {0x97, 0x2014},
        {0x99, 0x2122},
        {0x9F, 0x0178},
        {0xA0, 0x00A0},
        {0xE9, 0x00E9},
        {0xFF, 0x00FF},
        // The five bytes the page leaves undefined become the C1 controls.
        {0x81, 0x0081},
        {0x8D, 0x008D},
        {0x8F, 0x008F},
        {0x90, 0x0090},
        {0x9D, 0x009D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(ConvertAnsiToUTF16(byte), std::u16string(1, c.character));
        EXPECT_EQ(ConvertUTF16ToAnsi(std::u16string(1, c.character)), byte);
    }
}

TEST_F(CodePageTest, CharactersThePageLacksBecomeQuestionMarks) {
    // U+0100, U+0080 (no byte in 1252: 0x80 is the euro sign), a CJK
    // character, a character beyond U+FFFF (one "?" for the pair) and
    // unpaired surrogates.
    EXPECT_EQ(ConvertUTF16ToAnsi(u"a\u0100b"), "a?b");
    EXPECT_EQ(ConvertUTF16ToAnsi(u"\u0080"), "?");
    EXPECT_EQ(ConvertUTF16ToAnsi(u"\u4E2D"), "?");
    EXPECT_EQ(ConvertUTF16ToAnsi(u"x\U0001F600y"), "x?y");
    EXPECT_EQ(ConvertUTF16ToAnsi(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}), "a?b?");
    EXPECT_EQ(ConvertUTF8ToAnsi("caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD"), "caf\xE9 \x80 ?");
}

TEST_F(CodePageTest, MalformedUTF8ReadsAsReplacementCharacters) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string expected;
    };
    const char16_t R = 0xFFFD;
    const Case cases[] = {
        {"empty", "", u""},
        {"ascii", "abc", u"abc"},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"stray continuation", "a\x80z", {u'a', R, u'z'}},
        {"truncated at end", "a\xE2\x82", {u'a', R}},
        {"truncated before ascii", "\xE2\x82z", {R, u'z'}},
        {"overlong two bytes", "\xC0\xAF", {R, R}},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"surrogate encoded", "\xED\xA0\x80", {R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"invalid lead", "\xFF\xFE", {R, R}},
        {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConvertUTF8ToUTF16(c.utf8), c.expected);
    }
}

TEST_F(CodePageTest, UTF16ToUTF8) {
    EXPECT_EQ(ConvertUTF16ToUTF8(u"\u00E9\u20AC\U0001F600"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // Unpaired surrogates become U+FFFD.
    EXPECT_EQ(ConvertUTF16ToUTF8(std::u16string{char16_t(0xDC00), u'x', char16_t(0xD83D)}),
              "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

TEST_F(CodePageTest, ExplicitCodePages) {
    EXPECT_EQ(ConvertMultiByteToUTF16(kCodePageUTF8, "\xC3\xA9"), u"\u00E9");
    EXPECT_EQ(ConvertMultiByteToUTF16(kCodePageWindows1252, "\x80"), u"\u20AC");
    EXPECT_EQ(ConvertMultiByteToUTF16(kCodePageLatin1, "\x80"), u"\u0080");
    EXPECT_EQ(ConvertUTF16ToMultiByte(kCodePageUTF8, u"\u20AC"), "\xE2\x82\xAC");
    EXPECT_EQ(ConvertUTF16ToMultiByte(kCodePageLatin1, u"\u20AC\u00E9"), "?\xE9");
    EXPECT_THROW(ConvertMultiByteToUTF16(1253, "a"), UnsupportedCodePage);
    EXPECT_THROW(ConvertUTF16ToMultiByte(932, u"a"), UnsupportedCodePage);
}

TEST_F(CodePageTest, AnsiCodePageIsAProcessSetting) {
    SetAnsiCodePage(kCodePageLatin1);
    EXPECT_EQ(GetAnsiCodePage(), kCodePageLatin1);
    EXPECT_EQ(ConvertAnsiToUTF16("\x80"), u"\u0080");
    EXPECT_EQ(ConvertAnsiToUTF8("\x80"), "\xC2\x80");
    EXPECT_EQ(ConvertUTF8ToAnsi("\xE2\x82\xAC"), "?");
    const std::string bytes = AllBytes();
    EXPECT_EQ(ConvertUTF16ToAnsi(ConvertAnsiToUTF16(bytes)), bytes);
}

TEST_F(CodePageTest, OnlySingleBytePagesCanBeTheAnsiPage) {
    for (unsigned codePage : {0u, 65001u, 1253u, 437u}) {
        SCOPED_TRACE(codePage);
        try {
            SetAnsiCodePage(codePage);
            ADD_FAILURE() << "accepted";
        } catch (const UnsupportedCodePage& e) {
            EXPECT_EQ(e.GetCodePage(), codePage);
        }
        EXPECT_EQ(GetAnsiCodePage(), kCodePageWindows1252);
    }
}

}  // namespace
