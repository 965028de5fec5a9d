#pragma once
// The queue of UDP notifications for agents registered directly with this
// server. Requests and gather threads add; the client register's
// notification thread empties it in batches, round-robin over the computers,
// pausing between batches so that a large deployment is not flooded.
//
// Several notifications for one computer coalesce: a newer one replaces an
// older one of the same place (GatherAction, GatherAction many-version,
// ResendReport merged; GatherHash and its many-version form by second
// argument, DownloadAvailable by argument, the rest by type). Types 15, 17,
// 18, 19 and codes outside 1..19 are not queued.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

struct QueuedPing {
    std::uint32_t type = 0;
    std::uint32_t argument = 0;
    std::uint32_t argument2 = 0;
    std::uint32_t sequence = 0;

    friend bool operator==(const QueuedPing&, const QueuedPing&) = default;
};

// One computer's queued notifications.
class PendingPings {
public:
    PendingPings();
    // Stores the notification in its place; false when its type is not queued.
    bool Add(const QueuedPing& ping);
    // The packets in sending order: the GatherAction, many-version
    // GatherAction and resend slots (when filled), then the GatherHash,
    // many-version GatherHash, DownloadAvailable and other maps, each in
    // ascending key order.
    std::vector<QueuedPing> ListPackets() const;
    std::size_t PacketCount() const;

private:
    QueuedPing gatherAction_;
    QueuedPing gatherActionMV_;
    QueuedPing resend_;
    std::map<std::uint32_t, QueuedPing> gatherHash_;
    std::map<std::uint32_t, QueuedPing> gatherHashMV_;
    std::map<std::uint32_t, QueuedPing> downloadAvailable_;
    std::map<std::uint32_t, QueuedPing> other_;
};

// A computer taken for sending, with the address its packets go to.
struct PingBatchEntry {
    std::uint64_t computer = 0;
    std::uint32_t address = 0;
    PendingPings pings;
};

// The address notifications for a computer go to; throws when there is none.
using PingAddressLookup = std::function<std::uint32_t(std::uint64_t computer)>;
// Waits the given milliseconds (the sender's pause), or less when stopping.
using PingPause = std::function<void(std::uint32_t milliseconds)>;

struct PingSendSettings {
    std::uint32_t batchCount = 100;
    std::uint16_t port = 52311;
    std::uint32_t batchDelay = 1000;  // milliseconds
    std::uint32_t repetitions = 1;
};

class PingQueue {
public:
    // The process-wide queue.
    static PingQueue& The();

    // Queues the notification for the computer; a type that is not queued
    // (PendingPings::Add) leaves the queue as it is.
    void Add(std::uint32_t type, std::uint32_t argument, std::uint32_t argument2, std::uint64_t computer,
             std::uint32_t sequence);

    // Takes computers from the cursor on until at least limit packets are
    // taken (the last computer may pass the limit), wrapping to the
    // beginning once; computers without an address are dropped. Every
    // computer passed over is removed.
    std::vector<PingBatchEntry> TakeBatch(std::uint32_t limit, const PingAddressLookup& lookup);

    // One cycle: opens a sender, takes a batch of BatchCount / repetitions
    // packets, sends each packet repetition-count times with a pause of
    // BatchDelay whenever more than BatchCount packets left since the last
    // pause, and pauses once when nothing was taken. SocketError ends the
    // cycle (the batch taken is lost). Returns the number of datagrams sent.
    std::uint64_t SendBatch(const PingSendSettings& settings, const PingAddressLookup& lookup, const PingPause& pause);

    std::size_t Size();
    void Clear();

private:
    std::mutex mutex_;
    std::map<std::uint64_t, PendingPings> pending_;
    std::uint64_t cursor_ = 0;
    std::uint32_t sentSincePause_ = 0;
};
