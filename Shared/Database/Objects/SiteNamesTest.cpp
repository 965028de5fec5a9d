/*
 * Tests splitting and joining decorated site names, with the edge cases of where the split falls
 * and what may follow it.
 */
#include "Database/Objects/SiteNames.h"

#include <gtest/gtest.h>

#include "Sharewell/Base/Exceptions.h"

namespace {

TEST(SiteNamesTest, SplitsAtTheLastDoubleUnderscore) {
    using Split = std::pair<std::string, std::uint32_t>;
    EXPECT_EQ(SplitDecoratedSiteName("ActionSite__3"), Split("ActionSite", 3));
    EXPECT_EQ(SplitDecoratedSiteName("My__Site__12"), Split("My__Site", 12));
    EXPECT_EQ(SplitDecoratedSiteName("Plain"), Split("Plain", 0));
    // The only "__" is at index 0, where a split would leave an empty name, so the text stays
    // whole.
    EXPECT_EQ(SplitDecoratedSiteName("__Leading"), Split("__Leading", 0));
    EXPECT_EQ(SplitDecoratedSiteName(""), Split("", 0));
    EXPECT_EQ(SplitDecoratedSiteName("a___3"), Split("a_", 3));
}

TEST(SiteNamesTest, DecorationsMustBeNumerals) {
    EXPECT_THROW(SplitDecoratedSiteName("Ends__"), NotANumeral);
    EXPECT_THROW(SplitDecoratedSiteName("Site__x1"), NotANumeral);
    // One past the largest 32-bit value.
    EXPECT_THROW(SplitDecoratedSiteName("Site__4294967296"), NumeralTooLarge);
}

TEST(SiteNamesTest, FormatReadsBack) {
    EXPECT_EQ(FormatDecoratedSiteName("Updates", 7), "Updates__7");
    // The name contains "__" itself, and the added decoration makes the last one the right place
    // to split.
    EXPECT_EQ(SplitDecoratedSiteName(FormatDecoratedSiteName("Up__dates", 4294967295u)),
              std::make_pair(std::string("Up__dates"), 4294967295u));
}

}  // namespace
