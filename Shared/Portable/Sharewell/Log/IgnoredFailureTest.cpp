/*
 * Checks the lines left by failures that the code survives, and the rate limit that thins them
 * out. Exceptions are thrown and caught on the spot, LogIgnoredFailure is called inside the
 * handler, and the lines reach a capturing writer or a recording status updater registered for
 * "critical". The rate limit is also driven alone with made-up times, so no test has to wait.
 */
#include "Sharewell/Log/IgnoredFailure.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/Log/StatusUpdaterLogWriter.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"

namespace {

using namespace std::chrono_literals;

// The lines of the ignored-failure log that the action writes.
template <typename Action>
std::vector<std::string> IgnoredFailureLines(Action action) {
    // The record is declared outside the block because the writer fills it until its registration
    // ends.
    CapturedLines record;
    {
        LogWriterRegistration registration(
            std::make_unique<CapturingLogWriter>(record, std::initializer_list<std::string>{"critical"}));
        action();
    }
    // Read after the registration has ended, when the pending lines have been handed over; earlier
    // they might still be queued.
    return record.Lines();
}

class IgnoredFailure : public TestFolder {};

}  // namespace

TEST_F(IgnoredFailure, ALineNamesWhatFailedAndTheSystemsReason) {
    MakeDirectory("full");
    // The file inside makes the folder impossible to delete, which gives the failure the test
    // needs.
    WriteFile("full/inside", "x");
    const auto lines = IgnoredFailureLines([&] {
        try {
            DeleteFileOrDirectoryIfPresent(Location("full"));
        } catch (const FileIOError&) {
            LogIgnoredFailure("Could not delete " + Path("full"));
        }
    });
    ASSERT_EQ(lines.size(), 1u);
    // Finding the text at position 0 means the line starts with it; the system's wording that
    // follows is checked just for "not empty".
    EXPECT_EQ(lines[0].rfind("Could not delete " + Path("full") + ": FileIOError, code 145: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("not empty"), std::string::npos) << lines[0];
}

TEST(IgnoredFailureReason, OtherExceptionsGiveTheirMessage) {
    const auto lines = IgnoredFailureLines([] {
        try {
            throw std::runtime_error("the peer hung up");
        } catch (...) {
            LogIgnoredFailure("Could not notify 127.0.0.1");
        }
        try {
            throw FileLockError();  // no code: the class alone
        } catch (...) {
            LogIgnoredFailure("Could not close the lock");
        }
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"Could not notify 127.0.0.1: the peer hung up",
                                               "Could not close the lock: FileLockError"}));
}

TEST(IgnoredFailureReason, ARateLimitedLineComesOncePerIntervalWithTheCountHeldBack) {
    // The four failures come well within an hour, so the first is logged and the other three are
    // held back. Their count does not show, as no later line is admitted to carry it.
    LogRateLimit limit(1h);
    const auto lines = IgnoredFailureLines([&] {
        for (int i = 0; i < 4; ++i) {
            try {
                throw std::runtime_error("refused");
            } catch (...) {
                LogIgnoredFailure(limit, "Could not send the notification");
            }
        }
    });
    EXPECT_EQ(lines, std::vector<std::string>{"Could not send the notification: refused"});
}

TEST(LogRateLimit, CountsTheLinesHeldBackUntilTheIntervalHasPassed) {
    LogRateLimit limit(60s);
    // A fixed starting point lets the cases name their own seconds instead of sleeping.
    const auto start = LogRateLimit::Clock::time_point() + 1000s;
    struct Case {
        std::chrono::seconds at;
        std::optional<std::uint64_t> admitted;
    };
    // No value means held back; a number means admitted, with the lines held back since the last
    // admitted one. The lines at 1 s and 59 s are held, so 60 s reports 2, which also shows that a
    // full interval is enough. The next interval runs from 60 s: 61 s is held and 200 s reports 1.
    const Case cases[] = {{0s, 0}, {1s, std::nullopt}, {59s, std::nullopt}, {60s, 2}, {61s, std::nullopt}, {200s, 1}};
    for (const Case& c : cases) EXPECT_EQ(limit.Admit(start + c.at), c.admitted) << c.at.count() << " s";
    EXPECT_EQ(HeldBackNote(0), "");
    EXPECT_EQ(HeldBackNote(1), " (1 similar line held back)");
    EXPECT_EQ(HeldBackNote(7), " (7 similar lines held back)");
}

TEST(StatusUpdaterLogWriter, HandsTheNamedLogsToTheStatusLog) {
    test_support::RecordingStatusUpdater status;
    {
        LogWriterRegistration registration(
            std::make_unique<StatusUpdaterLogWriter>(status, std::vector<std::string>{"critical"}));
        try {
            throw std::runtime_error("gone");
        } catch (...) {
            LogIgnoredFailure("Could not close the file /tmp/x");
        }
        // The writer was given "critical" alone, so this line must not reach the status log.
        LogStream("debug") << "not this one";
    }
    EXPECT_EQ(status.Logged(), std::vector<std::string>{"Could not close the file /tmp/x: gone"});
}
