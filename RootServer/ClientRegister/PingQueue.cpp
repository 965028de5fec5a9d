#include "RootServer/ClientRegister/PingQueue.h"

#include <algorithm>

#include "RootServer/ClientRegister/NotificationPacket.h"
#include "RootServer/ClientRegister/PingTypes.h"
#include "Sharewell/Log/IgnoredFailure.h"

namespace {

void AppendMap(std::vector<QueuedPing>& out, const std::map<std::uint32_t, QueuedPing>& map) {
    for (const auto& [key, ping] : map) out.push_back(ping);
}

}  // namespace

PendingPings::PendingPings() { resend_ = QueuedPing{kPingResendReport, 0xFFFFFFFFu, 0, 0}; }

bool PendingPings::Add(const QueuedPing& ping) {
    switch (ping.type) {
        case kPingGatherAction: gatherAction_ = ping; return true;
        case kPingGatherActionMV: gatherActionMV_ = ping; return true;
        case kPingResendReport:
            resend_.argument = std::min(resend_.argument, ping.argument);
            resend_.argument2 = std::max(resend_.argument2, ping.argument2);
            resend_.sequence = ping.sequence;
            return true;
        case kPingGatherHash: gatherHash_[ping.argument2] = ping; return true;
        case kPingGatherHashMV: gatherHashMV_[ping.argument2] = ping; return true;
        case kPingDownloadAvailable: downloadAvailable_[ping.argument] = ping; return true;
        case kPingGather:
        case kPingRefresh:
        case kPingForceRefresh:
        case kPingQuickForceRefresh:
        case kPingGatherNow:
        case kPingRegister:
        case kPingForceRefreshHash:
        case kPingQuickForceRefreshHash:
        case kPingForceRefreshMV: other_[ping.type] = ping; return true;
        default: return false;
    }
}

std::vector<QueuedPing> PendingPings::ListPackets() const {
    std::vector<QueuedPing> out;
    out.reserve(PacketCount());
    if (gatherAction_.sequence != 0) out.push_back(gatherAction_);
    if (gatherActionMV_.sequence != 0) out.push_back(gatherActionMV_);
    if (resend_.sequence != 0) out.push_back(resend_);
    AppendMap(out, gatherHash_);
    AppendMap(out, gatherHashMV_);
    AppendMap(out, downloadAvailable_);
    AppendMap(out, other_);
    return out;
}

std::size_t PendingPings::PacketCount() const {
    return (gatherAction_.sequence != 0 ? 1 : 0) + (gatherActionMV_.sequence != 0 ? 1 : 0) +
           (resend_.sequence != 0 ? 1 : 0) + gatherHash_.size() + gatherHashMV_.size() + downloadAvailable_.size() +
           other_.size();
}

PingQueue& PingQueue::The() {
    static PingQueue queue;
    return queue;
}

void PingQueue::Add(std::uint32_t type, std::uint32_t argument, std::uint32_t argument2, std::uint64_t computer,
                    std::uint32_t sequence) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto [entry, made] = pending_.try_emplace(computer);
    // A type that is never sent makes no entry: the computer would only be
    // looked up, and dropped, at its turn.
    if (!entry->second.Add(QueuedPing{type, argument, argument2, sequence}) && made) pending_.erase(entry);
}

std::vector<PingBatchEntry> PingQueue::TakeBatch(std::uint32_t limit, const PingAddressLookup& lookup) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<PingBatchEntry> taken;
    std::uint64_t count = 0;

    // Takes from `from` on until the limit or the end; removes what it passes.
    const auto takeFrom = [&](std::map<std::uint64_t, PendingPings>::iterator from) {
        auto current = from;
        while (current != pending_.end() && count < limit) {
            try {
                const std::uint32_t address = lookup(current->first);
                count += current->second.PacketCount();
                taken.push_back(PingBatchEntry{current->first, address, std::move(current->second)});
            } catch (...) {
                // No address for this computer: its notifications are dropped.
                static LogRateLimit missingAddress;
                LogIgnoredFailure(missingAddress, "Could not find the address of computer " +
                                                      std::to_string(current->first) + " to notify it");
            }
            current = pending_.erase(current);
        }
        return current;
    };

    const bool fromBeginning = cursor_ == 0;
    auto next = takeFrom(fromBeginning ? pending_.begin() : pending_.lower_bound(cursor_));
    if (count < limit && !fromBeginning) next = takeFrom(pending_.begin());
    cursor_ = next == pending_.end() ? 0 : next->first;
    return taken;
}

std::uint64_t PingQueue::SendBatch(const PingSendSettings& settings, const PingAddressLookup& lookup,
                                   const PingPause& pause) {
    BITSUDPSender sender(settings.port, settings.repetitions);
    const std::vector<PingBatchEntry> batch = TakeBatch(settings.batchCount / sender.GetRepetitionCount(), lookup);
    std::uint64_t datagrams = 0;
    for (const PingBatchEntry& entry : batch) {
        for (const QueuedPing& ping : entry.pings.ListPackets()) {
            std::uint32_t sent = 0;
            sender.SendRepeated(ping.type, ping.argument, ping.argument2, entry.address, sent, ping.sequence);
            datagrams += sent;
            bool pauseNow = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                sentSincePause_ += sent;
                if (sentSincePause_ > settings.batchCount) {
                    sentSincePause_ = 0;
                    pauseNow = true;
                }
            }
            if (pauseNow) {
                sender.Flush();  // what counted before the pause has left before it
                pause(settings.batchDelay);
            }
        }
    }
    sender.Flush();
    if (batch.empty()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sentSincePause_ = 0;
        }
        pause(settings.batchDelay);
    }
    return datagrams;
}

std::size_t PingQueue::Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}

void PingQueue::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
    cursor_ = 0;
    sentSincePause_ = 0;
}
