#include "RootServer/Results/ForwardingBatch.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "RootServer/Results/BufferFileNames.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/ReportSender/ReportInflation.h"
#include "Sharewell/ReportSender/ReportSender.h"

namespace {

constexpr std::size_t kBlockSize = 16384;

// One agent's files of a sender, in name order, as a batch takes them.
struct AgentTurns {
    std::uint32_t agent = 0;
    std::vector<ForwardingQueueFile*> files;
    std::size_t next = 0;
    bool ended = false;  // its next file waits for a later batch: so do the ones after it
    bool Open() const { return !ended && next < files.size(); }
};

// One sender's agents, each in turn from the one after the last batch's lead.
struct SenderTurns {
    std::uint32_t sender = 0;
    std::vector<AgentTurns> agents;
    std::size_t turn = 0;
    // The agent whose turn it is, its turn passed on; null once none has a
    // file to offer.
    AgentTurns* Next() {
        for (std::size_t tried = 0; tried < agents.size(); ++tried) {
            AgentTurns& agent = agents[turn];
            turn = (turn + 1) % agents.size();
            if (agent.Open()) return &agent;
        }
        return nullptr;
    }
};

// The keys of the map in order from the first after `last` (from the first
// of all when there was none) on to the end, then from the first to it.
template <class Map>
std::vector<typename Map::key_type> KeysAfter(const Map& map, bool any, typename Map::key_type last) {
    std::vector<typename Map::key_type> keys;
    keys.reserve(map.size());
    auto start = any ? map.upper_bound(last) : map.begin();
    for (auto at = start; at != map.end(); ++at) keys.push_back(at->first);
    for (auto at = map.begin(); at != start; ++at) keys.push_back(at->first);
    return keys;
}

std::uint32_t PartyOf(const ForwardingQueueFile& file) { return file.agent != 0 ? file.agent : file.sender; }

}  // namespace

ForwardingBounds BoundsForParent(std::uint32_t files, std::uint64_t postLength, std::uint64_t compressedSize,
                                 std::uint32_t depth) {
    ForwardingBounds bounds;
    bounds.files = std::max<std::uint32_t>(files, 1);
    // Deflate adds a few bytes in a thousand to data it cannot shrink, and
    // the compressed file its header: a 256th and 4 KiB are room to spare.
    const std::uint64_t slack = postLength / 256 + 4096;
    bounds.recordBytes = postLength > slack ? postLength - slack : 0;
    bounds.decompressedBytes = compressedSize;
    bounds.depth = depth;
    return bounds;
}

void ForwardingQueue::Learn(const FileLocation& directory, const std::function<bool()>& stop) {
    // Each file listed is marked with this listing; those left unmarked are
    // gone.
    ++listing_;
    for (DirectoryIterator entry(directory, "*.*"); entry.IsValid(); entry.Next()) {
        if (stop()) return;
        std::string name = entry->GetName();
        if (name.empty() || name[0] == kPendingFilePrefix || !entry->IsFile()) continue;
        const auto [at, added] = files_.try_emplace(std::move(name));
        ForwardingQueueFile& file = at->second;
        file.listing = listing_;
        if (!added) continue;
        // A file new to the queue: its size and the attributes that say
        // whose it is, read once.
        file.location = entry->GetLocation();
        try {
            file.size = entry->GetSize();
        } catch (const FileIOError&) {
            files_.erase(at);  // gone since the listing
            continue;
        }
        file.sender = ReadReportSenderAddress(file.location.GetSystemPath());
        file.agent = ParseReportSenderAddress(ReadReportAgent(file.location));
    }
    std::erase_if(files_, [this](const auto& entry) { return entry.second.listing != listing_; });
}

const ReportArchiveCount& ForwardingQueue::CountOf(ForwardingQueueFile& file, const ForwardingBounds& bounds) {
    // Read as far as an empty bundle's room, and no further than honest
    // content inflates: past either the file goes alone, whatever more it
    // holds.
    const std::uint64_t record = kBundleRecordHeadSize + file.size;
    const std::uint64_t room = bounds.decompressedBytes > record ? bounds.decompressedBytes - record : 0;
    const ReportArchiveBounds reading{std::min(room, MostHonestInflationOf(file.size)), bounds.depth, 0};
    if (!file.counted || file.countedWithin != reading.bytes || file.countedDepth != reading.depth) {
        file.count = CountReportArchives(file.location, reading);
        file.counted = true;
        file.countedWithin = reading.bytes;
        file.countedDepth = reading.depth;
    }
    return file.count;
}

const ReportArchiveCount* ForwardingQueue::CountOrThrow(ForwardingQueueFile& file, const ForwardingBounds& bounds) {
    try {
        const ReportArchiveCount& count = CountOf(file, bounds);
        file.unreadable = false;
        return &count;
    } catch (const FileNotFoundError&) {
        return nullptr;
    } catch (...) {
        file.unreadable = true;
        throw UnreadableReportFile{file.location};
    }
}

bool ForwardingQueue::GoesAlone(const ForwardingQueueFile& file, const ReportArchiveCount& count,
                                const ForwardingBounds& bounds) {
    const std::uint64_t record = kBundleRecordHeadSize + file.size;
    return record > bounds.recordBytes || record > bounds.decompressedBytes || !count.IsWhole() ||
           count.depth >= bounds.depth || count.bytes > bounds.decompressedBytes - record ||
           !InflatesAsHonestContent(file.size, count.bytes);
}

