#include "Sharewell/HTTP/Server/ThrottleDynamic.h"

#include <algorithm>

DynamicThrottle::DynamicThrottle(ThrottleTokenBucket& bucket, double minBytesPerSecond, double maxBytesPerSecond,
                                 double fraction)
    : bucket_(bucket),
      min_(std::max(minBytesPerSecond, ThrottleTokenBucket::kMinimumCapacity)),
      max_(maxBytesPerSecond > 0 ? maxBytesPerSecond : kUnlimited),
      fraction_(fraction > 0 ? std::min(fraction, 1.0) : 1.0) {
    min_ = std::min(min_, max_);
}

void DynamicThrottle::Receive(std::uint64_t, std::uint64_t count, std::uint64_t time) {
    if (!haveStart_) {
        // The first record's bytes arrived over an unknown span: it only
        // starts the clock.
        haveStart_ = true;
        windowStart_ = time;
        return;
    }
    windowBytes_ += count;
    if (time < windowStart_ || time - windowStart_ < kWindow) return;
    const double seconds = static_cast<double>(time - windowStart_) / 1e6;
    WindowEnded(static_cast<double>(windowBytes_) / seconds);
    windowStart_ = time;
    windowBytes_ = 0;
}

void DynamicThrottle::WindowEnded(double measured) {
    ++windows_;
    const double rate = bucket_.GetRate();
    if (capacity_ == 0 || measured < rate * kCongested)
        capacity_ = measured;
    else
        capacity_ = std::max(capacity_, measured) * kProbeStep;
    bucket_.SetRate(std::clamp(capacity_ * fraction_, min_, max_), Clock::now());
}
