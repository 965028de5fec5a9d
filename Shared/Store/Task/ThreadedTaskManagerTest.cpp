/*
 * Checks the task manager with small tasks whose timing the tests control. A gate holds a task in
 * its Run while duplicates are queued or Stop is called, and other tasks complete or throw at
 * once. The test thread plays the foreground side: it calls RunOneForegroundTask itself, so
 * completions change the tests' records on that thread. Several tests queue everything before
 * Start, or never start the worker, to make the order certain. The fixture captures the debug and
 * critical log lines, which show why a task was discarded.
 */
#include "Store/Task/ThreadedTaskManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/Threads/Event.h"
#include "Store/Task/SignalTasks.h"

namespace {

// A background task that waits until released, then posts one foreground
// task that counts its runs.
struct Gate {
    // Set by the task once it runs on the worker; the test waits for it before relying on the task
    // being in flight.
    ManualResetEvent started;
    // Stays set once released, so one Set lets through every task that shares the gate.
    ManualResetEvent release;
};

class GatedTask : public BackgroundTask {
public:
    GatedTask(Gate& gate, std::atomic<int>& applied) : gate_(gate), applied_(applied) {}
    void Run(ForegroundTaskReceiver& receiver) override {
        gate_.started.Set();
        gate_.release.Wait();
        // The completion outlives the task: it captures what it needs.
        receiver.Post(std::make_unique<ForegroundTaskFunction>([&applied = applied_] { ++applied; }), typeid(*this));
    }

private:
    Gate& gate_;
    std::atomic<int>& applied_;
};

// Behaves the same but has its own dynamic type, so it is not taken for a duplicate of GatedTask.
class OtherGatedTask : public GatedTask {
public:
    using GatedTask::GatedTask;
};

// Posts a completion tagged with its own class at once.
class QuickTask : public BackgroundTask {
public:
    explicit QuickTask(std::vector<std::string>& applied, std::string name = "quick")
        : applied_(applied), name_(std::move(name)) {}
    void Run(ForegroundTaskReceiver& receiver) override {
        // The name is copied and the vector captured by reference, because the task may be gone
        // when the completion runs. typeid(*this) gives the dynamic type, so a derived task tags
        // its completion with its own class.
        receiver.Post(
            std::make_unique<ForegroundTaskFunction>([&applied = applied_, name = name_] { applied.push_back(name); }),
            typeid(*this));
    }

private:
    std::vector<std::string>& applied_;
    std::string name_;
};

class NeverDuplicateTask : public QuickTask {
public:
    using QuickTask::QuickTask;
    // Answers for entries already queued, so it turns off the background test only; a waiting
    // completion with a matching tag would still block a new task.
    bool IsDuplicateOf(const BackgroundTask&) const override { return false; }
};

class FirstFailure : public ExceptionPL {
public:
    FirstFailure() : ExceptionPL("first failure") {}
};

class ThrowingTask : public BackgroundTask {
public:
    explicit ThrowingTask(std::string text) : text_(std::move(text)) {}
    void Run(ForegroundTaskReceiver&) override { throw ExceptionPL(text_); }
    // Lets two failing tasks wait in the queue together.
    bool IsDuplicateOf(const BackgroundTask&) const override { return false; }

private:
    std::string text_;
};

// Runs the foreground queue until `done` holds; the worker posts from its
// own thread, so the test thread plays the session's background thread.
template <class Predicate>
void ServiceUntil(ThreadedTaskManager& manager, Predicate done) {
    // The completions run on this thread, so `done` may read a plain vector without a lock. There
    // is no time limit: a condition that never holds hangs the test.
    while (!done()) {
        manager.RunOneForegroundTask();
        std::this_thread::yield();
    }
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// The names of the test's task classes as the logs write them.
const std::string kGatedTask = GetTaskTypeName(typeid(GatedTask));
const std::string kQuickTask = GetTaskTypeName(typeid(QuickTask));

class TaskManagerTest : public ::testing::Test {
protected:
    std::vector<std::string> DebugLines() {
        LogManager::Instance().Flush();
        return record_.Lines();
    }

    CapturedLines record_;
    // Declared after record_ and so destroyed before it, which keeps the writer from outliving the
    // lines it fills.
    LogWriterRegistration registration_{
        std::make_unique<CapturingLogWriter>(record_, std::initializer_list<std::string>{"debug", "critical"})};
};

}  // namespace

TEST_F(TaskManagerTest, SecondTaskOfAClassIsDiscardedWhileTheFirstIsQueuedOrRunning) {
    Gate gate;
    std::atomic<int> applied = 0;
    ThreadedTaskManager manager;
    manager.Start();
    manager.Queue(std::make_unique<GatedTask>(gate, applied));
    gate.started.Wait();  // running now, still at the front of the queue
    manager.Queue(std::make_unique<GatedTask>(gate, applied));
    manager.Queue(std::make_unique<OtherGatedTask>(gate, applied));  // another class is queued
    // One running GatedTask and one waiting OtherGatedTask make 2; the second GatedTask was
    // discarded.
    EXPECT_EQ(manager.BackgroundTaskCount(), 2u);
    EXPECT_TRUE(Contains(DebugLines(), "ThreadedTaskManager::Queue(): discarding duplicate task " + kGatedTask));

    gate.release.Set();
    // Each of the two queued tasks posts one completion, and the open gate lets the second pass
    // without waiting.
    ServiceUntil(manager, [&] { return applied == 2; });
    manager.Stop();
    EXPECT_EQ(applied, 2);
}

TEST_F(TaskManagerTest, TaskIsDiscardedWhileACompletionTaggedWithItsClassWaits) {
    std::vector<std::string> applied;
    ThreadedTaskManager manager;
    manager.Start();
    manager.Queue(std::make_unique<QuickTask>(applied, "first"));
    while (manager.ForegroundTaskCount() == 0 || manager.BackgroundTaskCount() != 0) std::this_thread::yield();

    // The loop above has seen the first task leave the background queue, so only its waiting
    // completion can cause this discard. Otherwise the log line would lack the part about the tag.
    manager.Queue(std::make_unique<QuickTask>(applied, "second"));
    EXPECT_EQ(manager.BackgroundTaskCount(), 0u);
    EXPECT_TRUE(Contains(DebugLines(), "ThreadedTaskManager::Queue(): discarding duplicate task " + kQuickTask +
                                           " with tag matching foreground task ForegroundTaskFunction"));

    // Applies "first" and pops its entry, which frees the class for the next task.
    manager.RunOneForegroundTask();
    manager.Queue(std::make_unique<QuickTask>(applied, "third"));  // nothing of its class in flight now
    ServiceUntil(manager, [&] { return applied.size() == 2; });
    manager.Stop();
    EXPECT_EQ(applied, (std::vector<std::string>{"first", "third"}));
}

TEST_F(TaskManagerTest, TaskThatIsNeverADuplicateIsQueuedEveryTime) {
    std::vector<std::string> applied;
    ThreadedTaskManager manager;  // not started: the tasks wait in the queue
    for (int i = 0; i < 3; ++i) manager.Queue(std::make_unique<NeverDuplicateTask>(applied));
    EXPECT_EQ(manager.BackgroundTaskCount(), 3u);
}

TEST_F(TaskManagerTest, RunningTheEmptyForegroundQueueDoesNothingAndLogsNothing) {
    ThreadedTaskManager manager;
    // The method returns on an empty queue before it reaches its log line.
    manager.RunOneForegroundTask();
    for (const std::string& line : DebugLines()) EXPECT_EQ(line.find("RunOneForegroundTask"), std::string::npos);
}

TEST_F(TaskManagerTest, StopWaitsForTheRunningTaskAndDropsWhatItPosts) {
    Gate gate;
    std::atomic<int> applied = 0;
    ThreadedTaskManager manager;
    manager.Start();
    manager.Queue(std::make_unique<GatedTask>(gate, applied));
    gate.started.Wait();
    // Stop blocks the test thread until the task ends, so another thread has to open the gate. The
    // delay gives Stop time to be waiting already.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.release.Set();
    });
    manager.Stop();
    releaser.join();
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_EQ(manager.BackgroundTaskCount(), 0u);
    // The completion was posted while Stop was in progress and dropped there, so the call below
    // finds nothing and the counter stays 0.
    EXPECT_EQ(manager.ForegroundTaskCount(), 0u);
    manager.RunOneForegroundTask();
    EXPECT_EQ(applied, 0);
}

