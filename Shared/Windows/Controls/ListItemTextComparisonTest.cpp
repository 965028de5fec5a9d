#include <gtest/gtest.h>

#include <string>

#include "Windows/Controls/ListItemTextComparison.h"
#include "Windows/Controls/ListItemTextComparisonInternal.h"

namespace {

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

struct NaturalCase {
    const char* a;
    const char* b;
    int expected;  // the sign of CompareTextNatural(a, b)
};

class NaturalOrder : public testing::TestWithParam<NaturalCase> {};

TEST_P(NaturalOrder, ComparesAsTheListSortsIt) {
    const NaturalCase& c = GetParam();
    EXPECT_EQ(Sign(CompareTextNatural(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
    // The order is antisymmetric, and descending reverses it.
    EXPECT_EQ(Sign(CompareTextNatural(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
    EXPECT_EQ(Sign(CompareItemTextNatural(c.a, c.b, true)), -c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NaturalOrder,
    testing::Values(NaturalCase{"9", "10", -1}, NaturalCase{"-5", "3", -1}, NaturalCase{"007", "7", 0},
                    NaturalCase{"abc", "10", 1}, NaturalCase{"3/15/2007", "12/1/2007", -1},
                    NaturalCase{"1/2/2008", "12/31/2007", 1}, NaturalCase{"1/2/2007 10:30", "1/2/2007 9:15", 1},
                    NaturalCase{"1/2/2007", "1/2/2007 9:15", -1}, NaturalCase{"2 files", "10 files", -1},
                    NaturalCase{"1b2", "1b10", -1}, NaturalCase{"", "", 0}, NaturalCase{"", "abc", -1},
                    NaturalCase{"  12", "9", 1}, NaturalCase{"Version 2", "version 2", 0},
                    NaturalCase{"10 apples", "10 Bananas", -1}, NaturalCase{"+4", "4", 0},
                    NaturalCase{"99999999999999999999", "5", 1}));

TEST(NaturalOrder, NamesThatDoNotStartWithANumberCompareAsText) {
    // file2 and file10: textual, so "file10" comes first ('1' < '2').
    EXPECT_GT(CompareTextNatural("file2", "file10"), 0);
}

struct PlainCase {
    const char* a;
    const char* b;
    int ascending;
};

class PlainOrder : public testing::TestWithParam<PlainCase> {};

TEST_P(PlainOrder, EmptyCellsComeFirstAscendingAndLastDescending) {
    const PlainCase& c = GetParam();
    EXPECT_EQ(Sign(CompareItemTextPlain(c.a, c.b, false)), c.ascending);
    EXPECT_EQ(Sign(CompareItemTextPlain(c.a, c.b, true)), -c.ascending);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainOrder,
                         testing::Values(PlainCase{"", "", 0}, PlainCase{"", "zeta", -1}, PlainCase{"zeta", "", 1},
                                         PlainCase{"  ", "a", -1}, PlainCase{"Alpha", "alpha", 0},
                                         PlainCase{"10", "9", -1}, PlainCase{"  beta", "alpha", 1}));

TEST(NaturalOrder, EmptyCellsComeFirstAscendingAndLastDescending) {
    EXPECT_LT(CompareItemTextNatural("", "x", false), 0);
    EXPECT_GT(CompareItemTextNatural("", "x", true), 0);
    EXPECT_EQ(CompareItemTextNatural("", "", true), 0);
}

}  // namespace
