/*
 * Checks the conversions between ANSI, UTF-8 and UTF-16 text against byte sequences written out as
 * escapes. One table is run in both directions, so its rows must be reversible; characters and
 * bytes that come back as question marks have a test of their own.
 */
#include "Sharewell/Pipeline/UTF8Text.h"
#include "Sharewell/Pipeline/UTF8TextInternal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ConversionCase {
    const char* what;
    std::string ansi;
    std::string utf8;
};

// Windows-1252, the default ANSI code page.
TEST(PipelineUTF8Text, ConvertsBetweenAnsiAndUTF8) {
    // The embedded NUL row gives its length of 3, since a std::string built from the bare literal
    // would stop at the NUL and hold just "a".
    const ConversionCase cases[] = {
        {"ASCII", "plain text", "plain text"},
        {"empty", "", ""},
        {"Latin-1 letter", "caf\xe9", "caf\xc3\xa9"},
        {"euro sign at 0x80", "\x80", "\xe2\x82\xac"},
        {"curly quotes", "\x93x\x94", "\xe2\x80\x9cx\xe2\x80\x9d"},
        {"embedded NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const ConversionCase& c : cases) {
        EXPECT_EQ(ToUTF8Text(c.ansi), c.utf8) << c.what;
        EXPECT_EQ(ToUTF8TextFromRange(c.ansi), c.utf8) << c.what;
        EXPECT_EQ(FromUTF8Text(c.utf8), c.ansi) << c.what;
        EXPECT_EQ(ConvertedText(c.utf8).str(), c.ansi) << c.what;
    }
}

TEST(PipelineUTF8Text, CharactersTheCodePageLacksBecomeQuestionMarks) {
    EXPECT_EQ(FromUTF8Text("\xe4\xb8\xad!"), "?!");    // U+4E2D
    EXPECT_EQ(FromUTF8Text("\xf0\x9f\x98\x80"), "?");  // outside the BMP: one character
    // Split in two because a hex escape takes in every hex digit after it: joined, the b would
    // become part of the escape.
    EXPECT_EQ(FromUTF8Text("a\xff"
                           "b"),
              "a?b");  // malformed UTF-8
    const ConvertedText converted("x\xe2\x82\xac");
    // Three UTF-8 bytes shrink to the single byte 0x80, so Length counts converted bytes.
    EXPECT_STREQ(converted.GetText(), "x\x80");
    EXPECT_EQ(converted.Length(), 2u);
}

TEST(PipelineUTF8Text, WideTextToUTF8) {
    EXPECT_EQ(ConvertWideTextToUTF8(u"h\u00e9 \u20ac"), "h\xc3\xa9 \xe2\x82\xac");
    EXPECT_EQ(ConvertWideTextToUTF8(u"\U0001F600"), "\xf0\x9f\x98\x80");
    EXPECT_EQ(ConvertUTF8ToUTF16("\xe2\x82\xac"), u"\u20ac");
}

}  // namespace
