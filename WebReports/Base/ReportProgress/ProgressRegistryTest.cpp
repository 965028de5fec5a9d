/*
 * Drives the process-wide registry directly and through trackers, checking the step sizes, the
 * fractions a poll would read and the removal of entries at a tracker's end. The registry is
 * shared by all tests in the process, so they compare counts and indexes with earlier ones instead
 * of fixed numbers.
 */
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"

#include <gtest/gtest.h>

#include "Sharewell/Base/Exceptions.h"

namespace {

TEST(ProgressRegistry, StepsFollowTheItems) {
    ProgressRegistry& registry = ProgressRegistry::Instance();
    const std::int32_t index = registry.AddIndex();
    EXPECT_EQ(registry.SetRange(index, 0, 1000, 5000), 50u);
    EXPECT_EQ(registry.SetRange(index, 0, 1000, 200), 1u);
    EXPECT_EQ(registry.SetRange(index, 0, 1000, 0), 1u);
    registry.Remove(index);
    {
        ReportProgress progress = ReportProgress::Enabled(registry.AddIndex());
        progress.Start(1000);
        // 1000 items over 1000 units make 10 items per step of 10. Ten calls only count; the
        // eleventh advances to 10, which is 0.01.
        for (int i = 0; i < 10; ++i) progress.Step();
        EXPECT_DOUBLE_EQ(registry.GetFraction(progress.GetIndex()), 0.0);
        progress.Step();
        EXPECT_DOUBLE_EQ(registry.GetFraction(progress.GetIndex()), 0.01);
        progress.SetPosition(450);
        EXPECT_DOUBLE_EQ(registry.GetFraction(progress.GetIndex()), 0.45);
    }
}

TEST(ProgressRegistry, FinishedReportsFreeTheirEntries) {
    ProgressRegistry& registry = ProgressRegistry::Instance();
    const std::size_t before = registry.CountEntries();
    std::int32_t index = 0;
    {
        ReportProgress progress = ReportProgress::Enabled(registry.AddIndex());
        index = progress.GetIndex();
        EXPECT_EQ(registry.CountEntries(), before + 1);
    }
    EXPECT_EQ(registry.CountEntries(), before);
    EXPECT_DOUBLE_EQ(registry.GetFraction(index), 1.0);
    EXPECT_DOUBLE_EQ(registry.GetFraction(-5), 1.0);
    // Reading a removed index answers 1, but writing to it throws.
    EXPECT_THROW(registry.SetValue(index, 3), ExceptionPL);
    EXPECT_GT(registry.AddIndex(), index);  // never handed out twice
}

TEST(ProgressRegistry, DisabledTrackersDoNothing) {
    // Its default index 0 is one AddIndex can hand out, so a call that got through could move
    // another report's progress.
    ReportProgress progress;
    progress.Start(10);
    progress.Step();
    progress.SetPosition(5);
    EXPECT_FALSE(progress.IsEnabled());
}

}  // namespace
