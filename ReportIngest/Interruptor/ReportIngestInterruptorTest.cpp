/*
 * Checks when the interruptor gives way, using a real change notification on a temporary buffer
 * directory and a real stop event. No case sleeps: each one arms the interruptor with a start time
 * shifted from the current instant. The fixture's notification and event outlive the interruptors,
 * which hold references to them.
 */
#include "ReportIngest/Interruptor/ReportIngestInterruptor.h"

#include <gtest/gtest.h>

#include <string>

#include "ReportIngest/Buffer/ChangeWait.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Time/Clock.h"

namespace {

constexpr std::int64_t kThirtySeconds = 30 * std::int64_t{1000000};

class ReportIngestInterruptorTest : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        MakeDirectory("buffer");
        change_ = OpenDirectoryChangeNotification(Path("buffer").c_str(), false, FILE_NOTIFY_CHANGE_FILE_NAME);
    }

    DirectoryChangeNotification change_;
    PollableEvent stop_;
};

TEST_F(ReportIngestInterruptorTest, GivesWayOnlyAfterTheUninterruptibleTimeToANewFileOrAStop) {
    const struct {
        const char* name;
        std::int64_t secondsSinceStart;
        bool newFile;
        bool stop;
        bool interrupts;
    } cases[] = {
        {"quiet, inside the time", 0, false, false, false}, {"new file inside the time", 5, true, false, false},
        {"stop inside the time", 29, false, true, false},   {"clock set back before the start", -60, true, true, false},
        {"quiet after the time", 31, false, false, false},  {"new file after the time", 31, true, false, true},
        {"stop after the time", 3600, false, true, true},
    };
    int fileNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The event is shared by all rows, so a stop set by an earlier row must not reach this
        // one.
        stop_.Reset();
        ReportIngestInterruptor interruptor(change_, stop_, kThirtySeconds);
        // A start 29 seconds back leaves one second for the row to run inside the limit; -60 puts
        // the start a minute ahead, so the period is negative.
        interruptor.Arm(GetCurrentInstant() - TimeInterval::Seconds(c.secondsSinceStart));
        // Each file gets a new name because the notification watches file names, not writes to an
        // existing file.
        if (c.newFile) WriteFile("buffer/" + std::to_string(++fileNumber), "report");
        if (c.stop) stop_.Set();
        if (c.interrupts) {
            EXPECT_THROW(interruptor.Check(), StopRequest);
        } else {
            EXPECT_NO_THROW(interruptor.Check());
        }
        EXPECT_EQ(interruptor.WasInterrupted(), c.interrupts);
        // A change that made it give way is consumed; one inside the time
        // stays for the idle wait.
        const bool changePending = PollStopOrChange(change_, PollableEvent(), 0);
        // The poll has an event of its own, so the row's stop cannot answer it. It also consumes a
        // change left pending, which would otherwise leak into the next row.
        EXPECT_EQ(changePending, c.newFile && !c.interrupts);
    }
}

TEST_F(ReportIngestInterruptorTest, ArmingAgainClearsTheInterruptedFlagAndRestartsTheTime) {
    ReportIngestInterruptor interruptor(change_, stop_, kThirtySeconds);
    interruptor.Arm(GetCurrentInstant() - TimeInterval::Seconds(60));
    stop_.Set();
    EXPECT_THROW(interruptor.Check(), StopRequest);
    EXPECT_TRUE(interruptor.WasInterrupted());

    interruptor.Arm(GetCurrentInstant());
    EXPECT_FALSE(interruptor.WasInterrupted());
    // The stop event is still set here, so only the new start time keeps Check quiet.
    EXPECT_NO_THROW(interruptor.Check()) << "a fresh period is uninterruptible again";
}

TEST_F(ReportIngestInterruptorTest, StopRequestNeverAsksForACrashReport) {
    ReportIngestInterruptor interruptor(change_, stop_, 0);
    // With a limit of 0 the period must be longer than 0, hence the start one second back.
    interruptor.Arm(GetCurrentInstant() - TimeInterval::Seconds(1));
    stop_.Set();
    try {
        interruptor.Check();
        FAIL() << "no StopRequest";
    } catch (const NonDumpableException&) {}
    Interruptor plain;
    EXPECT_NO_THROW(plain.Check());
}

}  // namespace
