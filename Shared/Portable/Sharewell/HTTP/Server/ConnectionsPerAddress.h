#pragma once
// The connections each client address holds open, counted for the event
// loops of one server together: at the connection limit the places are
// shared between the addresses that hold them (HTTPProtocol), which asks
// how many one address holds, how many the address holding the most holds
// and how many addresses hold any. Only addresses that hold a connection
// have an entry. Safe from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

class ConnectionsPerAddress {
public:
    // The count of one address, readable without the lock by whoever holds
    // one of its connections (the entry lives as long as any of them).
    using Places = std::atomic<std::size_t>;

    ConnectionsPerAddress() = default;
    ConnectionsPerAddress(const ConnectionsPerAddress&) = delete;
    ConnectionsPerAddress& operator=(const ConnectionsPerAddress&) = delete;

    // Counts a connection of the address; gives its entry, valid until the
    // address's last connection is counted closed.
    const Places& Opened(std::uint32_t clientAddress);
    void Closed(std::uint32_t clientAddress);
    std::size_t Count(std::uint32_t clientAddress) const;
    // The places the address holding the most holds (0: none is held).
    std::size_t MostHeld() const { return mostHeld_; }
    // The addresses that hold a place.
    std::size_t Addresses() const { return addresses_; }
    void Clear();

private:
    // Moves an address from holding before places to after (under the lock).
    void Moved(std::size_t before, std::size_t after);

    mutable std::mutex mutex_;
    std::unordered_map<std::uint32_t, Places> counts_;
    // holders_[n]: the addresses that hold n places (n >= 1).
    std::vector<std::size_t> holders_;
    std::atomic<std::size_t> mostHeld_{0};
    std::atomic<std::size_t> addresses_{0};
};
