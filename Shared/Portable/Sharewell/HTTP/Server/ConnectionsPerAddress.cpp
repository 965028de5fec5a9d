#include "Sharewell/HTTP/Server/ConnectionsPerAddress.h"

void ConnectionsPerAddress::Opened(std::uint32_t clientAddress) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_[clientAddress];
}

void ConnectionsPerAddress::Closed(std::uint32_t clientAddress) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = counts_.find(clientAddress);
    if (found != counts_.end() && --found->second == 0) counts_.erase(found);
}

std::size_t ConnectionsPerAddress::Count(std::uint32_t clientAddress) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = counts_.find(clientAddress);
    return found == counts_.end() ? 0 : found->second;
}

void ConnectionsPerAddress::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    counts_.clear();
}
