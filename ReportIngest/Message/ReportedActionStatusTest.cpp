// Action status texts and the state codes they decode to.

#include <gtest/gtest.h>

#include <string>

#include "ReportIngest/Message/ReportedActionStatus.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/TestSupport/CaseName.h"

namespace {

struct StateCase {
    std::string text;
    bool failure;
    int state;
};

// Each text is a case of its own, so one wrong state does not hide the others.
class ActionStateTest : public testing::TestWithParam<StateCase> {};

TEST_P(ActionStateTest, DecodesToState) {
    const StateCase& c = GetParam();
    EXPECT_EQ(ReportedActionStatus(c.text, c.failure).ComputeState(), c.state) << c.text;
}

// Some rows differ in one detail: "x" loses its only character and decodes to nothing, ":act=True"
// stays inactive because act compares with "1", and in ":act=1:act=0" the last pair wins.
// Constraint 6 gives 9 only with pending=1.
INSTANTIATE_TEST_SUITE_P(
    Texts, ActionStateTest,
    testing::Values(
        StateCase{"", false, 0}, StateCase{":", false, 0}, StateCase{"x", false, 0},
        StateCase{":fac=1:relevant=False", false, 3}, StateCase{":fac=1:relevant=True", false, 4},
        StateCase{":relevant=True:notexpired=False", false, 20}, StateCase{":relevant=True:notexpired=True", false, 0},
        StateCase{":relevant=true", false, 0}, StateCase{":act=1", false, 2}, StateCase{":act=1:pr=1", false, 2},
        StateCase{":pr=1", false, 7}, StateCase{":pl=1", false, 19}, StateCase{":adwu=True", false, 8},
        StateCase{":adc=True", false, 17}, StateCase{":constrained=1:sysconstraint=19", false, 17},
        StateCase{":constrained=1:sysconstraint=26", false, -6},
        StateCase{":constrained=1:sysconstraint=21:relevant=True", false, 4},
        StateCase{":constrained=1:sysconstraint=21", false, 24},
        StateCase{":constrained=1:constraint=6:pending=1", false, 9},
        StateCase{":constrained=1:constraint=6", false, 0}, StateCase{":constrained=1:constraint=6:fac=2", false, 3},
        StateCase{":constrained=1:constraint=11:act=1", false, 25},
        StateCase{":constrained=1:constraint=10:act=1", false, -1},
        StateCase{":constrained=1:constraint=12:act=1", false, -1}, StateCase{":constrained=1:act=1", false, 8},
        StateCase{":constrained=1:act=1:al=3", false, 1},
        StateCase{":constrained=1:pending=1:sysconstraint=9", false, 6},
        StateCase{":constrained=1:pending=1:sysconstraint=7", false, -1},
        StateCase{":constrained=1:pending=1:sysconstraint=30", false, 28},
        StateCase{":constrained=1:pending=1:sysconstraint=31", false, -1}, StateCase{":df=0:act=1:pl=1", false, 18},
        StateCase{":df=1", false, -7}, StateCase{":df=2", false, -8}, StateCase{":df=3", false, -1},
        StateCase{":df=0", true, -1}, StateCase{":zz=5", false, 0}, StateCase{":act=1:act=0", false, 0},
        StateCase{":act=True", false, 0}),
    [](const testing::TestParamInfo<StateCase>& caseInfo) {
        // Test names must be unique within the suite; the index ensures that even where texts
        // differ only in punctuation, such as "" and ":".
        return CaseName(caseInfo.param.text + (caseInfo.param.failure ? "_failed" : "")) + "_" +
               std::to_string(caseInfo.index);
    });

TEST(ReportedActionStatusFields, NumbersTimesAndLimits) {
    // 70000 and 300 exceed their 16-bit and 8-bit fields and are capped, while 4294967295 is the
    // largest 32-bit value and is kept whole.
    const ReportedActionStatus status(":ac=70000:fac=3:ast=1000:lat=4294967295:constraint=300:sysconstraint=7", false);
    EXPECT_EQ(status.Ac, 65535);
    EXPECT_EQ(status.Fac, 3);
    EXPECT_EQ(status.StartTime.GetMicroseconds(), 1000LL * 1000000);
    EXPECT_EQ(status.EndTime.GetMicroseconds(), 4294967295LL * 1000000);
    EXPECT_EQ(status.Constraint, 255);
    // 7 names no state, yet the field keeps it; only ComputeState turns it into -1.
    EXPECT_EQ(status.SystemConstraint, 7);
}

TEST(ReportedActionStatusFields, OfferLineWinsOverActionLine) {
    // Both orders matter because pairs are applied from left to right: here the later al must be
    // held back, while below sao simply overwrites it.
    const ReportedActionStatus offerFirst(":sao=4:al=9", false);
    EXPECT_EQ(offerFirst.Line, 4);
    EXPECT_TRUE(offerFirst.OfferGiven);
    const ReportedActionStatus offerLast(":al=9:sao=4", false);
    EXPECT_EQ(offerLast.Line, 4);
    // Without an offer line, al sets the field, capped at 255.
    EXPECT_EQ(ReportedActionStatus(":al=300", false).Line, 255);
}

TEST(ReportedActionStatusFields, FailureMarkLeavesOnlyUnparsed) {
    // If this text were read, Ac would be 5 and Active true, so the defaults below show that it
    // was not.
    const ReportedActionStatus status(":ac=5:act=1", true);
    EXPECT_TRUE(status.Unparsed);
    EXPECT_EQ(status.Ac, 0);
    EXPECT_FALSE(status.Active);
}

TEST(ReportedActionStatusFields, BadNumeralsRaise) {
    // An empty value, a sign and a missing "=" all fail in the numeral reader; the last reaches it
    // as empty text.
    EXPECT_THROW(ReportedActionStatus(":ac=", false), NotANumeral);
    EXPECT_THROW(ReportedActionStatus(":ac=-1", false), NotANumeral);
    EXPECT_THROW(ReportedActionStatus(":ac", false), NotANumeral);
    // One past the largest 32-bit value: it raises instead of being capped.
    EXPECT_THROW(ReportedActionStatus(":ast=4294967296", false), NumeralTooLarge);
    // A flag without a value just compares as not set and never reaches the numeral reader.
    EXPECT_NO_THROW(ReportedActionStatus(":act", false));
}

}  // namespace
