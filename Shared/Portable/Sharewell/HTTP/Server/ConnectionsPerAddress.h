#pragma once
// The connections each client address holds open, counted for the event
// loops of one server together: at the connection limit an address that
// holds its share of the places is held to them (HTTPProtocol). Only
// addresses that hold a connection have an entry. Safe from any thread.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

class ConnectionsPerAddress {
public:
    ConnectionsPerAddress() = default;
    ConnectionsPerAddress(const ConnectionsPerAddress&) = delete;
    ConnectionsPerAddress& operator=(const ConnectionsPerAddress&) = delete;

    void Opened(std::uint32_t clientAddress);
    void Closed(std::uint32_t clientAddress);
    std::size_t Count(std::uint32_t clientAddress) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::uint32_t, std::size_t> counts_;
};
