#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Base/CharacterSet.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextCompareInternal.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Base/TextURLInternal.h"
#include "Sharewell/Base/TextUtilities.h"

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs ToVector(const ListPL<Pair<StringPL, StringPL>>& list) {
    Pairs pairs;
    for (const auto& pair : list) pairs.emplace_back(pair.first.str(), pair.second.str());
    return pairs;
}

}  // namespace

TEST(BaseTextCompare, CompareIgnoringCaseFoldsOnlyAsciiLetters) {
    struct Case {
        ConstData a, b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"Last Report Time", "last report time", 0},
        {"abc", "abd", -1},
        {"ABD", "abc", 1},
        {"ab", "abc", -1},  // a common prefix puts the shorter first
        {"abc", "ab", 1},
        {"", "", 0},
        {"", "a", -1},
        {"A", "[", 1},          // letters fold to lower case, which sorts above "["
        {"\x80", "a", 1},       // bytes compare unsigned
        {"a\xE9", "A\xC9", 1},  // no folding outside ASCII
        {ConstData("a\0b", 3), ConstData("A\0B", 3), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareIgnoringCase(c.a, c.b)), c.sign) << c.a.ToString() << " vs " << c.b.ToString();
        EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.sign == 0) << c.a.ToString() << " vs " << c.b.ToString();
    }
}

TEST(BaseTextCompare, TextAgainstRange) {
    EXPECT_EQ(TextLength(nullptr), 0u);
    EXPECT_EQ(TextLength("abc"), 3u);
    EXPECT_EQ(CompareTextWithRange("abc", ConstData("abcdef", 3)), 0);  // the range needs no terminator
    EXPECT_LT(CompareTextWithRange("ab", "abc"), 0);
    EXPECT_GT(CompareTextWithRange("abc", "ab"), 0);
    EXPECT_GT(CompareTextWithRange("b", "a"), 0);
    EXPECT_EQ(CompareTextWithRange(nullptr, ConstData()), 0);
    EXPECT_LT(CompareTextWithRange(nullptr, "a"), 0);
    EXPECT_NE(CompareTextWithRange("abc", "ABC"), 0);
}

TEST(BaseTextCompare, TextsEqualByteForByte) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"abc", "abc", true},     {"abc", "ABC", false},  // case counts
        {"ab", "abc", false},     {"abc", "ab", false},      {"", "", true},
        {"a\xE9", "a\xE9", true}, {"a\xE9", "a\xC9", false}, {"a\0b", "a\0c", true},  // the terminator ends a text
        {nullptr, "", true},      {nullptr, nullptr, true},  {nullptr, "a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextsEqual(c.a, c.b), c.equal) << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
        EXPECT_EQ(TextsEqual(c.b, c.a), c.equal);
    }
}

TEST(BaseTextUtilities, FlattenLineBreaksReplacesInPassOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"no breaks\there", "no breaks\there"},
        {"a\r\nb", "a b"},
        {"a\n\rb", "a b"},
        {"a\nb", "a b"},
        {"a\rb", "a b"},
        {"a\r\n\r\nb", "a  b"},
        // CRLF pairs go first, so the middle "\r\n" is taken before either "\n\r".
        {"\n\r\n\r", "   "},
        {"\r\r\n", "  "},
        {"end\n", "end "},
    };
    for (const auto& [text, flat] : cases) EXPECT_EQ(FlattenLineBreaks(text), flat) << text;
}

TEST(BaseTextUtilities, InvalidFileNameCharactersAreTheNineReservedOnes) {
    EXPECT_EQ(ReplaceInvalidFileNameCharacters("a\"b*c/d:e<f>g?h\\i|j", '_'), "a_b_c_d_e_f_g_h_i_j");
    EXPECT_EQ(ReplaceInvalidFileNameCharacters("\x01\t ok.%#", '_'), "\x01\t ok.%#");
    EXPECT_EQ(ReplaceInvalidFileNameCharacters("x:y", '-'), "x-y");
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const bool reserved = std::string("\"*/:<>?\\|").find(c) != std::string::npos;
        EXPECT_EQ(ReplaceInvalidFileNameCharacters(ConstData(&c, 1), '_').At(0), reserved ? '_' : c) << byte;
    }
}

