#include "WebReports/Data/Sessions/WebReportsThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "Sharewell/Base/Exceptions.h"

namespace {

WebReportsThreadTexts Texts() { return {"begin", "threw: ", "threw STL: ", "threw!"}; }

TEST(WebReportsThreadTest, OnlyTheLastUnraisedFailureIsRaisedOnce) {
    int pass = 0;
    WebReportsThread thread(Texts(), std::chrono::milliseconds(1), [&pass] {
        ++pass;
        if (pass == 1) throw ExceptionPL("first");
        if (pass == 2) throw std::runtime_error("second");
        if (pass == 3) throw 7;
    });
    thread.RunGuardedPass();
    thread.RunGuardedPass();
    try {
        thread.RaisePendingException();
        FAIL() << "nothing raised";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "second");
    }
    EXPECT_NO_THROW(thread.RaisePendingException());
    thread.RunGuardedPass();
    EXPECT_THROW(thread.RaisePendingException(), int);
    thread.RunGuardedPass();  // a pass that succeeds keeps nothing
    EXPECT_NO_THROW(thread.RaisePendingException());
}

TEST(WebReportsThreadTest, PassesGoOnAfterFailuresUntilStopped) {
    std::atomic<int> passes{0};
    std::atomic<bool> ended{false};
    WebReportsThread thread(
        Texts(), std::chrono::milliseconds(1),
        [&passes] {
            ++passes;
            throw ExceptionPL("every pass fails");
        },
        [&ended] { ended = true; });
    thread.Start();
    EXPECT_TRUE(thread.IsRunning());
    for (int wait = 0; wait < 5000 && passes < 3; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(passes.load(), 3);
    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(ended);
    const int after = passes;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(passes.load(), after);
    EXPECT_NO_THROW(thread.RaisePendingException()) << "a stopped thread's failure is dropped";
}

TEST(WebReportsThreadTest, StopCutsALongPauseShort) {
    std::atomic<int> passes{0};
    WebReportsThread thread(Texts(), std::chrono::hours(1), [&passes] { ++passes; });
    thread.Start();
    const auto start = std::chrono::steady_clock::now();
    thread.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(passes.load(), 0);
}

}  // namespace
