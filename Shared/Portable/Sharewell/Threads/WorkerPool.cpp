#include "Sharewell/Threads/WorkerPool.h"

#include <sched.h>

#include <algorithm>
#include <thread>

#include "Sharewell/Base/Exceptions.h"

namespace {

// The processors this process may run on: fewer than the machine has when
// it is pinned to some (threads beyond them only wait for each other).
std::size_t UsableProcessors() {
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (::sched_getaffinity(0, sizeof usable, &usable) == 0) {
        const int count = CPU_COUNT(&usable);
        if (count > 0) return static_cast<std::size_t>(count);
    }
    return std::thread::hardware_concurrency();
}

}  // namespace

WorkerPool::WorkerPool(std::size_t threads)
    : limit_(threads != 0 ? threads : std::max<std::size_t>(4, 2 * UsableProcessors())) {}

WorkerPool::~WorkerPool() {
    std::vector<std::unique_ptr<JoinableThread>> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
    }
    ready_.notify_all();
    // Each thread's destruction joins it; Work lets no exception escape, so
    // there is none for a join to raise.
    threads.clear();
}

void WorkerPool::Submit(std::function<void()> work) {
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
    // An idle thread counts until it wakes and takes work: work submitted
    // before then needs a thread of its own.
    if (idle_ >= queue_.size() || threads_.size() >= limit_) {
        lock.unlock();
        ready_.notify_one();
        return;
    }
    try {
        threads_.push_back(std::make_unique<JoinableThread>([this] { Work(); }));
    } catch (...) {
        if (!threads_.empty()) return;  // the threads that run take it in turn
        queue_.pop_back();
        throw;
    }
}

std::size_t WorkerPool::GetThreadCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_.size();
}

std::size_t WorkerPool::GetQueuedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

std::size_t WorkerPool::GetIdleCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return idle_;
}

void WorkerPool::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idle_;
        ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (queue_.empty()) return;  // stopping, and nothing left
        std::function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            work();
        } catch (...) {
            // The work has nobody to report to; its failure ends only itself.
        }
        lock.lock();
    }
}
