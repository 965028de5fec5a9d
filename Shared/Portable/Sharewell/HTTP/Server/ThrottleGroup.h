#pragma once
// Rate limits shared by several connections: every connection that names the
// same throttle group (or every connection of a server with a server-wide
// limit) draws from one token bucket. Groups are found by name, ASCII case
// ignored, and live as long as a connection uses them.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Sharewell/HTTP/Server/ThrottleTokenBucket.h"

class ThrottleGroup {
public:
    using Clock = ThrottleTokenBucket::Clock;

    ThrottleGroup(double bytesPerSecond, Clock::time_point now) : bucket_(bytesPerSecond, now) {}

    void SetRate(double bytesPerSecond, Clock::time_point now);
    double GetRate();
    std::size_t Allowance(Clock::time_point now);
    void Consumed(std::size_t bytes, Clock::time_point now);
    Clock::time_point RetryAt(Clock::time_point now);

private:
    std::mutex mutex_;
    ThrottleTokenBucket bucket_;
};

class ThrottleGroupRegistry {
public:
    // The group of that name, made when no connection uses it. The rate of
    // the latest request that names a group is the group's rate.
    std::shared_ptr<ThrottleGroup> Join(const std::string& name, double bytesPerSecond,
                                        ThrottleGroup::Clock::time_point now);
    // Groups that some connection still uses.
    std::size_t GetGroupCount();

private:
    std::mutex mutex_;
    std::map<std::string, std::weak_ptr<ThrottleGroup>> groups_;
};
