#pragma once
// The last commands each computer was sent, so that an agent that missed a
// UDP packet can collect them with FetchCommands. Process-wide, guarded by
// its own lock.

#include <cstdint>
#include <mutex>
#include <unordered_map>

struct CommandRecord {
    std::uint32_t registerSequence = 0;
    std::uint32_t forceRefreshSequence = 0;
    std::uint32_t forceRefreshMVArgument = 0;
    std::uint32_t forceRefreshArgument = 0;
    std::uint32_t resendSequence = 0;
    std::uint32_t resendLowestArgument = 0xFFFFFFFFu;
    std::uint32_t resendHighestArgument2 = 0;

    // Records one queued notification: ForceRefresh (4), ForceRefreshMV
    // (14), ResendReport (12) and Register (7) change the record; other
    // types change nothing.
    void Update(std::uint32_t type, std::uint32_t argument, std::uint32_t argument2, std::uint32_t sequence);

    friend bool operator==(const CommandRecord&, const CommandRecord&) = default;
};

class CommandHistory {
public:
    static CommandHistory& The();

    // Creates the computer's record when missing and updates it.
    void Record(std::uint64_t computer, std::uint32_t type, std::uint32_t argument, std::uint32_t argument2,
                std::uint32_t sequence);
    // Removes and returns the computer's record; the default record when none.
    CommandRecord Take(std::uint64_t computer);
    void Forget(std::uint64_t computer);
    std::size_t Size();

private:
    std::mutex mutex_;
    std::unordered_map<std::uint64_t, CommandRecord> records_;
};
