/*
 * Feeds text through a real LineMaker into the receiver and compares the collected pairs, then
 * checks the range comparison on its own.
 */
#include <gtest/gtest.h>

#include "RootServer/Background/NameEqualsValueLines.h"
#include "RootServer/Background/NameEqualsValueLinesInternal.h"
#include "Sharewell/Pipeline/LineMaker.h"

namespace {

NameValuePairs Collect(const std::string& text) {
    // The stale entry must vanish, which shows that Begin empties the caller's list.
    NameValuePairs pairs{{"stale", "entry"}};
    NameEqualsValueLineReceiver receiver(pairs);
    LineMaker lines(receiver);
    lines.Begin();
    // Split mid-line, so a line's text arrives in pieces.
    lines.Receive(ConstData(text.substr(0, 3)));
    lines.Receive(ConstData(text.substr(3)));
    lines.End();
    return pairs;
}

TEST(RootServerNameEqualsValueLinesTest, CollectsPairsAndSkipsOtherLines) {
    // "c=x=y" splits at its first "=", "=z" keeps an empty name, and "b" gives no pair.
    const NameValuePairs expected{{"a", "1"}, {"c", "x=y"}, {"", "z"}};
    EXPECT_EQ(Collect("a=1\nb\nc=x=y\r\n=z\n"), expected);
    // A last line without a line break is not lost.
    EXPECT_EQ(Collect("a=1\nb\r\nc=x=y\n=z"), expected);
}

TEST(RootServerNameEqualsValueLinesTest, TextEqualsRange) {
    EXPECT_TRUE(TextEqualsRange("abc", ConstData("abc")));
    EXPECT_FALSE(TextEqualsRange("abc", ConstData("abcd")));
    EXPECT_FALSE(TextEqualsRange("ABC", ConstData("abc")));
    EXPECT_TRUE(TextEqualsRange(nullptr, ConstData("")));
}

}  // namespace
