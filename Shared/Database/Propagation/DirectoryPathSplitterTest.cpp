/*
 * Runs the splitter over literal names and compares the views it returns with expected text. The
 * cases cover the dropped last component, commas that do not separate, and degenerate input.
 * Non-empty names sit in local strings because the splitter refers to their characters instead of
 * copying them.
 */
#include "Database/Propagation/DirectoryPathSplitter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(ConstData data) { return data.ToString(); }

TEST(DirectoryPathSplitterTest, DropsAFinalDotComAndCountsFromTheRoot) {
    const std::string name = "CN=pc1,OU=Sales,DC=example,DC=com";
    DirectoryPathSplitter splitter;
    EXPECT_TRUE(splitter.Split(name));
    ASSERT_EQ(splitter.GetComponentCount(), 3u);
    EXPECT_EQ(Text(splitter.Component(0)), "DC=example");
    EXPECT_EQ(Text(splitter.Component(2)), "CN=pc1");
    EXPECT_EQ(Text(splitter.SuffixFrom(1)), "OU=Sales,DC=example");
    EXPECT_EQ(Text(splitter.SuffixFrom(2)), "CN=pc1,OU=Sales,DC=example");
    // Position 3 equals the component count, the first value that the range guard answers with an
    // empty view.
    EXPECT_EQ(Text(splitter.Component(3)), "");
}

TEST(DirectoryPathSplitterTest, QuotedAndEscapedCommasDoNotSplit) {
    const std::string name = "CN=\"Smith, J\",OU=A\\,B,DC=org";
    DirectoryPathSplitter splitter;
    EXPECT_FALSE(splitter.Split(name));
    ASSERT_EQ(splitter.GetComponentCount(), 3u);
    EXPECT_EQ(Text(splitter.Component(2)), "CN=\"Smith, J\"");
    // The backslash stays in the component: the splitter does not unescape.
    EXPECT_EQ(Text(splitter.Component(1)), "OU=A\\,B");
}

TEST(DirectoryPathSplitterTest, EdgeCases) {
    DirectoryPathSplitter splitter;
    // Empty text gives boundaries 0 and 0, hence one empty component, not zero components.
    EXPECT_FALSE(splitter.Split(""));
    ASSERT_EQ(splitter.GetComponentCount(), 1u);
    EXPECT_EQ(Text(splitter.Component(0)), "");

    const std::string blank = "CN=a, DC=COM";
    EXPECT_FALSE(splitter.Split(blank)) << "the blank stays part of the component";
    EXPECT_EQ(Text(splitter.Component(0)), " DC=COM");

    // Boundaries are 0, 4, 5, so the last component starts and ends at 5.
    const std::string trailing = "CN=a,";
    EXPECT_FALSE(splitter.Split(trailing));
    ASSERT_EQ(splitter.GetComponentCount(), 2u);
    EXPECT_EQ(Text(splitter.Component(0)), "");

    const std::string only = "dc=Com";
    EXPECT_FALSE(splitter.Split(only)) << "the only component stays";
    EXPECT_EQ(splitter.GetComponentCount(), 1u);
}

}  // namespace
