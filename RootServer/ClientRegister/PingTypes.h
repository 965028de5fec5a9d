#pragma once
// The notification (ping) types agents know, by name and code. Codes 13 and
// 16 have no name: they are GatherAction and GatherHash carrying the
// many-version argument, for agents that can handle it.

#include <cstdint>

#include "Sharewell/Base/ConstData.h"

enum PingType : std::uint32_t {
    kPingGather = 1,
    kPingGatherAction = 2,
    kPingRefresh = 3,
    kPingForceRefresh = 4,
    kPingQuickForceRefresh = 5,
    kPingGatherNow = 6,
    kPingRegister = 7,
    kPingDownloadAvailable = 8,
    kPingGatherHash = 9,
    kPingForceRefreshHash = 10,
    kPingQuickForceRefreshHash = 11,
    kPingResendReport = 12,
    kPingGatherActionMV = 13,
    kPingForceRefreshMV = 14,
    kPingGatherHashMV = 16,
    kPingGatherHASite = 19,
};

// The code of a type name (ASCII case ignored); ExceptionPL "Ping type
// unknown." for any other name.
std::uint32_t PingTypeFromName(ConstData name);

// The ping sequence number of a notification queued without one: the low 32
// bits of the performance counter (drawn again while 0xFFFFFFFF), with the
// low bit set for codes above 12 and cleared for the others.
std::uint32_t NewPingSequenceNumber(std::uint32_t type);
// Forces the low bit of a sequence number to the kind of the type.
std::uint32_t MarkPingSequenceNumber(std::uint32_t sequence, std::uint32_t type);
