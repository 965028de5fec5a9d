#pragma once
// Judges whether a client keeps pace: a request body arriving, or a
// response it takes. The average rate over a window that slides in eight
// steps must reach the minimum, judged only once a grace time has passed
// since the transfer began (or since the server was last not ready to take
// or give more). A client that sends or reads in bursts, or stalls for a
// while on a slow line, passes as long as its average over the window holds;
// a trickle of a few bytes now and then does not.

#include <array>
#include <chrono>
#include <cstdint>

class ReceiveRateMeter {
public:
    using Clock = std::chrono::steady_clock;

    // Begins judging from now; window and grace as the settings give them.
    void Start(Clock::time_point now, Clock::duration window, Clock::duration grace);
    void Add(std::uint64_t bytes, Clock::time_point now);
    // Whether the body came at less than bytesPerSecond over the window (or,
    // before a whole window has passed, since the start). False within the
    // grace time and when the rate is 0.
    bool TooSlow(Clock::time_point now, std::uint32_t bytesPerSecond);
    // The average bytes per second over the window (or since the start).
    double Rate(Clock::time_point now);

private:
    static constexpr std::size_t kSteps = 8;
    // Moves the steps on to the one that now falls in, emptying the ones passed.
    void Advance(Clock::time_point now);

    Clock::time_point start_;
    Clock::duration step_{};
    Clock::duration grace_{};
    std::int64_t currentStep_ = 0;  // steps since start_
    std::array<std::uint64_t, kSteps> bytes_{};
};
