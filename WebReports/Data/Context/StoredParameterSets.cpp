/*
 * Keeps request parameters and long query texts in memory under short keys, each of the two stores
 * guarded by its own lock. Storing a filter set files it under its owner, adds its estimated size
 * to a running total and then evicts other owners if a limit is passed; restoring checks the key
 * against the owner before copying anything out. The owner map and the recency list must change
 * together, since each map entry holds an iterator into the list.
 */
#include "WebReports/Data/Context/StoredParameterSets.h"

#include <iterator>
#include <mutex>
#include <stdexcept>

#include "Sharewell/Base/Exceptions.h"

namespace {

// An estimate with flat allowances for overhead, not a measurement: one parameter "ab" with the
// value "xyz" counts 64 + (2 + 64) + (3 + 32) = 165.
std::size_t EstimateSetBytes(const URLParameters& parameters) {
    std::size_t bytes = 64;
    for (const auto& [name, parameter] : parameters.GetAll()) {
        bytes += name.size() + 64;
        for (const std::string& value : parameter.GetValues()) bytes += value.size() + 32;
    }
    return bytes;
}

}  // namespace

// Splicing moves the node without invalidating iterators, so the stored position stays good.
void FilterParameterCache::Touch(OwnerSets& sets) { recent_.splice(recent_.begin(), recent_, sets.recent); }

// Both the byte total and the list node are reached through the map entry, so that entry goes
// last. The caller holds the lock.
void FilterParameterCache::Drop(std::unordered_map<std::string, OwnerSets>::iterator owner) {
    for (const auto& [number, set] : owner->second.sets) bytes_ -= set.second;
    recent_.erase(owner->second.recent);
    owners_.erase(owner);
}

void FilterParameterCache::Shrink(const std::string& keep) {
    while ((owners_.size() > limits_.owners || bytes_ > limits_.bytes) && !recent_.empty()) {
        const std::string& oldest = recent_.back();
        if (oldest == keep) {
            // The kept owner stays even when it alone exceeds the byte limit; otherwise it moves
            // to the front so that the next oldest can go.
            if (recent_.size() == 1) break;
            recent_.splice(recent_.begin(), recent_, std::prev(recent_.end()));
            continue;
        }
        Drop(owners_.find(oldest));
    }
}

std::string FilterParameterCache::Store(const std::string& owner, const URLParameters& parameters) {
    const std::size_t bytes = EstimateSetBytes(parameters);
    if (bytes > limits_.largestSet) return std::string();
    std::lock_guard lock(lock_);
    auto [entry, inserted] = owners_.try_emplace(owner);
    OwnerSets& sets = entry->second;
    if (inserted) {
        sets.tag = "f" + std::to_string(nextTag_++);
        recent_.push_front(owner);
        sets.recent = recent_.begin();
    } else {
        Touch(sets);
    }
    // The counter starts at -1, so the first set gets 0, and 15 is followed by 0.
    sets.counter = (sets.counter + 1) % kSetsPerOwner;
    std::list<URLParameter> copy;
    for (const auto& [name, parameter] : parameters.GetAll()) copy.push_back(parameter);
    auto& slot = sets.sets[sets.counter];
    // A slot used for the first time counts 0 bytes; a reused one gives back its old size.
    bytes_ -= slot.second;
    slot = {std::move(copy), bytes};
    bytes_ += bytes;
    std::string key = sets.tag + "_" + std::to_string(sets.counter);
    Shrink(owner);
    return key;
}

void FilterParameterCache::Restore(const std::string& owner, const std::string& key, URLParameters& target) {
    const std::size_t separator = key.rfind('_');
    if (separator == std::string::npos) return;
    int number = -1;
    try {
        std::size_t used = 0;
        number = std::stoi(key.substr(separator + 1), &used);
        // Rejects trailing characters: "f3_12" gives tag "f3" and number 12, but "f3_12x" restores
        // nothing.
        if (used != key.size() - separator - 1) return;
    } catch (const std::exception&) {
        return;
    }
    std::lock_guard lock(lock_);
    const auto entry = owners_.find(owner);
    if (entry == owners_.end() || entry->second.tag != key.substr(0, separator)) return;
    Touch(entry->second);
    const auto found = entry->second.sets.find(number);
    if (found == entry->second.sets.end()) return;
    for (const URLParameter& parameter : found->second.first) target.AddParameter(parameter);
}

void FilterParameterCache::Forget(const std::vector<std::string>& owners) {
    std::lock_guard lock(lock_);
    for (const std::string& owner : owners) {
        const auto entry = owners_.find(owner);
        if (entry != owners_.end()) Drop(entry);
    }
}

std::size_t FilterParameterCache::CountOwners() const {
    std::lock_guard lock(lock_);
    return owners_.size();
}

std::size_t FilterParameterCache::GetBytes() const {
    std::lock_guard lock(lock_);
    return bytes_;
}

std::int32_t LongURLTable::Store(const std::string& queryText, const std::string& userName) {
    std::lock_guard lock(lock_);
    const std::int32_t id = next_++;
    // Numbers ascend, so the first map entry is the oldest text.
    texts_[id] = {userName, queryText};
    while (texts_.size() > kTextsKept) texts_.erase(texts_.begin());
    return id;
}

std::string LongURLTable::Get(std::int32_t urlID, const std::string& userName) const {
    std::lock_guard lock(lock_);
    const auto found = texts_.find(urlID);
    if (found == texts_.end() || found->second.first != userName)
        throw ExceptionPL("urlID not found.  Re-create the report.");
    return found->second.second;
}
