#pragma once
// A cache keyed by action that session code fills on page threads and the
// action-result store empties on the background thread; its own lock keeps
// the two apart. What an entry holds is the filler's business.

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Database/Objects/StoreIdentities.h"

class PerActionCache {
public:
    PerActionCache() : entries_(100) {}

    std::shared_ptr<const void> Find(ActionID action) const {
        std::lock_guard lock(mutex_);
        auto found = entries_.find(action);
        return found == entries_.end() ? nullptr : found->second;
    }
    void Put(ActionID action, std::shared_ptr<const void> value) {
        std::lock_guard lock(mutex_);
        entries_.insert_or_assign(action, std::move(value));
    }
    void Erase(ActionID action) {
        std::lock_guard lock(mutex_);
        entries_.erase(action);
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }
    std::size_t Size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    std::size_t BucketCount() const {
        std::lock_guard lock(mutex_);
        return entries_.bucket_count();
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<ActionID, std::shared_ptr<const void>> entries_;
};
