/*
 * Checks which calls a progress counter makes on its status updater, and how a sub-range maps
 * progress onto a stretch of its parent. A recording updater notes each call as text, so the tests
 * compare whole call sequences and would also notice a superfluous call. Some tests clear the
 * record after Restart, to leave only the calls made by the steps.
 */
#include "Sharewell/Log/ProgressCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"

using test_support::RecordingStatusUpdater;

TEST(LogProgressCounter, RestartSetsRangeValueAndProgressThenStepsReportPerMilleChanges) {
    RecordingStatusUpdater updater;
    ProgressCounter counter(updater);
    // With a total of 3 the steps give 1000 / 3, 2000 / 3 and 3000 / 3, which integer division
    // turns into 333, 666 and 1000.
    counter.Restart(3);
    counter.Step();
    counter.Step();
    counter.Step();
    EXPECT_EQ(updater.Calls(), (std::vector<std::string>{"range 0 1000", "value 1", "progress 0", "progress 333",
                                                         "progress 666", "progress 1000"}));
}

TEST(LogProgressCounter, OnlyChangedPerMilleValuesAreReported) {
    RecordingStatusUpdater updater;
    ProgressCounter counter(updater);
    counter.Restart(3000);
    updater.ClearCalls();
    // Steps 1 and 2 give 0 per mille, which is what Restart already showed. Step 3 gives 1 and
    // step 6 gives 2; steps 4, 5 and 7 change nothing.
    for (int n = 0; n < 7; ++n) counter.Step();
    EXPECT_EQ(updater.Calls(), (std::vector<std::string>{"progress 1", "progress 2"}));
    EXPECT_EQ(counter.GetCount(), 7u);
}

TEST(LogProgressCounter, LargeTotalsUseSixtyFourBitArithmetic) {
    RecordingStatusUpdater updater;
    ProgressCounter counter(updater);
    const std::uint64_t total = 5000000;  // count * 1000 passes 32 bits from count 4294968
    counter.Restart(total);
    updater.ClearCalls();
    // The per-mille value rises once every 5000 steps, so five million steps make 1000 reports. At
    // the last step count * 1000 is 5000000000, beyond 32 bits.
    for (std::uint64_t n = 0; n < total; ++n) counter.Step();
    std::vector<std::string> expected;
    for (int perMille = 1; perMille <= 1000; ++perMille) expected.push_back("progress " + std::to_string(perMille));
    EXPECT_EQ(updater.Calls(), expected);
}

TEST(LogProgressCounter, AbortRequestRaisesUserCancelledAfterTheProgressIsShown) {
    RecordingStatusUpdater updater;
    ProgressCounter counter(updater);
    counter.Restart(2);
    counter.Step();
    updater.RequestAbort();
    updater.ClearCalls();
    // This second of two steps reaches 1000 per mille. The recorded call shows that the updater
    // heard of it before the exception left Step.
    EXPECT_THROW(counter.Step(), UserCancelled);
    EXPECT_EQ(updater.Calls(), std::vector<std::string>{"progress 1000"});
}

TEST(LogProgressCounter, ARestartStartsCountingAgainAndAZeroTotalShowsComplete) {
    RecordingStatusUpdater updater;
    ProgressCounter counter(updater);
    counter.Restart(2);
    counter.Step();
    // Sets the count back to 0, so the step below makes it 1 and not 2. With a total of 0 that
    // step goes straight to 1000 per mille, without a division.
    counter.Restart(0);
    updater.ClearCalls();
    counter.Step();
    EXPECT_EQ(updater.Calls(), std::vector<std::string>{"progress 1000"});
    EXPECT_EQ(counter.GetCount(), 1u);
}

TEST(LogStatusUpdaterSubRange, MapsItsOwnRangeOntoTheParentsStretch) {
    // low and high bound the parent's stretch, own is the progress given to the sub-range, and
    // parent is the progress the parent must receive.
    struct Case {
        int low, high, own, parent;
    };
    // Results are rounded down: 500 of 1000 on 501..1000 is 501 + 249.5, so 750. Values outside
    // the sub-range's own range stop at the ends: -5 gives 126 and 2000 gives 250.
    const Case cases[] = {
        {501, 1000, 0, 501},  {501, 1000, 500, 750}, {501, 1000, 1000, 1000}, {126, 250, 1, 126},
        {126, 250, 999, 249}, {126, 250, -5, 126},   {126, 250, 2000, 250},   {1001, 1250, 1000, 1250},
    };
    for (const Case& c : cases) {
        RecordingStatusUpdater parent;
        StatusUpdaterSubRange sub(parent, c.low, c.high);
        sub.SetProgress(c.own);
        EXPECT_EQ(parent.Calls(), std::vector<std::string>{"progress " + std::to_string(c.parent)})
            << c.low << ".." << c.high << " at " << c.own;
    }
}

TEST(LogStatusUpdaterSubRange, ForwardsTextsStepsAndAbortAndKeepsItsRangeToItself) {
    RecordingStatusUpdater parent;
    StatusUpdaterSubRange sub(parent, 100, 200);
    ProgressCounter counter(sub);
    // The new range of 0..1000 is not passed on, so the parent sees no range call. Value 1 and
    // progress 0 both map to 100, and the first of four steps, 250 per mille, maps to 125.
    counter.Restart(4);
    counter.Step();
    sub.LogMessage("line");
    sub.SetStatus("status");
    sub.Step();
    // Changes only the sub-range's own scale: 5 of 10 is half of 100..200, so the parent gets 150.
    sub.SetRange(0, 10);
    sub.SetProgress(5);
    EXPECT_EQ(parent.Calls(), (std::vector<std::string>{"value 100", "progress 100", "progress 125", "log line",
                                                        "status status", "step", "progress 150"}));
    // The counter knows only the sub-range, so its next step throws only if the parent's abort
    // request shows through.
    parent.RequestAbort();
    EXPECT_TRUE(sub.IsAbortRequested());
    EXPECT_THROW(counter.Step(), UserCancelled);
}
