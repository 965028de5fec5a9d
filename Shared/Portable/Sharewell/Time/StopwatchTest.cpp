/*
 * Checks that a Stopwatch adds up the stretches between Start and Stop, holds its value while
 * stopped and returns to zero on Reset. One watch goes through the whole sequence without a sleep,
 * so the checks use >=: two readings may be equal.
 */
#include <gtest/gtest.h>

#include "Sharewell/Time/Stopwatch.h"

namespace {

TEST(TimeStopwatch, AccumulatesStartedStretchesOnly) {
    Stopwatch stopwatch;
    EXPECT_FALSE(stopwatch.IsRunning());
    EXPECT_EQ(stopwatch.GetElapsed(), TimeInterval());
    stopwatch.Stop();  // stopping a stopped watch changes nothing
    EXPECT_EQ(stopwatch.GetElapsed(), TimeInterval());

    stopwatch.Start();
    EXPECT_TRUE(stopwatch.IsRunning());
    const TimeInterval first = stopwatch.GetElapsed();
    EXPECT_GE(first, TimeInterval());
    EXPECT_GE(stopwatch.GetElapsed(), first);  // running: never goes back

    stopwatch.Stop();
    const TimeInterval stopped = stopwatch.GetElapsed();
    EXPECT_GE(stopped, first);
    EXPECT_EQ(stopwatch.GetElapsed(), stopped);  // stopped: frozen

    stopwatch.Start();
    stopwatch.Stop();
    EXPECT_GE(stopwatch.GetElapsed(), stopped);  // a second stretch adds on

    stopwatch.Reset();
    EXPECT_FALSE(stopwatch.IsRunning());
    EXPECT_EQ(stopwatch.GetElapsed(), TimeInterval());

    // Restart is called on a stopped watch, so the next check shows that it sets the watch running
    // by itself.
    stopwatch.Start();
    stopwatch.Stop();
    stopwatch.Restart();
    EXPECT_TRUE(stopwatch.IsRunning());
    EXPECT_GE(stopwatch.GetElapsed(), TimeInterval());
}

}  // namespace
