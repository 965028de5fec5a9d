/*
 * Keeps the token count up to date lazily: there is no timer, and each call that takes a time
 * first adds what has flowed in since the last one. Allowance takes nothing away, so the sender
 * must report its bytes through Consumed.
 */
#include "Sharewell/HTTP/Server/ThrottleTokenBucket.h"

#include <algorithm>
#include <cmath>

ThrottleTokenBucket::ThrottleTokenBucket(double bytesPerSecond, Clock::time_point now) : refilled_(now) {
    SetRate(bytesPerSecond, now);
    tokens_ = capacity_;
}

void ThrottleTokenBucket::SetRate(double bytesPerSecond, Clock::time_point now) {
    // The time already passed must be credited at the old rate, before the new one is set.
    Refill(now);
    rate_ = std::max(bytesPerSecond, kMinimumRate);
    capacity_ = std::max(rate_ / 10, kMinimumCapacity);
    tokens_ = std::min(tokens_, capacity_);
}

void ThrottleTokenBucket::Refill(Clock::time_point now) {
    // An earlier time is ignored, so it can neither remove tokens nor credit a span twice.
    if (now <= refilled_) return;
    const double seconds = std::chrono::duration<double>(now - refilled_).count();
    tokens_ = std::min(capacity_, tokens_ + seconds * rate_);
    refilled_ = now;
}

double ThrottleTokenBucket::SendThreshold() const { return std::min(kMinimumSend, capacity_); }

std::size_t ThrottleTokenBucket::Allowance(Clock::time_point now) {
    Refill(now);
    if (tokens_ < SendThreshold()) return 0;
    return static_cast<std::size_t>(std::floor(tokens_));
}

void ThrottleTokenBucket::Consumed(std::size_t bytes, Clock::time_point now) {
    Refill(now);
    tokens_ -= static_cast<double>(bytes);  // may go below 0 when another bucket allowed more
}

ThrottleTokenBucket::Clock::time_point ThrottleTokenBucket::RetryAt(Clock::time_point now) {
    Refill(now);
    // Debt lengthens the wait: at -1000 tokens and 1000 bytes per second, 2024 are missing, so
    // 2.024 s.
    const double missing = SendThreshold() - tokens_;
    if (missing <= 0) return now;
    const auto wait = std::chrono::duration<double>(missing / rate_);
    return now + std::chrono::ceil<Clock::duration>(wait);
}
