#pragma once
// Signals of the stores, and the small tasks that fire a signal or call a
// function on the foreground side.

#include "Sharewell/Threads/Signal.h"

#include <functional>
#include <memory>

#include "Store/Task/Tasks.h"

// A change signal without arguments. Stores fire theirs on the session's
// background thread; listeners connect slots to it.
using StoreSignal = Signal<void()>;

// Fires a signal on the foreground side once everything queued before it has
// been applied: queued after a round's refresh tasks, its completion runs
// after theirs, since both queues run in order.
class FireSignalTask : public BackgroundTask {
public:
    explicit FireSignalTask(StoreSignal& signal) : signal_(&signal) {}
    void Run(ForegroundTaskReceiver& receiver) override;

private:
    StoreSignal* signal_;
};

class FireSignalTaskComplete : public ForegroundTask {
public:
    explicit FireSignalTaskComplete(StoreSignal& signal) : signal_(&signal) {}
    void Run() override { (*signal_)(); }
    bool ChangedStores() const override { return false; }

private:
    StoreSignal* signal_;
};

// Calls a function on the foreground side (a store's completion step).
class ForegroundTaskFunction : public ForegroundTask {
public:
    // A store that counts its own changes passes false for `changesStores`.
    explicit ForegroundTaskFunction(std::function<void()> function, bool changesStores = true)
        : function_(std::move(function)), changesStores_(changesStores) {}
    void Run() override {
        if (function_) function_();
    }
    bool ChangedStores() const override { return changesStores_; }

private:
    std::function<void()> function_;
    bool changesStores_;
};
