/*
 * Drives the process-wide log router with its real worker thread, capturing writers and files, and
 * checks which writer gets which line, in what order and on which thread. Several tests keep a
 * LogWriterRegistration in an inner block: its end hands pending lines to the writer, so
 * assertions after the block need no Flush. The router is shared by the whole process, and each
 * test uses log names of its own, which keeps one test's lines out of another's. The last two
 * tests work with child processes, because they look at what the router does during exit and after
 * a fork.
 */
#include "Sharewell/Log/LogManager.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "Sharewell/Log/FileLogWriter.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// Accepts and formats a line normally and throws only in WriteLines, so the failure arises when
// the line is written and not while it is being logged.
class FailingLogWriter : public LogWriter {
public:
    bool IsEnabled(std::string_view logName) override { return logName == "failing_log"; }
    std::string FormatLine(std::string_view, std::string_view text) override { return std::string(text); }
    void WriteLines(const std::vector<std::string>&) override { throw std::runtime_error("disk full"); }
};

// The writer keeps a reference to record and locks its mutex even in its destructor, so record
// must be declared before the registration that owns the writer.
std::unique_ptr<LogWriter> Capture(CapturedLines& record, std::initializer_list<std::string> logs) {
    return std::make_unique<CapturingLogWriter>(record, logs);
}

}  // namespace

TEST(LogManager, LineGoesToEveryWriterThatTakesItsLogAndIsDroppedOtherwise) {
    CapturedLines first, second;
    {
        // The two writers overlap on route_y alone, so "to x" has one taker, "to y" has two and
        // "to nobody" has none.
        LogWriterRegistration a(Capture(first, {"route_x", "route_y"}));
        LogWriterRegistration b(Capture(second, {"route_y"}));
        EXPECT_TRUE(LogManager::IsLogEnabled("route_x"));
        EXPECT_TRUE(LogManager::IsLogEnabled("route_y"));
        EXPECT_FALSE(LogManager::IsLogEnabled("route_z"));
        LogManager::Instance().WriteLine("route_x", "to x");
        LogManager::Instance().WriteLine("route_y", "to y");
        LogManager::Instance().WriteLine("route_z", "to nobody");
        // Both registrations are still alive here, so without this call the lines could still be
        // waiting for the worker when they are compared.
        LogManager::Instance().Flush();
        EXPECT_EQ(first.Lines(), (std::vector<std::string>{"to x", "to y"}));
        EXPECT_EQ(second.Lines(), (std::vector<std::string>{"to y"}));
    }
    // Both writers went with the block, so no writer is left to take route_x.
    EXPECT_FALSE(LogManager::IsLogEnabled("route_x"));
}

TEST(LogManager, WorkerWritesQueuedLinesWithoutBeingAsked) {
    CapturedLines record;
    LogWriterRegistration registration(Capture(record, {"worker_log"}));
    LogManager::Instance().WriteLine("worker_log", "queued");
    // The worker runs about once a second; allow it plenty of time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls instead of calling Flush, because a Flush would ask for the write that the worker has
    // to do unasked. Lines() copies under the record's mutex, so the read does not race with the
    // worker's append.
    while (record.Lines().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(record.Lines(), std::vector<std::string>{"queued"});
    // Declared after the registration and so released before it. The writer's destructor locks the
    // same mutex, and would deadlock if this lock were still held then.
    std::lock_guard<std::mutex> lock(record.mutex);
    EXPECT_NE(record.writingThreads.front(), std::this_thread::get_id());
}

TEST(LogManager, LinesFromSeveralThreadsAllArriveInEachThreadsOrder) {
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 400;
    CapturedLines record;
    {
        LogWriterRegistration registration(Capture(record, {"threads_log"}));
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back([t] {
                // Each turn makes a temporary stream that is destroyed at the semicolon, so each
                // turn logs one line, such as "3 17" for thread 3.
                for (int n = 0; n < linesPerThread; ++n) LogStream("threads_log") << t << ' ' << n;
            });
        // The threads must finish inside the block: a line logged after the registration has ended
        // would have no writer to go to.
        for (std::thread& thread : threads) thread.join();
    }
    std::vector<std::string> lines = record.Lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threadCount * linesPerThread));
    // Lines of different threads may interleave freely; only the order within a thread is checked.
    // A thread not seen yet starts at 0 through operator[], and after "3 17" the next line of
    // thread 3 must be "3 18".
    std::map<int, int> nextOfThread;
    for (const std::string& line : lines) {
        int t = std::stoi(line.substr(0, line.find(' ')));
        int n = std::stoi(line.substr(line.find(' ') + 1));
        EXPECT_EQ(n, nextOfThread[t]) << line;
        nextOfThread[t] = n + 1;
    }
    // Each thread's last line must have been number 399, which leaves 400 as its next.
    for (int t = 0; t < threadCount; ++t) EXPECT_EQ(nextOfThread[t], linesPerThread);
}

