/*
 * Runs the notification and the wait together on real directories: which changes signal, that a
 * wait consumes them, how the stop event wakes a wait, and which errors opening and closing raise.
 */
#include "ReportIngest/Buffer/DirectoryChangeNotification.h"

#include <gtest/gtest.h>

#include <thread>

#include "ReportIngest/Buffer/ChangeWait.h"
#include "ReportIngest/Buffer/PollableEvent.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/SystemError/Error.h"

namespace {

using ChangeNotificationTest = TestFolder;

TEST_F(ChangeNotificationTest, FileNamesSignalAndRearmWaitsForTheNext) {
    MakeDirectory("watched");
    MakeDirectory("watched/sub");
    // Opened only after the subdirectory is made, so that its creation is no pending change and
    // the first poll finds nothing.
    DirectoryChangeNotification change =
        OpenDirectoryChangeNotification(Path("watched").c_str(), false, FILE_NOTIFY_CHANGE_FILE_NAME);
    PollableEvent stop;
    EXPECT_FALSE(PollStopOrChange(change, stop, 0));

    WriteFile("watched/sub/deeper", "x");
    // The new file changes the entries of the subdirectory, not those of the watched directory, so
    // the whole 50 ms pass.
    EXPECT_FALSE(PollStopOrChange(change, stop, 50)) << "subdirectories are not watched";

    WriteFile("watched/_0001", "x");
    EXPECT_TRUE(PollStopOrChange(change, stop, 1000));
    EXPECT_FALSE(PollStopOrChange(change, stop, 0)) << "re-armed by the wait";

    ::rename(Path("watched/_0001").c_str(), Path("watched/0001").c_str());
    // The earlier wait emptied the queue, so this can come only from the rename.
    EXPECT_TRUE(PollStopOrChange(change, stop, 1000));
}

TEST_F(ChangeNotificationTest, StopEventWakesTheWaitFromAnotherThread) {
    DirectoryChangeNotification change =
        OpenDirectoryChangeNotification(Path().c_str(), false, FILE_NOTIFY_CHANGE_FILE_NAME);
    PollableEvent stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.Set();
    });
    // The time-out is far longer than the 50 ms before Set, so true here means that the other
    // thread woke the wait.
    EXPECT_TRUE(PollStopOrChange(change, stop, 10000));
    stopper.join();
    EXPECT_TRUE(stop.IsSet());
    EXPECT_TRUE(PollStopOrChange(change, stop, 0)) << "a manual-reset event stays signalled";
    stop.Reset();
    EXPECT_FALSE(stop.IsSet());
}

TEST_F(ChangeNotificationTest, MissingDirectoryRaisesItsWindowsCode) {
    try {
        OpenDirectoryChangeNotification(Path("missing").c_str(), false, FILE_NOTIFY_CHANGE_FILE_NAME);
        FAIL() << "no error";
    } catch (const Windows::Error& error) {
        // Windows has two codes for a missing path, 2 for the file and 3 for a directory on the
        // way; either will do.
        EXPECT_TRUE(error.GetCode() == 2 || error.GetCode() == 3) << error.GetCode();
    }
    WriteFile("plain", "x");
    // The path exists, so this failure comes from the directory-only flag of the watch.
    EXPECT_THROW(OpenDirectoryChangeNotification(Path("plain").c_str(), false, FILE_NOTIFY_CHANGE_FILE_NAME),
                 Windows::Error);
}

TEST_F(ChangeNotificationTest, MovesAndResetsCloseOnce) {
    DirectoryChangeNotification empty;
    EXPECT_NO_THROW(empty.Reset());
    DirectoryChangeNotification first =
        OpenDirectoryChangeNotification(Path().c_str(), false, FILE_NOTIFY_CHANGE_FILE_NAME);
    DirectoryChangeNotification second(std::move(first));
    // The move must leave the source empty, or two holders would close the same descriptor number.
    EXPECT_FALSE(first.IsOpen());
    EXPECT_NO_THROW(first.Reset());
    EXPECT_TRUE(second.IsOpen());
    second.Reset();
    EXPECT_FALSE(second.IsOpen());
    // A number far above the descriptors a test has open, so that the close fails.
    EXPECT_THROW(DirectoryChangeNotification::Close(1000000), Windows::Error);
}

}  // namespace
