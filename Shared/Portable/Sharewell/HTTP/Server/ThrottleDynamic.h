#pragma once
// Dynamic throttling: sets the rate of a connection's bucket from the
// arrival-time records of the client's back channel.
//
// Every window of at least kWindow of client time gives a measured
// throughput. When the client receives clearly less than the rate (below
// kCongested of it) the path is the bottleneck and its capacity is taken as
// what was measured; while the client keeps up, the capacity estimate grows
// by kProbeStep per window to find out whether more would get through. The
// rate is the estimate times the fraction, kept between the minimum and the
// maximum. Until the first window ends the rate is the maximum.

#include <chrono>
#include <cstdint>

#include "Sharewell/HTTP/Server/ArrivalTimeReceiver.h"
#include "Sharewell/HTTP/Server/ThrottleTokenBucket.h"

class DynamicThrottle : public ArrivalTimeReceiver {
public:
    using Clock = ThrottleTokenBucket::Clock;

    static constexpr std::uint64_t kWindow = 200000;  // microseconds of client time
    static constexpr double kCongested = 0.85;
    static constexpr double kProbeStep = 1.1;
    // The rate when no maximum is given: in effect no limit.
    static constexpr double kUnlimited = 1e12;

    // bucket: the connection's bucket that this sets (valid as long as this).
    DynamicThrottle(ThrottleTokenBucket& bucket, double minBytesPerSecond, double maxBytesPerSecond, double fraction);

    // The rate to start with.
    double InitialRate() const { return max_; }

    void Receive(std::uint64_t offset, std::uint64_t count, std::uint64_t time) override;

    double GetEstimatedCapacity() const { return capacity_; }
    std::uint64_t GetWindowCount() const { return windows_; }

private:
    void WindowEnded(double measured);

    ThrottleTokenBucket& bucket_;
    double min_;
    double max_;
    double fraction_;
    double capacity_ = 0;  // 0 until measured
    bool haveStart_ = false;
    std::uint64_t windowStart_ = 0;
    std::uint64_t windowBytes_ = 0;
    std::uint64_t windows_ = 0;
};
