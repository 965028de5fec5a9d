#pragma once
// BackgroundWorker: a long-lived thread that repeats one step of work
// (DoWork), sleeping as long as each step asks, in ticks of 100 ms. Other
// threads pause, resume and stop it through one-byte request flags, which the
// thread acknowledges at its next tick.
//
// A step may end early by throwing InterruptWorkException (the next step then
// follows at the next tick). Any other exception ends the thread without
// setting the exited flag.

#include <atomic>
#include <cstdint>

// Thrown by DoWork to end the current step early.
struct InterruptWorkException {};

class BackgroundWorker {
public:
    // The tick of the loop, in milliseconds.
    static constexpr std::uint32_t kTickMilliseconds = 100;

    explicit BackgroundWorker(bool startPaused);
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;
    virtual ~BackgroundWorker();

    // Starts the loop on a detached thread.
    void Start();

    // Requests a stop and waits up to the given number of seconds for the
    // loop to exit; true when it did.
    bool Stop(std::uint32_t seconds);

    void RequestPause() { pauseRequested_ = true; }
    void RequestResume() { resumeRequested_ = true; }

    bool IsStopRequested() const { return stopRequested_; }
    bool IsPauseRequested() const { return pauseRequested_; }
    bool HasStopOrPauseRequest() const { return stopRequested_ || pauseRequested_; }
    bool IsPauseAcknowledged() const { return pauseAcknowledged_; }
    bool IsResumeAcknowledged() const { return resumeAcknowledged_; }
    bool IsPaused() const { return paused_; }
    // True once the loop left normally, after a stop request.
    bool HasExited() const { return exited_; }
    // True once the thread has left its body, normally or by an exception;
    // from then on the object is no longer touched by it.
    bool HasThreadEnded() const { return threadEnded_; }

protected:
    // One step of work; returns the milliseconds to wait before the next one.
    virtual std::uint32_t DoWork() = 0;

    // Waits for the thread to leave its body (a subclass destructor calls it
    // after Stop, before its own members go).
    void WaitForThreadEnd() const;

private:
    void Run();

    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> exited_{false};
    std::atomic<bool> pauseRequested_{false};
    std::atomic<bool> pauseAcknowledged_{false};
    std::atomic<bool> resumeRequested_{false};
    std::atomic<bool> resumeAcknowledged_{false};
    const bool startPaused_;
    std::atomic<bool> paused_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> threadEnded_{false};
};
