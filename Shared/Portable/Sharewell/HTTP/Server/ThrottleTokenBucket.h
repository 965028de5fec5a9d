#pragma once
// A token bucket: tokens (bytes) flow in at the rate up to the bucket's
// capacity (a tenth of a second of the rate, at least kMinimumCapacity); a
// send may take what is there. The bucket starts full, so a transfer may
// begin with one burst of the capacity and then runs at the rate.
//
// Sends are held back until a useful amount has gathered (kMinimumSend, or
// the capacity when smaller), so a slow rate gives a few larger sends rather
// than a stream of tiny ones. Not locked: see ThrottleGroup for sharing.

#include <chrono>
#include <cstddef>

class ThrottleTokenBucket {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr double kMinimumCapacity = 1024;
    static constexpr double kMinimumSend = 1024;
    // The lowest rate a bucket takes; a lower one is raised to it.
    static constexpr double kMinimumRate = 1;

    ThrottleTokenBucket(double bytesPerSecond, Clock::time_point now);

    // Changes the rate (and the capacity with it); tokens gathered stay, cut
    // to the new capacity.
    void SetRate(double bytesPerSecond, Clock::time_point now);
    double GetRate() const { return rate_; }
    double GetCapacity() const { return capacity_; }

    std::size_t Allowance(Clock::time_point now);
    void Consumed(std::size_t bytes, Clock::time_point now);
    Clock::time_point RetryAt(Clock::time_point now);

private:
    void Refill(Clock::time_point now);
    double SendThreshold() const;

    double rate_ = 0;
    double capacity_ = 0;
    double tokens_ = 0;
    Clock::time_point refilled_;
};
