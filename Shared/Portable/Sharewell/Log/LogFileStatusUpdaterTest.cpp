/*
 * Checks the service's status updater by the exact content of its log file and of standard error.
 * The fixture gives each test its own folder, a path in it and an updater with a fixed clock but
 * no file yet. A test that wants a file calls SetLogFilePath, which also resets, so the file
 * begins with a "Reset." line that the expected texts and sizes include.
 */
#include "Sharewell/Log/LogFileStatusUpdater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

class LogFileStatusUpdaterTest : public ::testing::Test {
protected:
    // The order of these members matters: path is built from directory, and updater, declared
    // last, is destroyed first and closes its file before the folder goes.
    test_support::TemporaryFolder directory;
    const std::string path = directory.Path("status.log");
    LogFileStatusUpdater updater;

    void SetUp() override {
        updater.SetTimeSource([] { return std::string("Mon, 05 Jan 2026 14:04:05 +0100"); });
    }
};

// These 34 characters, the text and CR LF make up a line, so the reset line with its 28 characters
// takes 64 bytes.
const std::string stamp = "Mon, 05 Jan 2026 14:04:05 +0100 - ";

}  // namespace

TEST_F(LogFileStatusUpdaterTest, LinesAreTimeTextAndCRLFAndAbortAndResetAreLogged) {
    updater.SetLogFilePath(path.c_str());
    // The text's own line break is kept in the file, and CR LF still follows it.
    updater.LogMessage("Plugins stopped.\n");
    updater.SetStatus("status text");
    EXPECT_FALSE(updater.IsAbortRequested());
    updater.RequestAbort();
    EXPECT_TRUE(updater.IsAbortRequested());
    updater.Reset();
    EXPECT_FALSE(updater.IsAbortRequested());
    updater.LogMessage("after reset");
    EXPECT_EQ(test_support::ReadWholeFile(path), stamp + "LogFileStatusUpdater: Reset.\r\n" + stamp +
                                                     "Plugins stopped.\n\r\n" + stamp + "status text\r\n" + stamp +
                                                     "LogFileStatusUpdater: Abort Requested.\r\n" + stamp +
                                                     "LogFileStatusUpdater: Reset.\r\n" + stamp + "after reset\r\n");
}

TEST_F(LogFileStatusUpdaterTest, WithoutAFileTextsGoToStandardError) {
    testing::internal::CaptureStderr();
    updater.LogMessage("no file yet");
    // This reset line goes to the new file, while the one after clearing the path goes to standard
    // error without a stamp.
    updater.SetLogFilePath(path);
    updater.SetLogFilePath(static_cast<const char*>(nullptr));
    updater.LogMessage("file cleared\n");
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "no file yet\nLogFileStatusUpdater: Reset.\nfile cleared\n");
    EXPECT_EQ(test_support::ReadWholeFile(path), stamp + "LogFileStatusUpdater: Reset.\r\n");
}

TEST_F(LogFileStatusUpdaterTest, AFileAtItsSizeLimitStartsAgain) {
    updater.SetLogFilePath(path);  // 64 bytes
    updater.SetLogFileSizeLimit(100);
    updater.LogMessage("0123456789");  // 46 bytes, 110 in all
    EXPECT_EQ(test_support::ReadWholeFile(path).size(), 110u);
    // The file holds 110 bytes by now, past the limit of 100, so it is emptied and this line is
    // all that remains.
    updater.LogMessage("next");
    EXPECT_EQ(test_support::ReadWholeFile(path), stamp + "next\r\n");
}

TEST_F(LogFileStatusUpdaterTest, AnUnwritablePathLosesLinesQuietly) {
    updater.SetLogFilePath(directory.Path("missing/status.log"));
    EXPECT_NO_THROW(updater.LogMessage("lost"));
    EXPECT_NO_THROW(updater.RequestAbort());
    // The request must hold even though its line could not be written.
    EXPECT_TRUE(updater.IsAbortRequested());
}

TEST_F(LogFileStatusUpdaterTest, LinesFromSeveralThreadsStayWhole) {
    updater.SetLogFilePath(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int n = 0; n < 200; ++n) updater.LogMessage("thread " + std::to_string(t));
        });
    for (std::thread& thread : threads) thread.join();
    std::string content = test_support::ReadWholeFile(path);
    std::size_t lines = 0;
    // Each step takes one line up to its CR LF. A line torn by another thread would lack the stamp
    // at its start or upset the count.
    for (std::size_t at = 0; at < content.size();) {
        std::size_t end = content.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        std::string line = content.substr(at, end - at);
        EXPECT_TRUE(line.starts_with(stamp)) << line;
        ++lines;
        at = end + 2;
    }
    // One reset line and 200 from each of the four threads, 801 in all.
    EXPECT_EQ(lines, 1u + 4 * 200);
}

TEST_F(LogFileStatusUpdaterTest, UnderTheDaemonManagerFileLinesGoToTheJournalToo) {
    {
        // The inner block ends this capture before the second one below takes over standard error.
        JournalStreamCapture journal;
        updater.SetLogFilePath(path);
        updater.LogMessage("Listening on port 52311");
        // The journal's lines end in LF alone, whereas the file keeps CR LF.
        EXPECT_EQ(journal.Text(), stamp + "LogFileStatusUpdater: Reset.\n" + stamp + "Listening on port 52311\n");
    }
    EXPECT_EQ(test_support::ReadWholeFile(path),
              stamp + "LogFileStatusUpdater: Reset.\r\n" + stamp + "Listening on port 52311\r\n");
    // Without a file the line is on standard error already, once.
    JournalStreamCapture journal;
    updater.SetLogFilePath(static_cast<const char*>(nullptr));
    updater.LogMessage("no file");
    // A line that was also copied as a journal line would appear here twice.
    EXPECT_EQ(journal.Text(), "LogFileStatusUpdater: Reset.\nno file\n");
}