TEST_F(TaskManagerTest, OnlyTheLatestBackgroundExceptionIsRaisedAndOnlyOnce) {
    ThreadedTaskManager manager;
    // Queued before Start, so the three tasks run in exactly this order.
    manager.Queue(std::make_unique<ThrowingTask>("first failure"));
    manager.Queue(std::make_unique<ThrowingTask>("second failure"));
    std::vector<std::string> applied;
    manager.Queue(std::make_unique<QuickTask>(applied));  // the worker goes on after a failure
    manager.Start();
    // The worker takes tasks in order, so once the third has been applied both exceptions have
    // been stored, the second replacing the first.
    ServiceUntil(manager, [&] { return applied.size() == 1; });
    manager.Stop();

    try {
        manager.RethrowBackgroundException();
        FAIL() << "nothing raised";
    } catch (const ExceptionPL& raised) {
        EXPECT_STREQ(raised.what(), "second failure");
    }
    // The first call emptied the slot, so there is nothing left to raise.
    EXPECT_NO_THROW(manager.RethrowBackgroundException());
    // A replaced exception is still logged, since logging comes before storing.
    EXPECT_TRUE(Contains(DebugLines(), "CAUGHT EXCEPTION ON BACKGROUND THREAD: first failure"));
}

TEST_F(TaskManagerTest, ForegroundExceptionPropagatesAndTheTaskLeavesTheQueue) {
    ThreadedTaskManager manager;
    // Posted straight to the manager, so no worker is needed and the exception comes out on the
    // test thread.
    manager.Receive(std::make_unique<ForegroundTaskFunction>([] { throw ExceptionPL("apply failed"); }),
                    typeid(QuickTask));
    EXPECT_THROW(manager.RunOneForegroundTask(), ExceptionPL);
    EXPECT_EQ(manager.ForegroundTaskCount(), 0u);
}

