#pragma once
// A first-in, first-out queue shared between threads. Every operation holds
// the queue's mutex; a walk holds it for the whole walk. An entry stays at the
// front while it is being worked on (Front copies it; Pop removes it after).

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "Store/Task/Tasks.h"

template <typename Entry>
class SynchronizedQueue {
public:
    // The function runs after every push, outside the queue's mutex; the task
    // manager wakes its waiting threads with it.
    explicit SynchronizedQueue(std::function<void()> afterPush = {}) : afterPush_(std::move(afterPush)) {}
    SynchronizedQueue(const SynchronizedQueue&) = delete;
    SynchronizedQueue& operator=(const SynchronizedQueue&) = delete;

    void Push(Entry entry) {
        {
            std::lock_guard lock(mutex_);
            entries_.push_back(std::move(entry));
        }
        if (afterPush_) afterPush_();
    }

    // A copy of the first entry; QueueIsEmpty when there is none.
    Entry Front() const {
        std::lock_guard lock(mutex_);
        if (entries_.empty()) throw QueueIsEmpty();
        return entries_.front();
    }

    // Removes the first entry; QueueIsEmpty when there is none.
    void Pop() {
        Entry removed;
        {
            std::lock_guard lock(mutex_);
            if (entries_.empty()) throw QueueIsEmpty();
            removed = std::move(entries_.front());
            entries_.pop_front();
        }
        // `removed` is released here, outside the mutex: a task's destructor
        // may do work of its own.
    }

    std::size_t Size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

    bool IsEmpty() const { return Size() == 0; }

    // Calls visit(entry) from the front until it answers true; returns
    // whether one did. The mutex is held for the whole walk.
    template <typename Visit>
    bool FindIf(Visit visit) const {
        std::lock_guard lock(mutex_);
        for (const Entry& entry : entries_)
            if (visit(entry)) return true;
        return false;
    }

    // Removes every entry without the caller seeing them.
    void Clear() {
        std::deque<Entry> removed;
        {
            std::lock_guard lock(mutex_);
            removed.swap(entries_);
        }
    }

private:
    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
    std::function<void()> afterPush_;
};
