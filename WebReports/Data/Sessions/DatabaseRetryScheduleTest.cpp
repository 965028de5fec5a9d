/*
 * Checks the retry waits and the reporting of errors with time points made up by the test, so
 * waits of a minute are tested to the millisecond without sleeping. Each schedule is fed failures
 * and successes and then asked whether a database is due.
 */
#include "WebReports/Data/Sessions/DatabaseRetrySchedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = DatabaseRetrySchedule::Clock;

// The delays a run of failures in a row gives, each failure made the moment
// the previous delay ends: doubling from the first, held at the longest.
TEST(DatabaseRetryScheduleTest, TheDelayDoublesUpToTheLongest) {
    struct Case {
        RetryDelays delays;
        std::vector<std::chrono::milliseconds> expected;
    };
    const std::vector<Case> cases = {
        {{1000ms, 60000ms}, {1000ms, 2000ms, 4000ms, 8000ms, 16000ms, 32000ms, 60000ms, 60000ms}},
        {{50ms, 400ms}, {50ms, 100ms, 200ms, 400ms, 400ms}},
        {{300ms, 200ms}, {200ms, 200ms}},  // a first delay beyond the limit is held to it
    };
    for (const Case& test : cases) {
        // A new schedule for each case, since failures left from the previous one would go on
        // doubling.
        DatabaseRetrySchedule schedule(test.delays);
        Clock::time_point now{};
        for (const std::chrono::milliseconds delay : test.expected) {
            EXPECT_TRUE(schedule.IsDue("Main", now));
            schedule.RecordFailure("Main", "no masthead", now);
            // One millisecond early is still too soon, while the exact end of the wait is already
            // due.
            EXPECT_FALSE(schedule.IsDue("Main", now + delay - 1ms)) << delay.count();
            EXPECT_TRUE(schedule.IsDue("Main", now + delay)) << delay.count();
            now += delay;
        }
    }
}

TEST(DatabaseRetryScheduleTest, AnErrorIsNewOnlyWhenItChangesAndALoadForgetsTheFailures) {
    DatabaseRetrySchedule schedule({1000ms, 60000ms});
    const Clock::time_point start{};
    EXPECT_EQ(schedule.RecordSuccess("Main"), 0U) << "nothing failed";
    EXPECT_TRUE(schedule.RecordFailure("Main", "no masthead", start));
    EXPECT_FALSE(schedule.RecordFailure("Main", "no masthead", start + 1s));
    EXPECT_TRUE(schedule.RecordFailure("Main", "masthead does not verify", start + 3s));
    EXPECT_TRUE(schedule.RecordFailure("Other", "no masthead", start + 3s)) << "each database on its own";
    EXPECT_TRUE(schedule.IsDue("Third", start));
    // The failures at 0, 1 and 3 s wait 1, 2 and 4 s, so the next attempt is due at 7 s. The
    // changed error text at 3 s did not restart the doubling.
    EXPECT_FALSE(schedule.IsDue("Main", start + 6s)) << "the third failure waits 4 s";

    EXPECT_EQ(schedule.RecordSuccess("Main"), 3U);
    EXPECT_TRUE(schedule.IsDue("Main", start + 3s));
    // Its one failure at 3 s waits until 4 s; forgetting "Main" must not release it.
    EXPECT_FALSE(schedule.IsDue("Other", start + 3s));
    EXPECT_TRUE(schedule.RecordFailure("Main", "masthead does not verify", start + 3s))
        << "after a load the same error is new again";
    EXPECT_FALSE(schedule.IsDue("Main", start + 3s + 999ms)) << "and the delay starts over";
    EXPECT_TRUE(schedule.IsDue("Main", start + 4s));
}

}  // namespace
