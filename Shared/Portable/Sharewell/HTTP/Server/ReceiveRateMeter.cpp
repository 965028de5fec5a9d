/*
 * Keeps the received bytes in a ring of kSteps sums, indexed by step number modulo kSteps. Start
 * must come first, as it sets the step length; Add and Rate call Advance before they touch the
 * sums, so that passed steps are empty.
 */
#include "Sharewell/HTTP/Server/ReceiveRateMeter.h"

#include <algorithm>
#include <limits>

void ReceiveRateMeter::Start(Clock::time_point now, Clock::duration window, Clock::duration grace) {
    start_ = now;
    // At least 1 ms, or a tiny window would make Advance divide by zero.
    step_ = std::max<Clock::duration>(window / static_cast<int>(kSteps), std::chrono::milliseconds(1));
    grace_ = grace;
    currentStep_ = 0;
    bytes_.fill(0);
}

void ReceiveRateMeter::Advance(Clock::time_point now) {
    const std::int64_t step = now <= start_ ? 0 : (now - start_) / step_;
    if (step <= currentStep_) return;
    // Capped at one full round, which already empties every slot.
    const std::int64_t passed = std::min<std::int64_t>(step - currentStep_, kSteps);
    for (std::int64_t i = 1; i <= passed; ++i) bytes_[static_cast<std::size_t>(currentStep_ + i) % kSteps] = 0;
    currentStep_ = step;
}

void ReceiveRateMeter::Add(std::uint64_t bytes, Clock::time_point now) {
    Advance(now);
    bytes_[static_cast<std::size_t>(currentStep_) % kSteps] += bytes;
}

bool ReceiveRateMeter::TooSlow(Clock::time_point now, std::uint32_t bytesPerSecond) {
    if (bytesPerSecond == 0 || now - start_ < grace_) return false;
    return Rate(now) < bytesPerSecond;
}

double ReceiveRateMeter::Rate(Clock::time_point now) {
    Advance(now);
    // The steps held cover from the first of them (or the start) to now.
    const std::int64_t firstStep = std::max<std::int64_t>(0, currentStep_ - static_cast<std::int64_t>(kSteps) + 1);
    // With a 2 s window at 4.5 s: step 18, first step 11 from 2.75 s, so 1.75 s covered.
    const Clock::duration covered = now - (start_ + firstStep * step_);
    std::uint64_t received = 0;
    for (const std::uint64_t bytes : bytes_) received += bytes;
    const double seconds = std::chrono::duration<double>(covered).count();
    return seconds > 0 ? static_cast<double>(received) / seconds : std::numeric_limits<double>::infinity();
}
