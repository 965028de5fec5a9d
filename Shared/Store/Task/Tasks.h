#pragma once
// The task classes of the store refreshes. A refresh is split in two: a
// BackgroundTask that does the slow work (database reads) on a worker thread
// and builds its results in objects of its own, and ForegroundTasks that it
// posts back and that the session's background thread runs one at a time to
// apply those results to the stores.

#include <memory>
#include <string>
#include <typeinfo>

#include "Sharewell/Base/Exceptions.h"

class DatabaseConnection;
class ForegroundTaskReceiver;

// Work that changes stores; run on the session's background thread.
class ForegroundTask {
public:
    ForegroundTask() = default;
    ForegroundTask(const ForegroundTask&) = delete;
    ForegroundTask& operator=(const ForegroundTask&) = delete;
    virtual ~ForegroundTask();
    virtual void Run() = 0;
    // Whether the last Run changed what the stores hold. A task that only
    // confirmed it (a refresh that found nothing new, a signal) says no, so
    // that what pages keep of the stores stays valid across it.
    virtual bool ChangedStores() const { return true; }
};

// Takes ownership of foreground tasks. The tag names the kind of background
// task that produced one: normally the dynamic type of the posting task, with
// which the task manager recognises a completion still waiting to be applied.
class ForegroundTaskReceiver {
public:
    virtual ~ForegroundTaskReceiver();
    virtual void Receive(std::unique_ptr<ForegroundTask> task, const std::type_info& tag) = 0;

    // The same under the name the store refreshes use.
    void Post(std::unique_ptr<ForegroundTask> task, const std::type_info& tag) { Receive(std::move(task), tag); }
};

// Work queued to a worker thread.
class BackgroundTask {
public:
    BackgroundTask() = default;
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;
    virtual ~BackgroundTask();

    // Does the work and hands every result to the receiver as foreground tasks.
    virtual void Run(ForegroundTaskReceiver& receiver) = 0;
    // True when the other task has this task's dynamic type: the manager keeps
    // at most one of a kind queued or running.
    virtual bool IsDuplicateOf(const BackgroundTask& other) const;
};

// Takes ownership of background tasks.
class BackgroundTaskReceiver {
public:
    virtual ~BackgroundTaskReceiver();
    virtual void Receive(std::unique_ptr<BackgroundTask> task) = 0;
};

// A background task that works on the session's database connection (not
// owned; it must outlive the task). Every store refresh task derives from it.
class DatabaseBackgroundTask : public BackgroundTask {
public:
    explicit DatabaseBackgroundTask(DatabaseConnection& connection) : connection_(&connection) {}

    void Run(ForegroundTaskReceiver& receiver) final;
    virtual void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) = 0;

    DatabaseConnection& GetConnection() const { return *connection_; }

private:
    DatabaseConnection* connection_;
};

// An empty task queue was read.
VNT_DECLARE_EXCEPTION(QueueIsEmpty, DebuggableException);

// The class name of a type for the logs ("StoreRefresh::Task").
std::string GetTaskTypeName(const std::type_info& type);
