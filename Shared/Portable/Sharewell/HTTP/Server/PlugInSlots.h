#pragma once
// The count of plug-in requests under way in one protocol, against its limit.
// A connection takes a slot before it launches its plug-in; the plug-in's
// channel gives it back when the plug-in finishes (or the channel goes
// without ever being launched). Shared between the protocol and the channels,
// so a plug-in thread that outlives its server still has somewhere to give
// its slot back to.

#include <cstddef>
#include <functional>
#include <mutex>

class PlugInSlots {
public:
    // limit 0: no limit.
    explicit PlugInSlots(std::size_t limit = 0) : limit_(limit) {}
    PlugInSlots(const PlugInSlots&) = delete;
    PlugInSlots& operator=(const PlugInSlots&) = delete;

    void SetLimit(std::size_t limit);
    // Takes a slot when one is free.
    bool TryAcquire();
    // Gives a slot back and calls the waker. Any thread.
    void Release();
    std::size_t GetInUse() const;
    bool HasFree() const;

    // Called after every Release, under the slots' lock (so it must not call
    // back into them); an empty function stops the calls. The protocol sets
    // it while it serves and clears it before it goes.
    void SetWaker(std::function<void()> waker);

private:
    mutable std::mutex mutex_;
    std::size_t limit_;
    std::size_t inUse_ = 0;
    std::function<void()> waker_;
};
