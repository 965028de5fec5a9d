#include <gtest/gtest.h>

#include <string>

#include "Sharewell/Difference/DifferenceMatcher.h"

namespace {

DifferenceMatcher::Range RangeOf(const std::string& text) {
    const auto* first = reinterpret_cast<const unsigned char*>(text.data());
    return {first, first + text.size()};
}

}  // namespace

TEST(DifferenceMatcher, EmptyRangesGiveNoCandidate) {
    DifferenceMatcher matcher;
    const std::string empty;
    DifferenceMatcher::Range none = RangeOf(empty), alsoNone = RangeOf(empty);
    EXPECT_EQ(matcher.FindCandidate(none, alsoNone), DifferenceMatcher::Candidate{});
}

TEST(DifferenceMatcher, EqualStartsMeetWhereBothSidesSample) {
    // 20 is a multiple of 4 (new side) and of 5 (old side): the new side
    // writes the slot, the old side's sample finds it.
    const std::string same = "abcdefghijklmnopqrst";
    const std::string newText = same + "NEW-NEW-NEW-NEW";
    const std::string oldText = same + "old-old-old-old";
    DifferenceMatcher matcher;
    DifferenceMatcher::Range newRange = RangeOf(newText), oldRange = RangeOf(oldText);
    EXPECT_EQ(matcher.FindCandidate(newRange, oldRange), (DifferenceMatcher::Candidate{20, 20}));
    // Both ranges were consumed up to the candidate.
    EXPECT_EQ(matcher.GetNewCount(), 20u);
    EXPECT_EQ(matcher.GetOldCount(), 20u);
    EXPECT_EQ(newRange.begin - reinterpret_cast<const unsigned char*>(newText.data()), 20);
}

TEST(DifferenceMatcher, SetResolvedMovesOnlyASideThatIsBehind) {
    const std::string newText(80, 'n'), oldText(250, 'o');
    DifferenceMatcher matcher;
    DifferenceMatcher::Range newRange = RangeOf(newText), empty;
    matcher.ScanNew(newRange);
    DifferenceMatcher::Range oldRange = RangeOf(oldText);
    matcher.ScanOld(oldRange);
    ASSERT_EQ(matcher.GetNewCount(), 80u);
    ASSERT_EQ(matcher.GetOldCount(), 250u);
    matcher.SetResolved(100, 200);
    EXPECT_EQ(matcher.GetNewCount(), 100u);
    EXPECT_EQ(matcher.GetOldCount(), 250u);
}

TEST(DifferenceMatcher, OneSidedScansOnlyRead) {
    // ScanNew over a text leaves nothing in the table for the old side to
    // find; the same text scanned two-sided does.
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz0123";
    {
        DifferenceMatcher matcher;
        DifferenceMatcher::Range newRange = RangeOf(text);
        EXPECT_EQ(matcher.ScanNew(newRange), DifferenceMatcher::Candidate{});
        DifferenceMatcher::Range oldRange = RangeOf(text);
        EXPECT_EQ(matcher.ScanOld(oldRange), DifferenceMatcher::Candidate{});
    }
    {
        DifferenceMatcher matcher;
        const std::string other(text.size(), '#');
        DifferenceMatcher::Range newRange = RangeOf(text), oldRange = RangeOf(other);
        // Different bytes never meet (the slots differ).
        EXPECT_EQ(matcher.FindCandidate(newRange, oldRange), DifferenceMatcher::Candidate{});
        // The old side then reads the text: at old position 80 its last 32
        // bytes are those the new side sampled at position 40.
        DifferenceMatcher::Range again = RangeOf(text);
        const DifferenceMatcher::Candidate candidate = matcher.ScanOld(again);
        EXPECT_EQ(candidate.newPosition, 40u);
        EXPECT_EQ(candidate.oldPosition, 80u);
    }
}