TEST_F(TaskManagerTest, SignalQueuedAfterTheRoundFiresAfterItsResultsAreApplied) {
    std::vector<std::string> applied;
    StoreSignal roundDone;
    roundDone.connect([&] { applied.push_back("signal"); });
    ThreadedTaskManager manager;
    manager.Queue(std::make_unique<QuickTask>(applied, "refresh"));
    // A different class from QuickTask, so it is queued behind it. The single worker posts the two
    // completions in the same order, and the signal's slot runs second.
    manager.Queue(std::make_unique<FireSignalTask>(roundDone));
    manager.Start();
    ServiceUntil(manager, [&] { return applied.size() == 2; });
    manager.Stop();
    EXPECT_EQ(applied, (std::vector<std::string>{"refresh", "signal"}));
}

TEST(RunTaskSynchronously, AppliesEveryPostedTaskBeforeReturning) {
    std::vector<std::string> applied;
    class ProgressAndComplete : public BackgroundTask {
    public:
        explicit ProgressAndComplete(std::vector<std::string>& applied) : applied_(applied) {}
        void Run(ForegroundTaskReceiver& receiver) override {
            // Capturing `this` works only because the receiver runs the completion inside Post; a
            // queued one could outlive the task.
            receiver.Post(std::make_unique<ForegroundTaskFunction>([this] { applied_.push_back("progress"); }),
                          typeid(*this));
            receiver.Post(std::make_unique<ForegroundTaskFunction>([this] { applied_.push_back("complete"); }),
                          typeid(*this));  // run at once, while the task lives
        }

    private:
        std::vector<std::string>& applied_;
    };
    RunTaskSynchronously(std::make_unique<ProgressAndComplete>(applied));
    EXPECT_EQ(applied, (std::vector<std::string>{"progress", "complete"}));
    // Without a worker nothing is stored for later: the exception leaves the call directly.
    EXPECT_THROW(RunTaskSynchronously(std::make_unique<ThrowingTask>("sync failure")), ExceptionPL);
}
