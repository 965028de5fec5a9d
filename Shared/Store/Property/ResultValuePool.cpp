/*
 * Shares equal value texts through one locked hash set: Intern hands out references, and Purge
 * later drops the texts no result uses.
 */
#include "Store/Property/ResultValuePool.h"

#include <mutex>

ResultValuePool& ResultValuePool::Instance() {
    static ResultValuePool* pool = new ResultValuePool;  // lives until the process ends
    return *pool;
}

ResultValuePool::ResultValuePool() : texts_(100) {}

std::uint32_t ResultValuePool::HashText(ConstData text) {
    std::uint32_t h = 0;
    // "AB" hashes to 5 * 65 + 66 = 391. The cast keeps bytes above 127 from being added as
    // negative numbers where char is signed.
    for (const char* p = text.begin; p != text.end; ++p) h = 5 * h + static_cast<unsigned char>(*p);
    return h;
}

SharedText ResultValuePool::Intern(ConstData text) {
    std::lock_guard lock(lock_);
    auto found = texts_.find(text.view());
    if (found != texts_.end()) return *found;
    SharedText added = std::make_shared<const std::string>(text.begin, text.size());
    texts_.insert(added);
    return added;
}

void ResultValuePool::Purge() {
    std::lock_guard lock(lock_);
    for (auto position = texts_.begin(); position != texts_.end();) {
        // A count of 1 cannot rise during this check: the pool holds the only reference, and
        // Intern needs the lock to copy it.
        if (position->use_count() == 1)
            position = texts_.erase(position);
        else
            ++position;
    }
}

std::uint64_t ResultValuePool::GetMemoryUsage() {
    std::lock_guard lock(lock_);
    std::uint64_t bytes = 0;
    for (const SharedText& text : texts_) bytes += text->capacity() + 1;
    return bytes + texts_.size() * 12 + texts_.bucket_count() * 4;
}

std::size_t ResultValuePool::Size() {
    std::lock_guard lock(lock_);
    return texts_.size();
}
