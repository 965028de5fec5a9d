#include "RootServer/Background/BackgroundWorker.h"

#include <chrono>
#include <thread>

#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Threads/ThreadStarter.h"

namespace {

void Sleep(std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

BackgroundWorker::BackgroundWorker(bool startPaused) : startPaused_(startPaused) {}

BackgroundWorker::~BackgroundWorker() {
    // Owners stop the worker before they go; should one not, the thread must
    // still be gone before the flags it reads are.
    stopRequested_ = true;
    WaitForThreadEnd();
}

void BackgroundWorker::Start() {
    started_ = true;
    threadEnded_ = false;
    try {
        StartDetachedThread([this] { Run(); });
    } catch (...) {
        threadEnded_ = true;
        throw;
    }
}

bool BackgroundWorker::Stop(std::uint32_t seconds) {
    stopRequested_ = true;
    // Polled every tick rather than every second, so an owner is not held up
    // longer than the loop needs to notice the request.
    const std::uint64_t limit = static_cast<std::uint64_t>(seconds) * 1000;
    for (std::uint64_t waited = 0; !exited_ && !threadEnded_ && waited < limit; waited += kTickMilliseconds) {
        Sleep(kTickMilliseconds);
    }
    return exited_;
}

void BackgroundWorker::WaitForThreadEnd() const {
    while (started_ && !threadEnded_) {
        Sleep(10);
    }
}

void BackgroundWorker::Run() {
    try {
        paused_ = startPaused_;
        std::uint32_t wait = 0;
        while (!stopRequested_) {
            if (pauseRequested_) {
                paused_ = true;
                pauseAcknowledged_ = true;
                pauseRequested_ = false;
            } else if (resumeRequested_) {
                paused_ = false;
                resumeAcknowledged_ = true;
                resumeRequested_ = false;
            }
            if (!paused_ && wait == 0) {
                try {
                    wait = DoWork();
                } catch (const InterruptWorkException&) {
                    wait = 0;
                }
            }
            Sleep(kTickMilliseconds);
            wait = wait >= kTickMilliseconds ? wait - kTickMilliseconds : 0;
        }
        exited_ = true;
        stopRequested_ = false;
    } catch (...) {
        // A failed step ends the thread; exited stays false.
        LogIgnoredFailure("A background worker stopped after a failed step");
    }
    threadEnded_ = true;
}
