#pragma once
// The parts of ComputerGroupMembership that only its own file and its tests use; not for
// other production code.

#include "Store/Computer/ComputerGroupMembership.h"

// Bit operations over the words of a bit vector: bit i of word w stands for
// position 32w + i.
std::int64_t FindFirstSetBit(const std::vector<std::uint32_t>& bits, std::size_t firstWord);
std::int64_t FindNextSetBit(const std::vector<std::uint32_t>& bits, std::uint32_t bitCount, std::int64_t position);
unsigned LowestSetBitPosition(std::uint32_t powerOfTwo);
