#pragma once
// Measures elapsed time on the monotonic performance counter. Built zeroed and
// stopped; the accumulated time grows by each started stretch.

#include "Sharewell/Time/Instant.h"

class Stopwatch {
public:
    Stopwatch() = default;

    // Starts a stretch; does nothing while running.
    void Start();
    // Adds the running stretch to the accumulated time; does nothing while stopped.
    void Stop();
    // Zero accumulated time, stopped.
    void Reset();
    // Stop, Reset and Start.
    void Restart();

    bool IsRunning() const { return running_; }
    // The accumulated time plus the running stretch; zero when never started.
    TimeInterval GetElapsed() const;

private:
    TimeInterval accumulated_;
    TimeInterval startedAt_;
    bool running_ = false;
};
