/*
 * Checks the version class and the free range functions against the same expectations, so that the
 * two ways of comparing cannot drift apart. Tables of cases cover order and text forms, while
 * separate tests cover the limit of 128 components, dominance and the maximum. The edges tried are
 * empty ranges, trailing zeros, the last component and the largest 32-bit value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Trust/ManyVersion.h"

namespace {

// Gives the table rows a vector from a braced list, including the empty one.
std::vector<std::uint32_t> Components(std::initializer_list<std::uint32_t> values) { return values; }

TEST(TrustManyVersion, ComparesWithTrailingZerosIgnored) {
    // Differs from zero only in the last place, so a comparison that stops early would call it
    // equal to the empty version. Without its last component it is all zeros, which another row
    // uses.
    std::vector<std::uint32_t> longest(128, 0);
    longest[127] = 1;
    std::vector<std::uint32_t> allMax(128, 0xFFFFFFFFu);
    const struct {
        std::vector<std::uint32_t> a;
        std::vector<std::uint32_t> b;
        int order;  // sign of a - b
    } cases[] = {
        {Components({1, 2}), Components({1, 2, 0, 0}), 0},
        {Components({}), Components({0, 0, 0}), 0},
        {Components({1, 2, 0, 1}), Components({1, 2}), 1},
        {Components({1, 2}), Components({1, 3}), -1},
        {Components({2}), Components({1, 9, 9}), 1},
        {Components({0, 1}), Components({1}), -1},
        {Components({7, 0, 0}), Components({7}), 0},
        {longest, Components({}), 1},
        {longest, std::vector<std::uint32_t>(longest.begin(), longest.end() - 1), 1},
        {allMax, longest, 1},
        {Components({0xFFFFFFFFu}), Components({0xFFFFFFFEu, 0xFFFFFFFFu}), 1},
    };
    for (const auto& c : cases) {
        const ManyVersion a(c.a.data(), c.a.data() + c.a.size());
        const ManyVersion b(c.b.data(), c.b.data() + c.b.size());
        SCOPED_TRACE(a.ToText() + " vs " + b.ToText());
        // The three operators are checked against one sign, so each row also shows that exactly
        // one of them holds.
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a > b, c.order > 0);
        // The raw ranges keep their own lengths here, whereas a and b above were already padded to
        // 128 places. This is what exercises missing components in the free functions.
        const auto* ab = c.a.data();
        const auto* bb = c.b.data();
        EXPECT_EQ(ManyVersionsEqual(ab, ab + c.a.size(), bb, bb + c.b.size()), c.order == 0);
        EXPECT_EQ(ManyVersionLessOrEqual(ab, ab + c.a.size(), bb, bb + c.b.size()), c.order <= 0);
    }
}

TEST(TrustManyVersion, HoldsAtMost128Components) {
    std::vector<std::uint32_t> components(128);
    // Numbers from 1 to 128: none is zero, so the significant count is the full 128, and each is
    // different, so a shifted place would show.
    for (std::size_t i = 0; i < components.size(); ++i) components[i] = static_cast<std::uint32_t>(i + 1);
    const ManyVersion full(components.data(), components.data() + components.size());
    EXPECT_EQ(full.GetSignificantCount(), 128u);
    EXPECT_EQ(full[127], 128u);
    // Reading past the last place answers 0, while setting the same place throws, as checked
    // below.
    EXPECT_EQ(full[128], 0u);
    EXPECT_EQ(ManyVersion::Parse(full.ToText()), full);

    // A 129th component is accepted while it is 0 and refused once it is 5.
    components.push_back(0);
    EXPECT_NO_THROW(ManyVersion(components.data(), components.data() + components.size()));
    components.back() = 5;
    EXPECT_THROW(ManyVersion(components.data(), components.data() + components.size()), DataOverflow);
    ManyVersion version;
    EXPECT_THROW(version.Set(128, 1), DataOverflow);

    // 128 components of ten digits: the longest text.
    const std::vector<std::uint32_t> widest(128, 4000000000u);
    // 128 numbers of ten digits and the 127 commas between them make 1407 characters.
    EXPECT_EQ(FormatManyVersion(widest.data(), widest.data() + widest.size()).size(), 128u * 10 + 127);
}

TEST(TrustManyVersion, TextForms) {
    const struct {
        const char* text;
        const char* formatted;
    } cases[] = {
        {" 1 , 2 ,3 ", "1,2,3"},
        {"6,0,0", "6"},
        {"", ""},
        {"0,0", ""},
        {"0,5", "0,5"},
        {"99999999999999999999", "4294967295"},
        {"4294967296", "4294967295"},
        {"4294967295,1", "4294967295,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ManyVersion::Parse(c.text).ToText(), c.formatted);
    }
    std::string many;
    // Two numbers more than fit: 129 and 130 are ignored without an exception, unlike extra
    // components given to the constructor.
    for (int i = 1; i <= 130; ++i) many += std::to_string(i) + ",";
    const ManyVersion parsed = ManyVersion::Parse(many);
    EXPECT_EQ(parsed[127], 128u);
    EXPECT_EQ(parsed.GetSignificantCount(), 128u);
}

// a is ahead in the first place and b in the second, so a does not dominate b and their maximum,
// 2,5, is neither of them. c is at least b in every place. A version dominates itself, as equal
// components count.
TEST(TrustManyVersion, DominanceAndMaximum) {
    const ManyVersion a{2, 1};
    const ManyVersion b{1, 5};
    const ManyVersion c{2, 5, 3};
    EXPECT_FALSE(a.Dominates(b));
    EXPECT_TRUE(c.Dominates(b));
    EXPECT_TRUE(a.Dominates(a));
    EXPECT_EQ(ManyVersion::Maximum(a, b), (ManyVersion{2, 5}));
    EXPECT_TRUE(ManyVersion().IsZero());
    EXPECT_FALSE(a.IsZero());
}

}  // namespace
