#pragma once
// A fixed number of threads that run submitted work in the order it came: for
// request work that would otherwise start a thread per request. Threads are
// started as work first needs them, up to the limit; work that escapes with
// an exception ends only itself. Destruction lets the queued work run and
// joins the threads.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Sharewell/Threads/ThreadStarter.h"

class WorkerPool {
public:
    // threads 0: twice the processors the process may run on (at least 4).
    explicit WorkerPool(std::size_t threads = 0);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    // Queues the work and returns at once. ThreadPoolError when no thread
    // could be started and none runs.
    void Submit(std::function<void()> work);

    std::size_t GetThreadLimit() const { return limit_; }
    // Threads started so far, and work waiting for one.
    std::size_t GetThreadCount();
    std::size_t GetQueuedCount();
    // Threads waiting for work.
    std::size_t GetIdleCount();

private:
    void Work();

    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::unique_ptr<JoinableThread>> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};
