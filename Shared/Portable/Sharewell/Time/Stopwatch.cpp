/*
 * Adds up stretches of monotonic time, unaffected by wall clock changes; startedAt_ has meaning
 * only while running_ is true.
 */
#include "Sharewell/Time/Stopwatch.h"

#include "Sharewell/Time/Clock.h"

void Stopwatch::Start() {
    if (running_) return;
    startedAt_ = GetPerformanceCounterTime();
    running_ = true;
}

void Stopwatch::Stop() {
    if (!running_) return;
    accumulated_ += GetPerformanceCounterTime() - startedAt_;
    running_ = false;
}

void Stopwatch::Reset() {
    accumulated_ = TimeInterval();
    running_ = false;
}

void Stopwatch::Restart() {
    // Start returns at once while running, so Reset must clear running_ first.
    Reset();
    Start();
}

TimeInterval Stopwatch::GetElapsed() const {
    return running_ ? accumulated_ + (GetPerformanceCounterTime() - startedAt_) : accumulated_;
}