TEST(LogManager, RegistrationEndHandsPendingLinesToTheWriterBeforeDeletingIt) {
    CapturedLines record;
    {
        LogWriterRegistration registration(Capture(record, {"pending_log"}));
        // No Flush follows, so whatever the worker has not yet taken when the block ends is left
        // to the registration's destructor.
        for (int n = 0; n < 100; ++n) LogManager::Instance().WriteLine("pending_log", std::to_string(n));
    }
    std::lock_guard<std::mutex> lock(record.mutex);
    EXPECT_TRUE(record.writerDeleted);
    // The capturing writer sets this flag if WriteLines is called once its destructor has marked
    // it deleted.
    EXPECT_FALSE(record.linesAfterDeletion);
    ASSERT_EQ(record.lines.size(), 100u);
    EXPECT_EQ(record.lines.front(), "0");
    EXPECT_EQ(record.lines.back(), "99");
}

TEST(LogManager, AFailingWriterNeitherReachesTheCallerNorStopsOtherWriters) {
    CapturedLines record;
    // Both writers take failing_log, so the one line below goes to the throwing writer as well as
    // to the capturing one.
    LogWriterRegistration failing(std::make_unique<FailingLogWriter>());
    LogWriterRegistration capturing(Capture(record, {"failing_log"}));
    // The temporary stream is destroyed within this statement, so the check covers the hand-over
    // to the router as well as the formatting.
    EXPECT_NO_THROW(LogStream("failing_log") << "still delivered");
    EXPECT_NO_THROW(LogManager::Instance().Flush());
    EXPECT_EQ(record.Lines(), std::vector<std::string>{"still delivered"});
}

TEST(LogManager, QueuedLinesAndLinesLoggedDuringExitReachTheFile) {
    // The threadsafe style starts the test binary anew for the child. The fast style would fork
    // this process with the router in whatever state earlier tests left it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from its start in a new process; it finds
    // the parent's directory through the environment.
    const char* const pathVariable = "SHAREWELL_LOG_EXIT_TEST_FILE";
    std::optional<test_support::TemporaryFolder> directory;
    // In the child the variable is already set, so only the parent makes the folder and only the
    // parent deletes it.
    if (!std::getenv(pathVariable)) {
        directory.emplace();
        setenv(pathVariable, directory->Path("exit.log").c_str(), 1);
    }
    // Copied into a string because the pointer from getenv may no longer be valid after the
    // unsetenv below.
    const std::string path = std::getenv(pathVariable);
    // The block runs only in the child. The parent goes on once the child has ended, so the file
    // is complete when it is read.
    EXPECT_EXIT(
        {
            // Registered before the router exists, so it runs after the router's exit work.
            std::atexit([] { LogStream("exit_log") << "logged after the worker stopped"; });
            auto* writer = new FileLogWriter(path);
            writer->SetTimeSource([] { return std::string("T"); });
            writer->Enable("exit_log");
            new LogWriterRegistration(writer);  // never destroyed: the exit flush must write
            for (int n = 0; n < 50; ++n) LogStream("exit_log") << "line " << n;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Left set, the variable would make a repetition of this test in the same process use the old
    // path instead of making a new folder.
    unsetenv(pathVariable);
    std::string expected;
    for (int n = 0; n < 50; ++n) expected += "T -- line " + std::to_string(n) + "\r\n";
    expected += "T -- logged after the worker stopped\r\n";
    EXPECT_EQ(test_support::ReadWholeFile(path), expected);
}

TEST(LogManager, AForkedChildWritesItsOwnLinesOnlyAndExitsCleanly) {
    test_support::TemporaryFolder directory;
    const std::string path = directory.Path("fork.log");
    // The registration below takes ownership of this pointer. Time source and log are set before
    // registering, so no line can be formatted with the real clock.
    auto* writer = new FileLogWriter(path);
    writer->SetTimeSource([] { return std::string("T"); });
    writer->Enable("fork_log");
    const std::string first = "T -- parent first\r\n";
    {
        LogWriterRegistration registration(writer);
        // Once the worker has written a line it is settled in its loop; a fork
        // while a new thread still starts up can leave runtime locks held.
        LogStream("fork_log") << "parent first";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Waits without Flush, so that it is the worker itself that is seen to have written the
        // line.
        while (test_support::ReadWholeFile(path) != first && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(test_support::ReadWholeFile(path), first);

        // Logged right before the fork so that it is probably still queued then. If the worker is
        // quicker, the file simply has this line ahead of the child's, which is one of the two
        // orders accepted below.
        LogStream("fork_log") << "parent queued at the fork";
        // The child gets a copy of the memory, including a line still in the queue, but only the
        // calling thread: the worker does not exist there.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            LogStream("fork_log") << "child";
            // std::exit does not destroy automatic objects, so the child neither ends the
            // registration nor deletes the folder the parent still uses.
            std::exit(0);  // runs the router's exit work in the child
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // The line queued before the fork is written once, by the parent.
    std::string content = test_support::ReadWholeFile(path);
    // Either process may write first, so both orders pass. A second copy of the parent's line,
    // written by the child, would match neither.
    EXPECT_TRUE(content == first + "T -- child\r\nT -- parent queued at the fork\r\n" ||
                content == first + "T -- parent queued at the fork\r\nT -- child\r\n")
        << content;
}
