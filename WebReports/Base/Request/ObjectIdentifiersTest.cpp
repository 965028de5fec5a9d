/*
 * Checks the helpers that pack two parts into one identifier around a slash and take them apart
 * again. Packing percent-encodes each part, so a slash inside a part cannot be mistaken for the
 * separator. The failure cases pin which exception is thrown and when an output argument keeps its
 * earlier value.
 */
#include "WebReports/Base/Request/ObjectIdentifiers.h"

#include <gtest/gtest.h>

#include "Sharewell/Base/Exceptions.h"

namespace {

TEST(ObjectIdentifiers, RoundTrips) {
    EXPECT_EQ(MakeObjectIdentifier("Site A", 12), "Site%20A/12");
    EXPECT_EQ(MakeObjectIdentifier("a/b", 7), "a%2fb/7");
    EXPECT_EQ(JoinObjectIdentifier("db", "x/y"), "db/x%2fy");
    for (const auto& [text, number] : {std::pair<const char*, std::uint32_t>{"Site A", 12}, {"a/b", 7}, {"", 0}}) {
        std::string parsedText;
        // No case uses 99, so a parse that left the number untouched fails here, even in the case
        // that expects 0.
        std::uint32_t parsedNumber = 99;
        ParseObjectIdentifier(MakeObjectIdentifier(text, number), parsedText, parsedNumber);
        EXPECT_EQ(parsedText, text);
        EXPECT_EQ(parsedNumber, number);
    }
}

TEST(ObjectIdentifiers, SplitAtFirstOrLast) {
    std::string first, second;
    std::uint32_t number = 0;
    // Parsing a number cuts at the last slash, while the split with true below cuts at the first.
    ParseObjectIdentifier("a/b/7", first, number);
    EXPECT_EQ(first, "a/b");
    EXPECT_EQ(number, 7u);
    SplitObjectIdentifier("a/b/7", first, second, true);
    EXPECT_EQ(first, "a");
    EXPECT_EQ(second, "b/7");
    SplitObjectIdentifier("a+b/c", first, second, true);
    EXPECT_EQ(first, "a+b");
}

TEST(ObjectIdentifiers, Failures) {
    std::string first = "kept", second = "kept";
    std::uint32_t number = 0;
    EXPECT_THROW(ParseObjectIdentifier("site/x1", first, number), NotANumeral);
    EXPECT_THROW(ParseObjectIdentifier("site/", first, number), NotANumeral);
    // 4294967296 is 2^32, one more than a std::uint32_t holds.
    EXPECT_THROW(ParseObjectIdentifier("site/4294967296", first, number), NumeralTooLarge);
    try {
        SplitObjectIdentifier("abc", first, second, true);
        FAIL();
    } catch (const ExceptionPL& error) {
        EXPECT_STREQ(error.GetMessage(), "Bad parameters given. Unknown identifier format: 'abc'");
    }
    first = "kept";
    SplitObjectIdentifier("", first, second, true);
    EXPECT_EQ(first, "kept");
    // Empty text is accepted by the split but is no numeral here.
    EXPECT_THROW(ParseObjectIdentifier("", first, number), NotANumeral);
    EXPECT_EQ(first, "kept");
}

}  // namespace
