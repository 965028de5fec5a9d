#include "Windows/System/MemoryStatistics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The first address past the user address space of this architecture.
#if defined(__aarch64__)
constexpr std::uint64_t kUserSpaceEnd = std::uint64_t{1} << 48;
#elif defined(__x86_64__)
constexpr std::uint64_t kUserSpaceEnd = std::uint64_t{1} << 47;
#else
constexpr std::uint64_t kUserSpaceEnd = std::uint64_t{1} << 32;
#endif

// A value line of /proc/self/status, such as "VmRSS:	    1234 kB", in bytes.
bool ReadStatusLine(const std::string& line, const char* name, std::uint64_t& bytes) {
    std::size_t nameLength = std::strlen(name);
    if (line.compare(0, nameLength, name) != 0 || line.size() <= nameLength || line[nameLength] != ':') return false;
    std::istringstream rest(line.substr(nameLength + 1));
    std::uint64_t kilobytes = 0;
    if (rest >> kilobytes) bytes = kilobytes * 1024;
    return true;
}

}  // namespace

AddressSpaceStatistics GetAddressSpaceStatistics() {
    AddressSpaceStatistics statistics;
    std::ifstream maps("/proc/self/maps");
    if (!maps) return statistics;
    std::uint64_t previousEnd = 0;
    auto addFree = [&](std::uint64_t from, std::uint64_t to) {
        if (to <= from) return;
        statistics.freeBytes += to - from;
        statistics.largestFreeBytes = std::max(statistics.largestFreeBytes, to - from);
    };
    std::string line;
    bool read = false;
    while (std::getline(maps, line)) {
        unsigned long long start = 0, end = 0;
        char permissions[5] = {};
        if (std::sscanf(line.c_str(), "%llx-%llx %4s", &start, &end, permissions) != 3) continue;
        if (start >= kUserSpaceEnd) continue;  // the kernel's fixed page above user space
        end = std::min<unsigned long long>(end, kUserSpaceEnd);
        read = true;
        addFree(previousEnd, start);
        bool noAccess = permissions[0] == '-' && permissions[1] == '-' && permissions[2] == '-';
        (noAccess ? statistics.reservedBytes : statistics.committedBytes) += end - start;
        previousEnd = std::max<std::uint64_t>(previousEnd, end);
    }
    if (!read) return AddressSpaceStatistics{};
    addFree(previousEnd, kUserSpaceEnd);
    return statistics;
}

std::optional<ProcessMemoryFigures> GetProcessMemoryFigures() {
    std::ifstream status("/proc/self/status");
    if (!status) return std::nullopt;
    ProcessMemoryFigures figures;
    bool any = false;
    std::string line;
    while (std::getline(status, line)) {
        any |= ReadStatusLine(line, "VmSize", figures.virtualBytes) ||
               ReadStatusLine(line, "VmPeak", figures.peakVirtualBytes) ||
               ReadStatusLine(line, "VmRSS", figures.residentBytes) ||
               ReadStatusLine(line, "VmHWM", figures.peakResidentBytes) ||
               ReadStatusLine(line, "VmData", figures.privateDataBytes) ||
               ReadStatusLine(line, "VmSwap", figures.swappedBytes);
    }
    if (!any) return std::nullopt;
    return figures;
}
