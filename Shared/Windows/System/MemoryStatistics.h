#pragma once
// The process's memory: its address space region by region, and the figures
// the memory log writes.

#include <cstdint>
#include <optional>

// Byte counts over the process's whole user address space.
struct AddressSpaceStatistics {
    std::uint64_t committedBytes = 0;    // mapped regions the process may use
    std::uint64_t freeBytes = 0;         // addresses no region covers
    std::uint64_t reservedBytes = 0;     // mapped without any access (guards, reservations)
    std::uint64_t largestFreeBytes = 0;  // the largest stretch of free addresses
};

// Walks the mappings from address 0 to the end of the user address space.
// All zero when the mappings cannot be read.
AddressSpaceStatistics GetAddressSpaceStatistics();

// The process's current and peak memory, in bytes.
struct ProcessMemoryFigures {
    std::uint64_t virtualBytes = 0;  // address space in use
    std::uint64_t peakVirtualBytes = 0;
    std::uint64_t residentBytes = 0;  // in physical memory (the working set)
    std::uint64_t peakResidentBytes = 0;
    std::uint64_t privateDataBytes = 0;  // data and heap: private, committed memory
    std::uint64_t swappedBytes = 0;
};

// The figures of the calling process; none when they cannot be read.
std::optional<ProcessMemoryFigures> GetProcessMemoryFigures();
