#pragma once
// Where request bodies wait until they have arrived whole. The event loop
// writes a body that is too long to hold in memory into a nameless file of
// the spool folder, and the plug-in is launched (and takes a thread and a
// slot) only once the last byte is there: a client that sends slowly holds a
// connection and some disk, never a thread.
//
// The spool takes bodies up to a size; its files hold at most a total
// between them, counted as bytes arrive, so filling it costs a client the
// bytes it sends. A body the spool will not take streams to its plug-in as
// it arrives (the plug-in launched after its first bytes), as before.
// Shared between the protocol and the channels, which give their bytes back
// when they go.
//
// At the total the bytes are shared between the client addresses that hold
// them, as the connection places are (PlaceShares.h, a quarter at most):
// while another address holds bytes too, a body of an address within its
// share gets the room of the slowest body (under way for a second or more)
// of the address holding the most, above its share (one that streams its
// rest included, its plug-in then reading a failed body; a body whole is
// never cut). Any other body that finds no room streams the rest of its
// body, as before: its plug-in reads it as it arrives, and a body of an
// address above its share, at a good pace, is never cut for it, so that a
// burst of long bodies past the total from many addresses is taken whole.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Sharewell/Base/DescriptorHandle.h"

class BodySpool {
public:
    using Clock = std::chrono::steady_clock;
    // The most an address's share of the spool is, in percent of the total.
    static constexpr std::uint64_t kMostSharePercent = 25;
    // A body younger than this keeps its room whatever its pace, so that a
    // body that has just begun is never cut.
    static constexpr std::chrono::seconds kLeastAgeToCut{1};

    // Why a body lost its place in the spool.
    enum class Cut : int {
        kNone = 0,
        kRoomForAnother,  // its room went to an address within its share
    };

    // What one body holds of the spool, from Begin to End. Its bytes are
    // the spool's to change; the cut may be read from any thread.
    class Body {
    public:
        Body(std::uint32_t address, Clock::time_point began) : address_(address), began_(began) {}
        Body(const Body&) = delete;
        Body& operator=(const Body&) = delete;
        Cut GetCut() const { return cut_.load(std::memory_order_acquire); }

    private:
        friend class BodySpool;
        const std::uint32_t address_;
        const Clock::time_point began_;
        std::uint64_t bytes_ = 0;
        bool open_ = true;  // the body still arrives
        std::atomic<Cut> cut_{Cut::kNone};
    };

    // folder: "" for the system temporary directory. A limit of 0 turns the
    // spool off.
    BodySpool(std::string folder, std::uint64_t maxBodySize, std::uint64_t totalLimit);
    BodySpool(const BodySpool&) = delete;
    BodySpool& operator=(const BodySpool&) = delete;

    // Whether a body of the length is one the spool takes.
    bool Takes(std::uint64_t contentLength) const;
    // A new file that no name leads to (it goes with its last descriptor).
    // BodySpoolError when none can be made.
    DescriptorHandle CreateFile() const;
    // A body about to be spooled for the address; the caller Ends it.
    Body& Begin(std::uint32_t address, Clock::time_point now = Clock::now());
    // Counts bytes of the body about to be written; false when they are not
    // taken: the spool is at its total (see above), or the body was cut.
    bool Reserve(Body& body, std::uint64_t bytes, Clock::time_point now = Clock::now());
    // Gives back bytes a Reserve counted and that were not written.
    void GiveBack(Body& body, std::uint64_t bytes);
    // The body has arrived whole (in the spool, or its rest streamed): its
    // bytes stay until it Ends, and it is no longer cut.
    void Close(Body& body);
    // The body leaves the spool with every byte it holds.
    void End(Body& body);
    std::uint64_t GetBytesHeld() const;
    std::uint64_t GetBytesHeld(std::uint32_t address) const;
    const std::string& GetFolder() const { return folder_; }

private:
    // Under the lock: the address's bytes, addresses holding any, and its
    // share of the total.
    std::uint64_t HeldBy(std::uint32_t address) const;
    std::uint64_t ShareOf(std::uint32_t address) const;
    bool OthersHold(std::uint32_t address) const;
    void Take(Body& body, std::uint64_t bytes);
    void Release(Body& body, std::uint64_t bytes);
    // Cuts the body that gives its room to a body of `address` holding
    // `own` bytes with the ones it asks for; false when no body may.
    bool CutForRoom(std::uint32_t address, std::uint64_t own, std::uint64_t share, Clock::time_point now);
    void CutLocked(Body& body, Cut why);

    const std::string folder_;
    const std::uint64_t maxBodySize_;
    const std::uint64_t totalLimit_;
    mutable std::mutex mutex_;
    std::uint64_t held_ = 0;
    std::unordered_map<std::uint32_t, std::uint64_t> heldByAddress_;  // addresses holding bytes only
    std::list<Body> bodies_;
};
