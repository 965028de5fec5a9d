/*
 * Pins the underscore splitting and the version range comparisons with small literal cases, above
 * all where one range runs out before the other.
 */
#include "Store/Site/TextHelpers.h"
#include "Store/Site/TextHelpersInternal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The range points into the vector, so the vector must stay alive and unchanged while the range is
// in use.
ComponentRange Range(const std::vector<std::uint32_t>& components) {
    return ComponentRange{components.data(), components.data() + components.size()};
}

}  // namespace

TEST(SplitLinkText, CutsAtTheFirstTwoUnderscores) {
    EXPECT_EQ(SplitLinkText("no underscore"), (LinkText{"Click ", "here", "no underscore"}));
    EXPECT_EQ(SplitLinkText("A_B_C"), (LinkText{"A", "B", "C"}));
    EXPECT_EQ(SplitLinkText("A_B"), (LinkText{"A", "here", "B"}));
    // Only two cuts are made, so the third underscore stays in the text after the link.
    EXPECT_EQ(SplitLinkText("A_B_C_D"), (LinkText{"A", "B", "C_D"}));
    EXPECT_EQ(SplitLinkText(""), (LinkText{"Click ", "here", ""}));
    EXPECT_EQ(PrefixWithDoubleUnderscore("RelayServer1"), "__RelayServer1");
}

TEST(VersionRanges, Comparisons) {
    const std::vector<std::uint32_t> v1020 = {1, 2, 0}, v12 = {1, 2}, v1201 = {1, 2, 0, 1};
    EXPECT_EQ(TrimTrailingZeroComponents(Range(v1020)).size(), 2u);
    // The common part {1,2} is equal and the second range ends first, so the leftover 0 makes the
    // longer one greater. The reverse comparison below is false.
    EXPECT_TRUE(ManyVersionGreaterFromFirstDifference(Range(v1020), Range(v12)));
    EXPECT_FALSE(ManyVersionGreaterFromFirstDifference(Range(v12), Range(v12)));
    EXPECT_FALSE(ManyVersionGreaterFromFirstDifference(Range(v12), Range(v1201)));
    EXPECT_FALSE(ManyVersionGreaterFromFirstDifference(Range(v12), Range(v1020)));  // the first ran out

    const std::vector<std::uint32_t> v21 = {2, 1}, v15 = {1, 5}, v253 = {2, 5, 3};
    // 2 is at least 1, but 1 is below 5, and one lower component is enough to fail.
    EXPECT_FALSE(ManyVersionAtLeastEachComponent(Range(v21), Range(v15)));
    EXPECT_TRUE(ManyVersionAtLeastEachComponent(Range(v253), Range(v15)));

    // The array starts uninitialised on purpose of the check at position 3: the function itself
    // must zero what neither range covers.
    std::uint32_t maximum[128];
    ManyVersionComponentMaximum(Range(v21), Range(v253), maximum);
    EXPECT_EQ(maximum[0], 2u);
    EXPECT_EQ(maximum[1], 5u);
    EXPECT_EQ(maximum[2], 3u);
    EXPECT_EQ(maximum[3], 0u);
}