TEST(BaseTextUtilities, EscapeHTML) {
    EXPECT_EQ(EscapeHTML("<a href=\"x\">&amp;</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;");
    EXPECT_EQ(EscapeHTML("it's plain"), "it's plain");
    EXPECT_EQ(EscapeHTML(""), "");
}

TEST(BaseTextUtilities, SplitNameEqualsValueAtTheFirstEquals) {
    const std::pair<const char*, std::pair<const char*, const char*>> cases[] = {
        {"a=b", {"a", "b"}}, {"a==b", {"a", "=b"}}, {"=b", {"", "b"}}, {"a=", {"a", ""}}, {" a = b ", {" a ", " b "}},
    };
    for (const auto& [text, expected] : cases) {
        const auto pair = SplitNameEqualsValue(text);
        EXPECT_EQ(pair.first, expected.first) << text;
        EXPECT_EQ(pair.second, expected.second) << text;
        EXPECT_EQ(ParseNameEqualsValue(text), pair) << text;
    }
    EXPECT_THROW(SplitNameEqualsValue("no equals"), NotNameEqualsValue);
    EXPECT_THROW(ParseNameEqualsValue(""), NotNameEqualsValue);
}

TEST(BaseTextUtilities, FindHeaderField) {
    const std::string head = "Host: x\r\nContent-Length: 12\r\nX-Note: Host: y\r\n\r\n";
    const char* none = nullptr;
    struct Case {
        std::string text;
        const char* name;
        const char* field;  // null: no match
    };
    const Case cases[] = {
        {head, "Host", "Host: x"},
        {head, "content-length", "Content-Length: 12"},
        {head, " Content-Length:\r\n", "Content-Length: 12"},  // trimmed; its own colon kept
        {head, "Length", none},                                // only at the start of a line
        {head, "X-Note:", "X-Note: Host: y"},
        {head, "Missing", none},
        {"X: Host: y\r\nHost: z", "host", "Host: z"},
        {"Content-Type2: x\r\nContent-Type: y", "Content-Type", "Content-Type: y"},
        {"Subject: a\r\n b\r\n\tc\r\nNext: 1", "subject", "Subject: a\r\n b\r\n\tc"},
        {"A: 1\r\nB: 2", "b", "B: 2"},       // last line without a line break
        {"A: 1\nB: 2\n", "B", "B: 2"},       // bare LF line breaks
        {"A: 1\rB: 2", "B", "B: 2"},         // bare CR line breaks
        {"A: 1\r\n ", "A", "A: 1\r\n "},     // a folded line at the very end
        {"A: 1\r\n\r\n more", "A", "A: 1"},  // an empty line ends the folding
        {"", "A", none},
        {"A", "A", none},
    };
    for (const Case& c : cases) {
        const ConstData text(c.text);
        const ConstData field = FindHeaderField(text, c.name);
        if (!c.field) {
            EXPECT_TRUE(field.empty()) << c.name << " in " << c.text;
            continue;
        }
        EXPECT_EQ(field.ToString(), c.field) << c.name << " in " << c.text;
        // The result points into the given text.
        EXPECT_TRUE(field.begin >= text.begin && field.end <= text.end) << c.name;
    }
}

TEST(BaseTextURL, ParseQueryPairs) {
    const std::pair<const char*, Pairs> cases[] = {
        {"", {}},
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1;b=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1=2", {{"a", "1=2"}}},
        {"flag&a=1", {{"a", "1"}}},                // a name that meets a separator first is dropped
        {"a=1&flag", {{"a", "1"}, {"flag", ""}}},  // but kept at the end of the text
        {"a=&b=", {{"a", ""}, {"b", ""}}},
        {"=&=", {{"", ""}}},  // a separator after "=" always ends a pair
        {"=v", {{"", "v"}}},
        {"&&;", {}},
        {"a=1&", {{"a", "1"}}},
        {"a=1&&b=2", {{"a", "1"}, {"b", "2"}}},
        {"a%3D1=x%26y&n+m=%41", {{"a=1", "x&y"}, {"n m", "A"}}},  // decoded after the split
        {"k=v&k=w", {{"k", "v"}, {"k", "w"}}},
    };
    for (const auto& [query, pairs] : cases) EXPECT_EQ(ToVector(ParseQueryPairs(query)), pairs) << query;
}

TEST(BaseTextURL, FormDecoding) {
    const std::pair<const char*, std::string> cases[] = {
        {"a+b", "a b"}, {"%41%6a%6A", "Ajj"}, {"%2B", "+"},    {"%4", "4"},     {"%", ""},
        {"%zz", "zz"},  {"%%41", "A"},        {"100%", "100"}, {"%4g1", "4g1"}, {"%00", std::string(1, '\0')},
    };
    for (const auto& [text, decoded] : cases) EXPECT_EQ(URLDecodeStringPL(text).str(), decoded) << text;
}

TEST(BaseTextURL, PlainDecodingKeepsPlusAndStrayPercent) {
    const std::pair<const char*, const char*> cases[] = {
        {"a+b", "a+b"}, {"%41", "A"}, {"%4", "%4"}, {"%zz", "%zz"}, {"100%", "100%"}, {"%2f%2F", "//"},
    };
    for (const auto& [text, decoded] : cases) EXPECT_EQ(URLDecodeToString(text), decoded) << text;
}

TEST(BaseTextURL, EncodingKeepsTheSetAndEscapesTheRestInLowerCase) {
    EXPECT_EQ(URLEncodeToString("a b/\xC3\xA9", AlphanumericCharacterSet()), "a%20b%2f%c3%a9");
    EXPECT_EQ(URLEncodeToString(ConstData("\0", 1), AlphanumericCharacterSet()), "%00");
    EXPECT_EQ(URLEncodeToString("", AlphanumericCharacterSet()), "");
    EXPECT_EQ(URLEncodeToString("a_b-c", IdentifierCharacterSet()), "a_b%2dc");
    // Every byte survives a round trip through the encoder and the plain decoder.
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    EXPECT_EQ(URLDecodeToString(URLEncodeToString(all, CharacterSet())), all);
    EXPECT_EQ(URLDecodeStringPL(URLEncodeToString(all, CharacterSet())).str(), all);
}
