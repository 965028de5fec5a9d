#pragma once
// The count of plug-in requests under way in one protocol, against its limit
// and a limit per client address (so that one client cannot take every slot).
// A connection takes a slot before it launches its plug-in; the plug-in's
// channel gives it back when the plug-in finishes (or the channel goes
// without ever being launched). Shared between the protocol and the channels,
// so a plug-in thread that outlives its server still has somewhere to give
// its slot back to.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

class PlugInSlots {
public:
    enum class Outcome {
        kTaken,
        kAllTaken,     // every slot of the protocol is in use
        kAddressFull,  // the client address holds its share
    };

    // Limits of 0: no limit.
    explicit PlugInSlots(std::size_t limit = 0, std::size_t perAddressLimit = 0)
        : limit_(limit), perAddressLimit_(perAddressLimit) {}
    PlugInSlots(const PlugInSlots&) = delete;
    PlugInSlots& operator=(const PlugInSlots&) = delete;

    void SetLimits(std::size_t limit, std::size_t perAddressLimit);
    // Takes a slot for the client address when one is free to it.
    Outcome TryAcquire(std::uint32_t clientAddress);
    // Gives a slot of the address back and calls the waker. Any thread.
    void Release(std::uint32_t clientAddress);
    std::size_t GetInUse() const;
    std::size_t GetInUse(std::uint32_t clientAddress) const;
    bool HasFree() const;
    bool HasFreeFor(std::uint32_t clientAddress) const;

    // Called after every Release, under the slots' lock (so it must not call
    // back into them); an empty function stops the calls. The protocol sets
    // it while it serves and clears it before it goes.
    void SetWaker(std::function<void()> waker);

private:
    Outcome CheckLocked(std::uint32_t clientAddress) const;

    mutable std::mutex mutex_;
    std::size_t limit_;
    std::size_t perAddressLimit_;
    std::size_t inUse_ = 0;
    std::unordered_map<std::uint32_t, std::size_t> inUseByAddress_;  // addresses holding slots only
    std::function<void()> waker_;
};
