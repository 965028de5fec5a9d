/*
 * Exercises the watch against a real store under a temporary installation root, with a parent key
 * and one child key made afresh for each test. Changes come from the same thread, a second thread,
 * a forked process and a deletion. The tests check which watches fire, that a reported change is
 * not reported again, and that cancelling or a missing right yields no change.
 */
#include "Sharewell/SettingsStore/SettingsWatch.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace {

using std::chrono::milliseconds;

// Generous: a watch that never fires fails the test only after this long.
constexpr milliseconds kLongWait{20000};

class SettingsStoreWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Creating the child creates its parent too, which the Open below relies on.
        ASSERT_EQ(SettingsKey::localMachine.Create("Software\\Watched\\Child", SettingsAccess::All, child_),
                  SettingsResult::Success);
        ASSERT_EQ(SettingsKey::localMachine.Open("Software\\Watched", SettingsAccess::All, watched_),
                  SettingsResult::Success);
    }

    // Declared first so that it is destroyed last, after both keys are released.
    TemporaryInstallationRoot root_;
    std::unique_ptr<SettingsKey> watched_;
    std::unique_ptr<SettingsKey> child_;
};

TEST_F(SettingsStoreWatchTest, ReportsEachChangeOnceAndTellsSubtreeFromKey) {
    SettingsWatch keyOnly(*watched_, false);
    SettingsWatch subtree(*watched_, true);
    ASSERT_EQ(keyOnly.Result(), SettingsResult::Success);
    EXPECT_FALSE(keyOnly.Changed());
    EXPECT_FALSE(subtree.Changed());

    ASSERT_EQ(child_->SetValue("deep", SettingsType::String, "x"), SettingsResult::Success);
    // The value belongs to the child, so only the subtree watch counts it.
    EXPECT_FALSE(keyOnly.Changed());
    EXPECT_TRUE(subtree.Changed());
    EXPECT_FALSE(subtree.Changed());  // reported once

    ASSERT_EQ(watched_->SetValue("own", SettingsType::Number, std::string(4, '\0')), SettingsResult::Success);
    EXPECT_TRUE(keyOnly.Changed());
    EXPECT_TRUE(subtree.Changed());

    // A new or deleted subkey changes the key itself.
    std::unique_ptr<SettingsKey> made;
    ASSERT_EQ(watched_->Create("Second", SettingsAccess::All, made), SettingsResult::Success);
    EXPECT_TRUE(keyOnly.Changed());
    ASSERT_EQ(watched_->DeleteSubKey("Second"), SettingsResult::Success);
    EXPECT_TRUE(keyOnly.Changed());

    // A failed write changes nothing.
    EXPECT_EQ(watched_->DeleteValue("absent"), SettingsResult::NotFound);
    EXPECT_FALSE(keyOnly.Changed());
}

TEST_F(SettingsStoreWatchTest, DeletionOfTheWatchedKeyFires) {
    SettingsWatch watch(*child_, false);
    ASSERT_EQ(SettingsKey::localMachine.DeleteTree("Software\\Watched"), SettingsResult::Success);
    EXPECT_TRUE(watch.WaitForChange(kLongWait));
    // The wait already consumed the deletion; a deleted key stays silent from then on.
    EXPECT_FALSE(watch.Changed());
}

TEST_F(SettingsStoreWatchTest, WakesForAWriteOfAnotherThread) {
    SettingsWatch watch(*watched_, true);
    std::thread writer([this] {
        // Gives the wait time to begin, though a write that comes earlier still passes: the stamp
        // was taken when the watch was constructed.
        std::this_thread::sleep_for(milliseconds(20));
        child_->SetValue("from thread", SettingsType::String, "x");
    });
    EXPECT_TRUE(watch.WaitForChange(kLongWait));
    // The thread uses the fixture's child key, so it must end before the fixture does.
    writer.join();
}

TEST_F(SettingsStoreWatchTest, WakesForAWriteOfAnotherProcess) {
    SettingsWatch watch(*watched_, false);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::unique_ptr<SettingsKey> key;
        const bool ok = SettingsKey::localMachine.Open("software\\watched", SettingsAccess::All, key) == 0 &&
                        key->SetValue("from process", SettingsType::String, "x") == 0;
        // Leaves without running the exit handlers and static destructors copied from the parent
        // test process.
        _exit(ok ? 0 : 1);
    }
    // The write happens in the child's own memory space, so polling the stamp finds it, not a
    // wake-up within this process.
    EXPECT_TRUE(watch.WaitForChange(kLongWait));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SettingsStoreWatchTest, CancelEndsAWaitWithoutAChange) {
    SettingsWatch watch(*watched_, true);
    std::thread canceller([&watch] {
        std::this_thread::sleep_for(milliseconds(20));
        watch.Cancel();
    });
    EXPECT_FALSE(watch.WaitForChange(kLongWait));
    canceller.join();
    // The flag is never cleared, so this returns at once instead of after 20 seconds.
    EXPECT_FALSE(watch.WaitForChange(kLongWait));  // stays cancelled
}

TEST_F(SettingsStoreWatchTest, NeedsTheNotifyRight) {
    std::unique_ptr<SettingsKey> key;
    ASSERT_EQ(SettingsKey::localMachine.Open("Software\\Watched", SettingsAccess::QueryValue, key),
              SettingsResult::Success);
    SettingsWatch watch(*key, false);
    EXPECT_EQ(watch.Result(), SettingsResult::AccessDenied);
    // With no successful start there is nothing to compare, so the wait simply runs out its 1 ms.
    EXPECT_FALSE(watch.WaitForChange(milliseconds(1)));
}

}  // namespace
