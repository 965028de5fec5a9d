/*
 * Moves work through two queues: the worker thread runs background tasks, and what they post waits
 * in the foreground queue until some thread calls RunOneForegroundTask. Pushes to either queue and
 * changes of the stop flags are signalled through one condition variable, on which both the worker
 * and Stop wait. Both run methods copy the front entry, run it and pop it from a guard's
 * destructor, so the duplicate tests in Queue still see a task at work. An exception from a
 * background task is parked in storedException_ until RethrowBackgroundException takes it.
 */
#include "Store/Task/ThreadedTaskManager.h"

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/PerformanceScope.h"
#include "Sharewell/Threads/ThreadStarter.h"

ThreadedTaskManager::ThreadedTaskManager()
    : background_([this] { WakeWaiters(); }), foreground_([this] { WakeWaiters(); }) {}

ThreadedTaskManager::~ThreadedTaskManager() {
    try {
        Stop();
    } catch (...) {
        // A failed join leaves nothing to do here.
    }
}

void ThreadedTaskManager::WakeWaiters() {
    // Taking the mutex keeps this notification from falling between a waiter's check of its
    // condition and its going to sleep, where it would be lost.
    std::lock_guard lock(stateMutex_);
    wake_.notify_all();
}

void ThreadedTaskManager::Start() {
    if (worker_) return;
    {
        // Stop leaves stopped_ set, so both flags are cleared before a new worker can look at
        // them.
        std::lock_guard lock(stateMutex_);
        stopRequested_ = false;
        stopped_ = false;
    }
    foregroundThread_ = std::this_thread::get_id();
    worker_ = std::make_unique<JoinableThread>([this] { WorkerBody(); });
}

void ThreadedTaskManager::Stop() {
    if (!worker_) return;
    {
        std::lock_guard lock(stateMutex_);
        stopRequested_ = true;
        wake_.notify_all();
    }
    for (;;) {
        std::unique_lock lock(stateMutex_);
        // The condition locks the queue's mutex while stateMutex_ is held. Push lets go of the
        // queue's mutex before its hook takes stateMutex_, so the two are never taken in opposite
        // orders.
        wake_.wait(lock, [this] { return stopped_ || !foreground_.IsEmpty(); });
        if (stopped_) break;
        // Popping may destroy the task, and a destructor that queued more work would need
        // stateMutex_ again through WakeWaiters.
        lock.unlock();
        // A completion posted while the worker winds down: dropped unrun.
        try {
            foreground_.Pop();
        } catch (const QueueIsEmpty&) {}
    }
    std::unique_ptr<JoinableThread> worker = std::move(worker_);
    worker->Join();
    // What the last task posted just before the worker saw the stop request
    // is dropped too, so nothing runs after Stop against stores that are
    // being taken down.
    foreground_.Clear();
}

void ThreadedTaskManager::Queue(std::unique_ptr<BackgroundTask> task) {
    if (!task) return;
    // A type_info lives as long as the program, so the tag stays valid after the task has been
    // moved away.
    const std::type_info& tag = typeid(*task);

    const BackgroundTask& candidate = *task;
    // The waiting task's override decides, not the new one's. The background queue is searched
    // before the foreground one because a task posts its completion before it is popped: searched
    // the other way round, a task finishing in between could be missed by both.
    if (background_.FindIf(
            [&](const std::shared_ptr<BackgroundTask>& queued) { return queued->IsDuplicateOf(candidate); })) {
        LogStream("debug") << "ThreadedTaskManager::Queue(): discarding duplicate task " << GetTaskTypeName(tag);
        return;
    }

    const std::type_info* matchingForeground = nullptr;
    if (foreground_.FindIf([&](const ForegroundEntry& entry) {
            // The tag is compared, not the class of the foreground task, since many kinds of work
            // may post the same class.
            if (entry.tag == nullptr || *entry.tag != tag) return false;
            matchingForeground = &typeid(*entry.task);
            return true;
        })) {
        LogStream("debug") << "ThreadedTaskManager::Queue(): discarding duplicate task " << GetTaskTypeName(tag)
                           << " with tag matching foreground task " << GetTaskTypeName(*matchingForeground);
        return;
    }

    {
        LogStream line("debug");
        if (!line.IsDisabled()) line << "ThreadedTaskManager::Queue(): " << background_.Size() << " tasks in queue";
    }
    LogStream("debug") << "Queued bg task " << GetTaskTypeName(tag);
    // Shared ownership lets the worker hold the task while its entry stays in the queue.
    background_.Push(std::shared_ptr<BackgroundTask>(std::move(task)));
}

void ThreadedTaskManager::Receive(std::unique_ptr<ForegroundTask> task, const std::type_info& tag) {
    if (!task) return;
    {
        LogStream line("debug");
        if (!line.IsDisabled()) line << "ForegroundTaskQueue::Receive(): " << foreground_.Size() << " tasks in queue";
    }
    LogStream("debug") << "Queued fg task " << GetTaskTypeName(typeid(*task));
    foreground_.Push(ForegroundEntry{&tag, std::shared_ptr<ForegroundTask>(std::move(task))});
}

