/*
 * Reads messages in pieces of up to 16 KB and keeps them in one shared string while they fit, else
 * in a temporary file; a Leaf records where the kept bytes lie. A message lies wholly in one of
 * the two places, and in one run, because Take finishes one message before the next begins. Vouch
 * and DropFrom act on the tail of the list from an index, and Read gets a message back by its
 * index.
 */
#include "ReportIngest/Buffer/LeafMessageSpool.h"

#include <algorithm>
#include <array>

#include "Sharewell/Files/FileErrors.h"

LeafMessageSpool::LeafMessageSpool(std::uint64_t keptBytes, std::size_t memoryBytes)
    : keptBytes_(keptBytes), memoryBytes_(memoryBytes) {}

LeafMessageSpool::~LeafMessageSpool() {
    if (spill_) std::fclose(spill_);
}

void LeafMessageSpool::Keep(ConstData bytes, Leaf& leaf) {
    // A message that has once gone to the file stays there, even if a later piece would fit in
    // memory.
    if (leaf.inMemory && memory_.size() + bytes.size() <= memoryBytes_) {
        // Grown to the bound at once past its first megabyte, rather than
        // doubling through blocks left for the allocator to take back.
        if (memory_.size() + bytes.size() > memory_.capacity() && memory_.size() >= (1u << 20))
            memory_.reserve(memoryBytes_);
        memory_.append(bytes.begin, bytes.size());
        leaf.length += bytes.size();
        return;
    }
    if (!spill_ && !(spill_ = std::tmpfile())) throw DiskFullError();
    if (leaf.inMemory) {
        // The message goes to the temporary file whole, its bytes so far too.
        const std::size_t offset = static_cast<std::size_t>(leaf.offset);
        leaf.inMemory = false;
        leaf.offset = spilled_;
        leaf.length = 0;
        // The message being taken is the last in the string, so everything from its offset on
        // belongs to it.
        Spill(ConstData(memory_.data() + offset, memory_.size() - offset), leaf);
        // Gives its room back, so later short messages can still be kept in memory.
        memory_.resize(offset);
    }
    Spill(bytes, leaf);
}

void LeafMessageSpool::Spill(ConstData bytes, Leaf& leaf) {
    // Seeks each time because Read moves the position of the same stream. The count of spilled
    // bytes grows only after a full write.
    if (std::fseek(spill_, static_cast<long>(spilled_), SEEK_SET) != 0 ||
        std::fwrite(bytes.begin, 1, bytes.size(), spill_) != bytes.size())
        throw DiskFullError();
    spilled_ += bytes.size();
    leaf.length += bytes.size();
}

void LeafMessageSpool::Take(DataReader& message) {
    Leaf leaf;
    leaf.offset = memory_.size();
    std::array<char, 16384> piece{};
    for (;;) {
        const std::size_t got = message.ReadSome(MutableData(piece.data(), piece.size()));
        if (got == 0) break;
        // What the message may still keep: with a bound of 10 and 8 bytes kept, a piece of 5 adds
        // 2. Later pieces add nothing, but are still read to the end of the message.
        const std::uint64_t room = keptBytes_ == 0 ? got : keptBytes_ - std::min(keptBytes_, leaf.length);
        const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(room, got));
        if (kept > 0) Keep(ConstData(piece.data(), kept), leaf);
    }
    leaves_.push_back(leaf);
}

void LeafMessageSpool::Vouch(std::size_t first) {
    for (std::size_t index = first; index < leaves_.size(); ++index) leaves_[index].vouched = true;
}

void LeafMessageSpool::DropFrom(std::size_t first) {
    if (first < leaves_.size()) leaves_.resize(first);
}

std::string LeafMessageSpool::Read(std::size_t index) const {
    const Leaf& leaf = leaves_.at(index);
    if (leaf.inMemory)
        return memory_.substr(static_cast<std::size_t>(leaf.offset), static_cast<std::size_t>(leaf.length));
    std::string bytes(static_cast<std::size_t>(leaf.length), '\0');
    if (std::fseek(spill_, static_cast<long>(leaf.offset), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, bytes.size(), spill_) != bytes.size())
        throw FileSeekError();
    return bytes;
}
