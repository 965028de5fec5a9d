/*
 * Puts a mutex around one token bucket so that several connections can draw from it, and finds
 * such buckets by name. Each call locks for itself alone, so Allowance and the later Consumed are
 * separate steps: two connections may be allowed the same tokens, and the bucket then goes below 0
 * and holds both back.
 */
#include "Sharewell/HTTP/Server/ThrottleGroup.h"

#include "Sharewell/Base/TextCompare.h"

void ThrottleGroup::SetRate(double bytesPerSecond, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    bucket_.SetRate(bytesPerSecond, now);
}

double ThrottleGroup::GetRate() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bucket_.GetRate();
}

std::size_t ThrottleGroup::Allowance(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    return bucket_.Allowance(now);
}

void ThrottleGroup::Consumed(std::size_t bytes, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    bucket_.Consumed(bytes, now);
}

ThrottleGroup::Clock::time_point ThrottleGroup::RetryAt(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    return bucket_.RetryAt(now);
}

std::shared_ptr<ThrottleGroup> ThrottleGroupRegistry::Join(const std::string& name, double bytesPerSecond,
                                                           ThrottleGroup::Clock::time_point now) {
    std::string key = name;
    for (char& c : key) c = AsciiLower(c);
    std::lock_guard<std::mutex> lock(mutex_);
    // Joining is what removes dead names from the map; GetGroupCount only skips them.
    for (auto it = groups_.begin(); it != groups_.end();) it = it->second.expired() ? groups_.erase(it) : std::next(it);
    std::weak_ptr<ThrottleGroup>& slot = groups_[key];
    std::shared_ptr<ThrottleGroup> group = slot.lock();
    if (group) {
        // Changes the rate for the connections already in the group too.
        group->SetRate(bytesPerSecond, now);
    } else {
        group = std::make_shared<ThrottleGroup>(bytesPerSecond, now);
        // The map holds a weak reference, so the returned pointer is what keeps the group alive.
        slot = group;
    }
    return group;
}

std::size_t ThrottleGroupRegistry::GetGroupCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t count = 0;
    for (const auto& entry : groups_) count += entry.second.expired() ? 0 : 1;
    return count;
}
