#include "RootServer/ClientRegister/PingTypes.h"

#include <time.h>

#include <array>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/TextCompare.h"

namespace {

struct PingTypeName {
    const char* name;
    std::uint32_t code;
};

constexpr std::array<PingTypeName, 14> kPingTypeNames{{
    {"Gather", kPingGather},
    {"GatherAction", kPingGatherAction},
    {"Refresh", kPingRefresh},
    {"ForceRefresh", kPingForceRefresh},
    {"QuickForceRefresh", kPingQuickForceRefresh},
    {"GatherNow", kPingGatherNow},
    {"Register", kPingRegister},
    {"DownloadAvailable", kPingDownloadAvailable},
    {"GatherHash", kPingGatherHash},
    {"ForceRefreshHash", kPingForceRefreshHash},
    {"QuickForceRefreshHash", kPingQuickForceRefreshHash},
    {"ResendReport", kPingResendReport},
    {"ForceRefreshMV", kPingForceRefreshMV},
    {"GatherHASite", kPingGatherHASite},
}};

// The low 32 bits of a monotonic nanosecond counter: the performance counter
// of this platform.
std::uint32_t PerformanceCounterLow32() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ticks =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
    return static_cast<std::uint32_t>(ticks);
}

}  // namespace

std::uint32_t PingTypeFromName(ConstData name) {
    for (const PingTypeName& entry : kPingTypeNames) {
        if (EqualsIgnoringCase(name, ConstData(entry.name))) return entry.code;
    }
    throw ExceptionPL("Ping type unknown.");
}

std::uint32_t MarkPingSequenceNumber(std::uint32_t sequence, std::uint32_t type) {
    return type > 12 ? (sequence | 1u) : (sequence & ~1u);
}

std::uint32_t NewPingSequenceNumber(std::uint32_t type) {
    // 0 would read as "no notification" in the queue's slots; draw again.
    while (true) {
        const std::uint32_t sequence = PerformanceCounterLow32();
        if (sequence == 0xFFFFFFFFu) continue;
        const std::uint32_t marked = MarkPingSequenceNumber(sequence, type);
        if (marked != 0) return marked;
    }
}