ForwardingBatch ForwardingQueue::Choose(const FileLocation& directory, const ForwardingBounds& bounds,
                                        const std::function<bool()>& stop) {
    Learn(directory, stop);
    if (stop()) return {};
    // Every sender's files by agent, each agent's in name order.
    std::map<std::uint32_t, std::map<std::uint32_t, std::vector<ForwardingQueueFile*>>> bySender;
    for (auto& [name, file] : files_) bySender[file.sender][file.agent].push_back(&file);
    for (auto at = lastAgent_.begin(); at != lastAgent_.end();)
        at = bySender.count(at->first) != 0 ? std::next(at) : lastAgent_.erase(at);
    std::vector<SenderTurns> senders;
    for (const std::uint32_t sender : KeysAfter(bySender, anyForwarded_, lastSender_)) {
        auto& agents = bySender[sender];
        const auto lastAgent = lastAgent_.find(sender);
        SenderTurns turns;
        turns.sender = sender;
        for (const std::uint32_t agent :
             KeysAfter(agents, lastAgent != lastAgent_.end(), lastAgent == lastAgent_.end() ? 0 : lastAgent->second))
            turns.agents.push_back(AgentTurns{agent, std::move(agents[agent])});
        senders.push_back(std::move(turns));
    }

    // A file found unreadable before is tried first once the batch has
    // shrunk to one file: then it is dropped when it fails again.
    if (bounds.files == 1)
        for (auto& [name, file] : files_)
            if (file.unreadable) CountOrThrow(file, bounds);

    ForwardingBatch batch;
    std::uint64_t records = 0;
    std::uint64_t decompressed = 0;
    bool party = true;  // every file so far is of one agent
    for (bool offered = true; offered && batch.files.size() < bounds.files;) {
        offered = false;
        for (SenderTurns& sender : senders) {
            if (batch.files.size() >= bounds.files) break;
            AgentTurns* agent = sender.Next();
            if (!agent) continue;
            offered = true;
            if (stop()) return {};
            ForwardingQueueFile& file = *agent->files[agent->next];
            const std::uint64_t record = kBundleRecordHeadSize + file.size;
            // A file that does not fit by its size waits, without a count.
            if (!batch.files.empty() &&
                (records + record > bounds.recordBytes || decompressed + record > bounds.decompressedBytes)) {
                agent->ended = true;
                continue;
            }
            const ReportArchiveCount* count = CountOrThrow(file, bounds);
            if (!count) {
                agent->ended = true;  // taken away since the listing: nothing to send
                continue;
            }
            if (GoesAlone(file, *count, bounds)) {
                if (batch.files.empty()) {
                    batch.files.push_back(file.location);
                    batch.asItIs = true;
                    batch.agent = PartyOf(file);
                    batch.leadSender = sender.sender;
                    batch.leadAgent = agent->agent;
                    return batch;
                }
                agent->ended = true;
                continue;
            }
            if (decompressed + record + count->bytes > bounds.decompressedBytes) {
                agent->ended = true;
                continue;
            }
            if (batch.files.empty()) {
                batch.agent = PartyOf(file);
                batch.leadSender = sender.sender;
                batch.leadAgent = agent->agent;
            } else if (PartyOf(file) != batch.agent) {
                party = false;
            }
            records += record;
            decompressed += record + count->bytes;
            batch.files.push_back(file.location);
            ++agent->next;
        }
    }
    if (!party) batch.agent = 0;
    return batch;
}

void ForwardingQueue::Forwarded(const ForwardingBatch& batch) {
    if (batch.files.empty()) return;
    anyForwarded_ = true;
    lastSender_ = batch.leadSender;
    lastAgent_[batch.leadSender] = batch.leadAgent;
    for (const FileLocation& location : batch.files) files_.erase(location.GetLeafName());
}

void ForwardingQueue::Unreadable(const FileLocation& location) {
    const auto known = files_.find(location.GetLeafName());
    if (known == files_.end()) return;
    known->second.unreadable = true;
    known->second.counted = false;
}

bool WriteForwardingBundle(const ForwardingBatch& batch, const FileLocation& bundle,
                           const std::function<bool()>& stop) {
    CompressedFileWriter writer(bundle);
    std::unique_ptr<char[]> block(new char[kBlockSize]);
    for (const FileLocation& location : batch.files) {
        FileReadingPath file;
        std::uint64_t size = 0;
        try {
            file.Open(location);
            size = file.GetSize();
        } catch (...) {
            throw UnreadableReportFile{location};
        }
        writer.Receive(ConstData(MakeBundleRecordHead(size)));
        for (std::uint64_t position = 0; position < size;) {
            if (stop()) return false;
            std::size_t count = 0;
            try {
                const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - position, kBlockSize));
                count = file.ReadAt(position, MutableData(block.get(), want));
            } catch (...) {
                throw UnreadableReportFile{location};
            }
            if (count == 0) throw UnreadableReportFile{location};  // shorter than its size said
            writer.Receive(ConstData(block.get(), count));
            position += count;
        }
    }
    writer.End();
    writer.Close();
    return true;
}
