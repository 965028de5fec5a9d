#include "Sharewell/HTTP/Server/ThrottleChain.h"

#include <algorithm>
#include <limits>

ThrottleTokenBucket& ThrottleChain::AddBucket(double bytesPerSecond, Clock::time_point now) {
    buckets_.push_back(std::make_unique<ThrottleTokenBucket>(bytesPerSecond, now));
    return *buckets_.back();
}

void ThrottleChain::AddGroup(std::shared_ptr<ThrottleGroup> group) { groups_.push_back(std::move(group)); }

std::size_t ThrottleChain::Allowance(Clock::time_point now) {
    std::size_t allowed = std::numeric_limits<std::size_t>::max();
    for (const auto& bucket : buckets_) allowed = std::min(allowed, bucket->Allowance(now));
    for (const auto& group : groups_) allowed = std::min(allowed, group->Allowance(now));
    return allowed;
}

void ThrottleChain::Consumed(std::size_t bytes, Clock::time_point now) {
    for (const auto& bucket : buckets_) bucket->Consumed(bytes, now);
    for (const auto& group : groups_) group->Consumed(bytes, now);
}

ThrottleChain::Clock::time_point ThrottleChain::RetryAt(Clock::time_point now) {
    // The latest of the limits that hold the send back.
    Clock::time_point when = now;
    for (const auto& bucket : buckets_) when = std::max(when, bucket->RetryAt(now));
    for (const auto& group : groups_) when = std::max(when, group->RetryAt(now));
    return when;
}
