#pragma once
// The share arithmetic of BufferShares.cpp, for its tests.

#include <cstdint>

// The fair share of the limit for an address among `addresses` contending
// ones (the address itself included): the limit divided among them and one
// more for a newcomer, at most a quarter of it, at least 1.
std::uint64_t BufferFairShare(std::uint64_t limit, std::uint64_t addresses);
