#include "Sharewell/Base/Stringy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "Sharewell/Base/Exceptions.h"

TEST(BaseStringy, EmptyTextHoldsNoStorageAndEqualsNull) {
    const Stringy empties[] = {Stringy(), Stringy(static_cast<const char*>(nullptr)), Stringy(""), Stringy("abc", 0),
                               Stringy(ConstData())};
    for (const Stringy& empty : empties) {
        EXPECT_EQ(empty.GetPointer(), nullptr);
        EXPECT_EQ(empty.GetSize(), 0u);
        EXPECT_EQ(empty.Length(), 0u);
        EXPECT_TRUE(empty.IsEmpty());
        EXPECT_STREQ(empty.GetText(), "");
        EXPECT_EQ(empty.Compare(Stringy("")), 0);
        EXPECT_EQ(empty, Stringy());
        EXPECT_TRUE(StringyEqualsText(empty, nullptr));
        EXPECT_TRUE(StringyEqualsText(empty, ""));
        EXPECT_FALSE(StringyEqualsText(empty, "a"));
    }
    EXPECT_FALSE(StringyEqualsText(Stringy("a"), nullptr));
}

TEST(BaseStringy, SizeCountsTheTerminator) {
    const Stringy text("abc");
    EXPECT_EQ(text.GetSize(), 4u);
    EXPECT_EQ(text.Length(), 3u);
    EXPECT_EQ(text.GetPointer()[3], '\0');

    const Stringy bytes("a\0b", 3);  // n bytes, NULs included
    EXPECT_EQ(bytes.GetSize(), 4u);
    EXPECT_EQ(bytes.At(2), 'b');
    EXPECT_NE(bytes, Stringy("a"));
    EXPECT_GT(bytes.Compare(Stringy("a")), 0);
}

TEST(BaseStringy, AppendAndConcatenate) {
    Stringy text;
    text.Append("ab").Append(static_cast<const char*>(nullptr)).Append(Stringy()).Append(Stringy("cd"));
    EXPECT_TRUE(StringyEqualsText(text, "abcd"));
    EXPECT_EQ(text.GetSize(), 5u);
    text += "e";
    text += Stringy("f");
    EXPECT_EQ(text, Stringy("abcdef"));
    EXPECT_EQ(Stringy("x") + Stringy("y"), Stringy("xy"));
    EXPECT_EQ(Stringy() + Stringy(), Stringy());
    text.Append(text);  // appending itself
    EXPECT_EQ(text, Stringy("abcdefabcdef"));
}

TEST(BaseStringy, CopiesOwnTheirTextAndMovesEmptyTheSource) {
    Stringy original("a.b.c");
    Stringy copy(original);
    Stringy assigned;
    assigned = original;
    original.ReplaceCharacter('.', '/');
    EXPECT_TRUE(StringyEqualsText(original, "a/b/c"));
    EXPECT_TRUE(StringyEqualsText(copy, "a.b.c"));
    EXPECT_TRUE(StringyEqualsText(assigned, "a.b.c"));

    Stringy moved(std::move(copy));
    EXPECT_TRUE(StringyEqualsText(moved, "a.b.c"));
    EXPECT_EQ(copy.GetPointer(), nullptr);  // NOLINT: the moved-from state is defined
    EXPECT_EQ(copy.GetSize(), 0u);

    Stringy& self = assigned;
    assigned = self;
    EXPECT_TRUE(StringyEqualsText(assigned, "a.b.c"));
    assigned = assigned.GetText() + 2;  // from a pointer into its own text
    EXPECT_TRUE(StringyEqualsText(assigned, "b.c"));
    assigned = static_cast<const char*>(nullptr);
    EXPECT_EQ(assigned.GetPointer(), nullptr);
}

TEST(BaseStringy, Comparisons) {
    EXPECT_LT(Stringy("abc").Compare(Stringy("abd")), 0);
    EXPECT_LT(Stringy("ab").Compare(Stringy("abc")), 0);
    EXPECT_GT(Stringy("b").Compare(Stringy("abc")), 0);
    EXPECT_LT(Stringy("").Compare(Stringy("a")), 0);
    EXPECT_LT(Stringy("a"), Stringy("b"));
    EXPECT_EQ(Stringy("Content-Type").CompareIgnoringCase("content-TYPE"), 0);
    EXPECT_LT(Stringy("Host").CompareIgnoringCase("hosts"), 0);
    EXPECT_TRUE(Stringy("GET").EqualsIgnoringCase("get"));
    EXPECT_FALSE(Stringy("GET").EqualsIgnoringCase("GETS"));
    EXPECT_TRUE(Stringy().EqualsIgnoringCase(""));
    EXPECT_FALSE(StringyEqualsText(Stringy("GET"), "get"));  // exact
}

TEST(BaseStringy, SubstringsAndSearches) {
    const Stringy text("hello world");
    EXPECT_EQ(text.At(0), 'h');
    EXPECT_EQ(text.At(10), 'd');
    EXPECT_THROW(text.At(11), StringPLOutOfBoundsException);
    EXPECT_THROW(Stringy().At(0), StringPLOutOfBoundsException);
    EXPECT_TRUE(text.Contains("lo w"));
    EXPECT_TRUE(text.Contains(""));
    EXPECT_FALSE(text.Contains("World"));
    EXPECT_FALSE(Stringy().Contains("a"));
    EXPECT_EQ(text.Left(5), Stringy("hello"));
    EXPECT_EQ(text.Left(50), text);
    EXPECT_EQ(text.Left(0).GetPointer(), nullptr);
    EXPECT_EQ(text.Mid(6), Stringy("world"));
    EXPECT_EQ(text.Mid(11), Stringy());
    EXPECT_EQ(text.Mid(99), Stringy());
    Stringy path("a\\b\\c");
    EXPECT_EQ(path.ReplaceCharacter('\\', '/'), Stringy("a/b/c"));
    Stringy().ReplaceCharacter('a', 'b');  // nothing to touch
}

TEST(BaseStringy, FromIntegers) {
    EXPECT_TRUE(StringyEqualsText(Stringy::StringyFromInt64(0), "0"));
    EXPECT_TRUE(StringyEqualsText(Stringy::StringyFromInt64(-42), "-42"));
    EXPECT_TRUE(StringyEqualsText(Stringy::StringyFromInt64(INT64_MIN), "-9223372036854775808"));
    EXPECT_TRUE(StringyEqualsText(Stringy::StringyFromInt64(INT64_MAX), "9223372036854775807"));
    EXPECT_TRUE(StringyEqualsText(Stringy::StringyFromUInt64(UINT64_MAX), "18446744073709551615"));
}
