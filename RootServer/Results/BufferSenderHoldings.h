#pragma once
// BufferSenderHoldings: what each sending address holds of the buffer
// directory, for the fair shares of its places (BufferShares.h): the files
// of its that wait there and their bytes (as the directory's counter sees
// them, BufferDirCounter.h), the files a writer is about to rename in for
// it, and its posts under way. Address 0 stands for none: what it adds is
// nobody's and is not kept.
//
// It also keeps the addresses refused for a full directory while they held
// nothing there, for a while (the retry time the refusal named, twice):
// they contend for the room the filling service frees as much as those
// holding files, so that an address that filled the directory alone (a
// relay with nobody else posting) is held to its share from then on and the
// refused one's next post finds room. An address that comes to hold
// anything is no longer kept among those; at most kMostWaiting are (the
// longest kept go first), so a flood of refused addresses costs bounded
// memory.
//
// Not thread-safe: the counter guards it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>

class BufferSenderHoldings {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMostWaiting = 4096;

    struct Holding {
        std::uint64_t files = 0;
        std::uint64_t bytes = 0;
    };

    void Add(std::uint32_t sender, std::uint64_t files, std::uint64_t bytes);
    // Takes back what Add gave (never below nothing).
    void Remove(std::uint32_t sender, std::uint64_t files, std::uint64_t bytes);
    Holding Of(std::uint32_t sender) const;

    // An address refused for a full directory: contending until `until`
    // unless it holds anything.
    void NoteWaiting(std::uint32_t sender, Clock::time_point until);
    // The addresses other than `sender` contending at `now`: those holding
    // anything and those refused lately.
    std::uint64_t OthersContending(std::uint32_t sender, Clock::time_point now);

    // Addresses holding anything, and those waiting for room (for tests and
    // the log).
    std::size_t GetHolderCount() const { return holdings_.size(); }
    std::size_t GetWaitingCount() const { return waitingUntil_.size(); }

private:
    void StopWaiting(std::uint32_t sender);

    std::unordered_map<std::uint32_t, Holding> holdings_;  // only addresses holding a file
    std::unordered_map<std::uint32_t, Clock::time_point> waitingUntil_;
    std::set<std::pair<Clock::time_point, std::uint32_t>> waitingByTime_;  // the same, soonest end first
};
