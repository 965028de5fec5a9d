#pragma once
// Computers grouped under keys: for every key a dense computer set over the
// session's computer index, and for every computer the keys it is under, so
// that a computer's new answer first takes it out of all its sets. The
// result store keeps the computers subscribed to each site by site tag and
// the computers each client administrator administers by name.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Base/Exceptions.h"
#include "Store/Computer/ComputerGroupMembership.h"

// A site's short tag: at most 48 bytes (ConstDataCapacityExceeded when
// longer), ordered bytewise.
class SiteTag {
public:
    static constexpr std::size_t kCapacity = 48;

    explicit SiteTag(std::string text) : text_(std::move(text)) {
        if (text_.size() > kCapacity) throw ConstDataCapacityExceeded();
    }
    const std::string& GetText() const { return text_; }
    friend auto operator<=>(const SiteTag&, const SiteTag&) = default;
    friend bool operator==(const SiteTag&, const SiteTag&) = default;

private:
    std::string text_;
};

template <typename Key>
class ComputerSetMap {
public:
    explicit ComputerSetMap(ComputerIndex& index) : index_(index), empty_(index, true), computers_(100) {}

    // Adds the computer to the key's set, making the set (dense) when new.
    void Insert(const Key& key, ComputerID computer) {
        auto entry = sets_.find(key);
        if (entry == sets_.end()) {
            entry = sets_.emplace(key, ComputerGroupMembership(index_, false)).first;
        }
        if (entry->second.Insert(computer).second) computers_.emplace(computer, entry);
    }
    // Takes the computer out of every set that holds it.
    void RemoveComputer(ComputerID computer) {
        auto [first, last] = computers_.equal_range(computer);
        for (auto it = first; it != last; ++it) it->second->second.Erase(computer);
        computers_.erase(first, last);
    }
    // The key's set, or an empty one.
    const ComputerGroupMembership& Get(const Key& key) const {
        auto found = sets_.find(key);
        return found == sets_.end() ? empty_ : found->second;
    }
    const std::map<Key, ComputerGroupMembership>& GetSets() const { return sets_; }

    // `perKey` bytes per key plus what `keyBytes` says of it, each set's own
    // estimate, 12 per computer entry and the bucket array.
    template <typename KeyBytes>
    std::uint64_t EstimateMemoryUse(std::uint64_t perKey, KeyBytes keyBytes) const {
        std::uint64_t bytes = computers_.size() * 12 + computers_.bucket_count() * sizeof(void*);
        for (const auto& [key, set] : sets_) bytes += perKey + keyBytes(key) + set.EstimateMemoryUse();
        return bytes;
    }

private:
    using SetMap = std::map<Key, ComputerGroupMembership>;

    ComputerIndex& index_;
    SetMap sets_;
    ComputerGroupMembership empty_;
    std::unordered_multimap<ComputerID, typename SetMap::iterator> computers_;
};
