/*
 * Keeps a count per client address and, beside it, a tally of how many addresses hold each count,
 * so the largest holding is known without walking the map. Opened and Closed pass each change
 * through Moved under the lock.
 */
#include "Sharewell/HTTP/Server/ConnectionsPerAddress.h"

const ConnectionsPerAddress::Places& ConnectionsPerAddress::Opened(std::uint32_t clientAddress) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An existing entry is kept as it is, and a rehash of the map does not move entries, so
    // references given out earlier stay valid.
    Places& places = counts_.try_emplace(clientAddress, 0).first->second;
    const std::size_t before = places.load();
    places = before + 1;
    Moved(before, before + 1);
    return places;
}

void ConnectionsPerAddress::Closed(std::uint32_t clientAddress) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = counts_.find(clientAddress);
    if (found == counts_.end()) return;
    const std::size_t before = found->second.load();
    Moved(before, before - 1);
    if (before == 1)
        counts_.erase(found);
    else
        found->second = before - 1;
}

std::size_t ConnectionsPerAddress::Count(std::uint32_t clientAddress) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = counts_.find(clientAddress);
    return found == counts_.end() ? 0 : found->second.load();
}

void ConnectionsPerAddress::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    counts_.clear();
    holders_.clear();
    mostHeld_ = 0;
    addresses_ = 0;
}

void ConnectionsPerAddress::Moved(std::size_t before, std::size_t after) {
    if (holders_.size() <= after) holders_.resize(after + 1, 0);
    if (before > 0) --holders_[before];
    if (after > 0) ++holders_[after];
    if (before == 0) ++addresses_;
    if (after == 0) --addresses_;
    // Worked out in a local, so that MostHeld, which takes no lock, sees no value in between. If
    // the one address holding 3 drops to 2, holders_[3] becomes 0 and most steps down to 2.
    std::size_t most = mostHeld_;
    if (after > most) most = after;
    while (most > 0 && holders_[most] == 0) --most;
    mostHeld_ = most;
}
