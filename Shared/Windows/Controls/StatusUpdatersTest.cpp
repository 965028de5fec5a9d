#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Sharewell/Base/Exceptions.h"
#include "Windows/Controls/ProgressWindow.h"
#include "Windows/Controls/Testing/ModalDriver.h"
#include "Windows/Controls/WindowsStatusUpdater.h"

namespace {

TEST(MinimalStatusUpdater, ShowsTheStatusInTheTitleAndRemembersErrors) {
    QWidget window;
    MinimalStatusUpdater status(window);
    status.SetStatus("Propagating the action site");
    EXPECT_EQ(window.windowTitle().toStdString(), "Propagating the action site");
    for (const char* line : {"error: lower case", " ERROR: after a blank", "Error: mixed"}) {
        status.LogMessage(line);
        EXPECT_FALSE(status.ErrorSeen()) << line;
    }
    status.LogMessage("ERROR: the real thing");
    EXPECT_TRUE(status.ErrorSeen());
}

TEST(WindowsStatusUpdater, TheAbortRequestStaysUntilCleared) {
    QWidget window;
    MinimalStatusUpdater status(window);
    EXPECT_FALSE(status.IsAbortRequested());
    status.RequestAbort();
    EXPECT_TRUE(status.IsAbortRequested());
    EXPECT_TRUE(status.IsAbortRequested());
    status.ClearAbortRequest();
    EXPECT_FALSE(status.IsAbortRequested());
}

TEST(WindowsStatusUpdater, AQuitDuringALongOperationStillEndsTheApplicationAfterIt) {
    QWidget window;
    MinimalStatusUpdater status(window);
    int polls = 0;
    int exitCode = -1;
    QTimer::singleShot(0, [&] {
        // The long operation, started from the event loop; a quit arrives
        // while it polls.
        QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
        for (; polls < 50; ++polls) status.IsAbortRequested();
    });
    exitCode = QCoreApplication::exec();
    EXPECT_EQ(polls, 50) << "the operation ran to its end";
    EXPECT_EQ(exitCode, 7) << "and the quit was not lost";
}

TEST(ProgressWindow, ShowsTheWorkersProgressAndItsCancelStopsIt) {
    std::mutex mutex;
    std::condition_variable wake;
    bool shown = false;
    std::atomic<int> polls{0};
    // The progress window is no question a script answers: the test finds it
    // as the modal window once it is up.
    QTimer find;
    QObject::connect(&find, &QTimer::timeout, [&] {
        QWidget* shownWindow = QApplication::activeModalWidget();
        if (shownWindow == nullptr) return;
        find.stop();
        QWidget& window = *shownWindow;
        EXPECT_EQ(window.objectName().toStdString(), "ProgressWindow");
        // Wait until the worker has reported, then look and press Cancel.
        QTimer* check = new QTimer(&window);
        QObject::connect(check, &QTimer::timeout, &window, [&window, check] {
            auto* label = window.findChild<QLabel*>(QStringLiteral("Status"));
            auto* bar = window.findChild<QProgressBar*>(QStringLiteral("Progress"));
            if (label->text() != QStringLiteral("Halfway") || bar->value() != 50) return;
            EXPECT_EQ(bar->maximum(), 100);
            controls_test::SaveWindowGrab(window, "progress-window");
            check->stop();
            window.findChild<QPushButton*>(QStringLiteral("Cancel"))->click();
        });
        check->start(1);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            shown = true;
        }
        wake.notify_all();
    });
    find.start(1);
    EXPECT_THROW(RunWithProgressWindow(nullptr, "Propagating",
                                       [&](StatusUpdater& status) {
                                           {
                                               std::unique_lock<std::mutex> lock(mutex);
                                               wake.wait(lock, [&] { return shown; });
                                           }
                                           status.SetRange(0, 100);
                                           status.SetValue(50);
                                           status.SetStatus("Halfway");
                                           while (!status.IsAbortRequested()) {
                                               ++polls;
                                               std::this_thread::yield();
                                           }
                                           throw UserCancelled();
                                       }),
                 UserCancelled);
    EXPECT_GT(polls.load(), 0);
}

TEST(ProgressWindow, AFailureOfTheWorkIsRaisedAgainOnTheWindowsThread) {
    const std::thread::id windowThread = std::this_thread::get_id();
    std::thread::id workThread;
    try {
        RunWithProgressWindow(nullptr, "Re-signing", [&](StatusUpdater&) {
            workThread = std::this_thread::get_id();
            throw ExceptionPL("The key does not match.");
        });
        FAIL() << "no exception";
    } catch (const ExceptionPL& failure) {
        EXPECT_STREQ(failure.what(), "The key does not match.");
    }
    EXPECT_NE(workThread, windowThread);
}

}  // namespace
