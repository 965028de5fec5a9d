#pragma once
// One worker thread per database session for the background tasks of the
// store refreshes, and the queue of foreground tasks that those tasks post,
// which the session's background thread runs one at a time.
//
// At most one task of a kind is in flight: a task is not queued while one of
// its class is waiting or running (IsDuplicateOf), nor while a foreground
// task tagged with its class is waiting or being applied. A running task
// stays at the front of its queue until it has finished, which is what makes
// those two tests cover it.
//
// An exception that leaves a background task is logged to "critical", kept
// (only the latest) and raised again on the thread that next calls
// RethrowBackgroundException; the worker goes on with the next task.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <typeinfo>

#include "Sharewell/Base/CaughtException.h"
#include "Store/Task/SynchronizedQueue.h"
#include "Store/Task/Tasks.h"

class JoinableThread;

class ThreadedTaskManager : public BackgroundTaskReceiver, public ForegroundTaskReceiver {
public:
    // Builds the queues; starts no thread.
    ThreadedTaskManager();
    ThreadedTaskManager(const ThreadedTaskManager&) = delete;
    ThreadedTaskManager& operator=(const ThreadedTaskManager&) = delete;
    // Stops a running worker first; tasks still queued are released unrun.
    ~ThreadedTaskManager() override;

    // Starts the worker thread and records the calling thread as the
    // foreground thread.
    void Start();
    // Ends the worker and waits for it. A task that is running finishes first
    // (there is no time-out); foreground tasks still queued are dropped unrun.
    // Does nothing when no worker runs.
    void Stop();
    bool IsRunning() const { return worker_ != nullptr; }

    // Takes a background task and queues it, or discards it as a duplicate.
    // Any thread may call it.
    void Queue(std::unique_ptr<BackgroundTask> task);
    // BackgroundTaskReceiver: the same as Queue.
    void Receive(std::unique_ptr<BackgroundTask> task) override { Queue(std::move(task)); }
    // ForegroundTaskReceiver: appends a task posted by a running background
    // task to the foreground queue (tags are not checked here).
    void Receive(std::unique_ptr<ForegroundTask> task, const std::type_info& tag) override;

    // Runs at most one foreground task on the calling thread (the session's
    // background thread). An exception from the task propagates; the task is
    // removed from the queue all the same.
    // Runs the oldest foreground task; whether it changed the stores.
    bool RunOneForegroundTask();
    std::size_t ForegroundTaskCount() const { return foreground_.Size(); }
    std::size_t BackgroundTaskCount() const { return background_.Size(); }
    // How many foreground tasks wait up to and including the first of that
    // class; 0 when none does.
    std::size_t CountForegroundTasksThrough(const std::type_info& taskClass) const;
    // A background task of that class waits or runs.
    bool HasBackgroundTask(const std::type_info& taskClass) const;

    // Raises on the calling thread the last exception a background task
    // threw, when one is kept, and forgets it.
    void RethrowBackgroundException();
    void RaisePendingException() { RethrowBackgroundException(); }

    std::thread::id GetForegroundThread() const { return foregroundThread_; }

    // Waits until no background task runs and keeps the next one from
    // starting while the hold lasts: what the running tasks use (the task
    // connection) may then be replaced under them.
    std::unique_lock<std::mutex> HoldBetweenTasks() { return std::unique_lock<std::mutex>(runLock_); }

private:
    struct ForegroundEntry {
        const std::type_info* tag = nullptr;
        std::shared_ptr<ForegroundTask> task;
    };

    void WorkerBody();
    // One round of the worker: waits for a task or the stop request; false
    // when asked to stop.
    bool RunOneBackgroundTask();
    void WakeWaiters();

    // Guards the stop and stopped flags; both queues notify `wake_` after a
    // push, so each wait sees its queue's state change or its flag.
    std::mutex stateMutex_;
    std::condition_variable wake_;
    bool stopRequested_ = false;
    bool stopped_ = false;

    SynchronizedQueue<std::shared_ptr<BackgroundTask>> background_;
    SynchronizedQueue<ForegroundEntry> foreground_;

    // Held by the worker while a background task runs (HoldBetweenTasks).
    std::mutex runLock_;

    std::mutex exceptionMutex_;
    std::unique_ptr<CaughtException> storedException_;

    std::unique_ptr<JoinableThread> worker_;
    std::thread::id foregroundThread_;
};

// Runs a background task on the calling thread and applies each foreground
// task it posts at once (tags are ignored). Every exception propagates; the
// task is deleted on every path.
void RunTaskSynchronously(std::unique_ptr<BackgroundTask> task);
