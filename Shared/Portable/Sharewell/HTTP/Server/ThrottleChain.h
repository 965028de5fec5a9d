#pragma once
// The throttle of one response: the connection's own buckets (a fixed rate,
// a dynamic rate) and the groups it belongs to (a named throttle group, the
// server-wide limit). A send may take what every one of them allows; what
// went out is taken from all of them.

#include <memory>
#include <vector>

#include "Sharewell/HTTP/Server/ThrottleGroup.h"
#include "Sharewell/HTTP/Server/ThrottleTokenBucket.h"
#include "Sharewell/HTTP/Server/TransferThrottle.h"

class ThrottleChain : public TransferThrottle {
public:
    // Adds a bucket of this connection's own and returns it (valid as long
    // as the chain).
    ThrottleTokenBucket& AddBucket(double bytesPerSecond, Clock::time_point now);
    void AddGroup(std::shared_ptr<ThrottleGroup> group);
    bool IsEmpty() const { return buckets_.empty() && groups_.empty(); }

    std::size_t Allowance(Clock::time_point now) override;
    void Consumed(std::size_t bytes, Clock::time_point now) override;
    Clock::time_point RetryAt(Clock::time_point now) override;

private:
    std::vector<std::unique_ptr<ThrottleTokenBucket>> buckets_;
    std::vector<std::shared_ptr<ThrottleGroup>> groups_;
};
