#include "Sharewell/Base/StringPL.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_set>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/TextFormat.h"
#include "Sharewell/Base/TextFormatInternal.h"

TEST(BaseStringPL, FormatAcceptsTheMSVCSizePrefixes) {
    const long long smallest = INT64_MIN;
    const unsigned long long largest = UINT64_MAX;
    EXPECT_EQ(StringPL::Format("%I64d", smallest), "-9223372036854775808");
    EXPECT_EQ(StringPL::Format("%I64u", largest), "18446744073709551615");
    EXPECT_EQ(StringPL::Format("%I64x", largest), "ffffffffffffffff");
    EXPECT_EQ(StringPL::Format("%5I64d|%-5I64d|", 42LL, 42LL), "   42|42   |");
    EXPECT_EQ(StringPL::Format("%u of %I64d: %s %I32d%%", 3u, 7LL, "done", 9), "3 of 7: done 9%");
    EXPECT_EQ(StringPL::Format("%s", ""), "");
    // No fixed buffer limits the length.
    const std::string longText(10000, 'x');
    EXPECT_EQ(StringPL::Format("[%s]", longText.c_str()).Length(), 10002u);
    EXPECT_EQ(FormatToString("%I64d-%d", 5LL, 6), "5-6");
}

TEST(BaseStringPL, MSVCFormatTranslation) {
    EXPECT_EQ(TranslateMSVCFormat("%I64d %I32u %%I64d %s"), "%lld %u %%I64d %s");
    EXPECT_EQ(TranslateMSVCFormat(nullptr), "");
}

TEST(BaseStringPL, BasicMembers) {
    StringPL text;
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_STREQ(text.GetText(), "");
    text.AppendText("ab").AppendText(nullptr).AppendData(ConstData("cdx", 2)).AppendCharacter('e');
    EXPECT_EQ(text, "abcde");
    EXPECT_EQ(text.Length(), 5u);
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(text.At(4), 'e');
    EXPECT_THROW(text.At(5), StringPLOutOfBoundsException);
    EXPECT_EQ(StringPL(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(StringPL("a") + StringPL("b"), "ab");
    // Embedded NULs are counted.
    EXPECT_EQ(StringPL(ConstData("a\0b", 3)).Length(), 3u);
}

TEST(BaseStringPL, MidAndLeft) {
    const StringPL hello("hello");
    EXPECT_EQ(hello.Mid(1, 3), "ell");
    EXPECT_EQ(hello.Mid(2), "llo");
    EXPECT_EQ(hello.Mid(3, 100), "lo");
    EXPECT_EQ(hello.Mid(5), "");
    EXPECT_THROW(hello.Mid(6), StringPLOutOfBoundsException);
    EXPECT_EQ(hello.Left(2), "he");
    EXPECT_EQ(hello.Left(9), "hello");
}

TEST(BaseStringPL, CaseChangesTouchOnlyAsciiLetters) {
    StringPL text("AbC-\xC9z1");
    EXPECT_EQ(text.MakeLower(), "abc-\xC9z1");
    EXPECT_EQ(text.MakeUpper(), "ABC-\xC9Z1");
}

TEST(BaseStringPL, ReverseFindCountsItsOffsetFromTheEnd) {
    const StringPL text("sha1_5_ab");
    struct Case {
        char c;
        long offset;
        long index;
    };
    const Case cases[] = {
        {'_', 0, 6},  {'_', 2, 6}, {'_', 3, 4},
        {'_', 5, -1}, {'s', 8, 0}, {'s', 9, -1},  // the start lies before the text
        {'z', 0, -1}, {'b', 0, 8},
    };
    for (const Case& c : cases) EXPECT_EQ(text.ReverseFind(c.c, c.offset), c.index) << c.c << c.offset;
    EXPECT_THROW(text.ReverseFind('_', -1), StringPLOutOfBoundsException);
    EXPECT_EQ(StringPL().ReverseFind('a'), -1);
}

TEST(BaseStringPL, FindAndContains) {
    const StringPL text("abcabc");
    EXPECT_EQ(text.Find("bc"), 1);
    EXPECT_EQ(text.Find("bc", 2), 4);
    EXPECT_EQ(text.Find("bc", 5), -1);
    EXPECT_EQ(text.Find("bc", 60), -1);
    EXPECT_EQ(text.Find(""), 0);
    EXPECT_EQ(text.Find('c', 3), 5);
    EXPECT_THROW(text.Find("a", -1), StringPLOutOfBoundsException);
    EXPECT_THROW(text.Find('a', -1), StringPLOutOfBoundsException);
    EXPECT_TRUE(text.Contains("cab"));
    EXPECT_FALSE(text.Contains("cb"));
    EXPECT_TRUE(text.Contains('a'));
    EXPECT_FALSE(text.Contains('d'));
}

TEST(BaseStringPL, CompareIgnoringCaseText) {
    EXPECT_EQ(StringPL("Hello").CompareIgnoringCaseText("hELLO"), 0);
    EXPECT_LT(StringPL("Hello").CompareIgnoringCaseText("help"), 0);
    EXPECT_GT(StringPL("Hello").CompareIgnoringCaseText("HELL"), 0);
    EXPECT_GT(StringPL("a").CompareIgnoringCaseText(nullptr), 0);
    EXPECT_EQ(StringPL().CompareIgnoringCaseText(""), 0);
}

TEST(BaseStringPL, ReplaceAllScansLeftToRightWithoutOverlaps) {
    struct Case {
        const char* text;
        const char* find;
        const char* replacement;
        const char* result;
    };
    const Case cases[] = {
        {"aaa", "aa", "b", "ba"},   {"line1\nline2\r\n", "\n", "\\n", "line1\\nline2\r\\n"},
        {"a\rb\r", "\r", "", "ab"}, {"a\rb", "\r", nullptr, "ab"},
        {"abc", "", "x", "abc"},                                         // an empty find text changes nothing
        {"abc", "zz", "x", "abc"},  {"abab", "ab", "abab", "abababab"},  // replacements are not scanned again
    };
    for (const Case& c : cases) {
        StringPL text(c.text);
        EXPECT_EQ(text.ReplaceAll(c.find, c.replacement), c.result) << c.text;
    }
}

TEST(BaseStringPL, UsableAsOrderedAndHashedKey) {
    EXPECT_LT(StringPL("a"), StringPL("b"));
    std::unordered_set<StringPL> set{"x", "y"};
    EXPECT_EQ(set.count("x"), 1u);
    EXPECT_EQ(set.count("z"), 0u);
}