void ThreadedTaskManager::WorkerBody() {
    for (;;) {
        try {
            // Caught inside the loop, so a failing task costs only itself and the worker takes the
            // next one.
            if (!RunOneBackgroundTask()) break;
        } catch (...) {
            LogStream("critical") << "CAUGHT EXCEPTION ON BACKGROUND THREAD: " << DescribeCurrentException();
            std::unique_ptr<CaughtException> caught = CaptureCurrentException();
            std::unique_ptr<CaughtException> earlier;
            {
                std::lock_guard lock(exceptionMutex_);
                // The replaced exception is moved out so that it is destroyed after the mutex is
                // released.
                earlier = std::move(storedException_);
                storedException_ = std::move(caught);
            }
        }
    }
}

bool ThreadedTaskManager::RunOneBackgroundTask() {
    {
        std::unique_lock lock(stateMutex_);
        wake_.wait(lock, [this] { return stopRequested_ || !background_.IsEmpty(); });
        // The stop request wins over waiting tasks; they stay in background_ and would run after
        // another Start.
        if (stopRequested_) {
            stopRequested_ = false;
            stopped_ = true;
            wake_.notify_all();
            return false;
        }
    }
    {
        LogStream line("debug");
        if (!line.IsDisabled()) line << "RunOneBackgroundTask(): " << background_.Size() << " tasks in queue";
    }
    // Only the worker pops this queue, so the entry it waited for is still there.
    std::shared_ptr<BackgroundTask> task = background_.Front();
    // Locals are destroyed in reverse order: runLock_ is released, then the entry is popped, and
    // last the task itself goes. This also happens when Run throws, and the catch keeps an
    // exception from escaping a destructor.
    struct PopAfterRun {
        SynchronizedQueue<std::shared_ptr<BackgroundTask>>& queue;
        ~PopAfterRun() {
            try {
                queue.Pop();
            } catch (const QueueIsEmpty&) {}
        }
    } popAfterRun{background_};
    PerformanceScope scope(GetTaskTypeName(typeid(*task)));
    // While HoldBetweenTasks is in force the worker blocks here, with the task still counted as
    // queued.
    const std::lock_guard running(runLock_);
    task->Run(*this);
    return true;
}

std::size_t ThreadedTaskManager::CountForegroundTasksThrough(const std::type_info& taskClass) const {
    std::size_t count = 0;
    const bool found = foreground_.FindIf([&](const ForegroundEntry& entry) {
        ++count;
        // With classes A, B, B queued, asking for B stops at the second entry and gives 2; asking
        // for C walks all three and gives 0.
        return typeid(*entry.task) == taskClass;
    });
    return found ? count : 0;
}

bool ThreadedTaskManager::HasBackgroundTask(const std::type_info& taskClass) const {
    return background_.FindIf([&](const std::shared_ptr<BackgroundTask>& task) { return typeid(*task) == taskClass; });
}

bool ThreadedTaskManager::RunOneForegroundTask() {
    if (foreground_.IsEmpty()) return false;
    {
        LogStream line("debug");
        if (!line.IsDisabled()) line << "RunOneForegroundTask(): " << foreground_.Size() << " tasks in queue";
    }
    // The entry stays queued during Run, so a completion that queues a task of its own tag's class
    // has that task discarded.
    ForegroundEntry entry = foreground_.Front();
    struct PopAfterRun {
        SynchronizedQueue<ForegroundEntry>& queue;
        ~PopAfterRun() {
            try {
                queue.Pop();
            } catch (const QueueIsEmpty&) {}
        }
    } popAfterRun{foreground_};
    PerformanceScope scope(GetTaskTypeName(typeid(*entry.task)));
    entry.task->Run();
    // Asked after Run, because the answer describes that run; the entry is popped after this.
    return entry.task->ChangedStores();
}

void ThreadedTaskManager::RethrowBackgroundException() {
    std::unique_ptr<CaughtException> caught;
    {
        std::lock_guard lock(exceptionMutex_);
        // Moving the pointer out empties the slot, so the exception is handed over once.
        caught = std::move(storedException_);
    }
    RethrowCaughtException(std::move(caught));
}

namespace {

// Applies each posted foreground task at once and then deletes it.
class RunForegroundTaskSynchronously : public ForegroundTaskReceiver {
public:
    void Receive(std::unique_ptr<ForegroundTask> task, const std::type_info&) override {
        // Runs inside the poster's own call, so an exception from here passes through the
        // background task's Run.
        if (task) task->Run();
    }
};

}  // namespace

void RunTaskSynchronously(std::unique_ptr<BackgroundTask> task) {
    if (!task) return;
    LogStream("performance") << "Running synchronous task " << GetTaskTypeName(typeid(*task));
    PerformanceScope scope("RunTaskSynchronously");
    RunForegroundTaskSynchronously receiver;
    task->Run(receiver);
}
