#pragma once
// The place where a rate limit sits on a connection's sending path. Before
// each send the connection asks how many bytes it may send; at 0 it waits
// until RetryAt and asks again. Without a throttle a connection sends as fast
// as the client takes.

#include <chrono>
#include <cstddef>

class TransferThrottle {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~TransferThrottle();
    // Bytes that may go out now; 0 asks the connection to wait.
    virtual std::size_t Allowance(Clock::time_point now) = 0;
    // Bytes that went out.
    virtual void Consumed(std::size_t bytes, Clock::time_point now) = 0;
    // When to ask again after an allowance of 0.
    virtual Clock::time_point RetryAt(Clock::time_point now) = 0;
};
