#pragma once
// The reserved retrieved properties of computers (name, operating system,
// last report time ...), recognised by their display names.

#include <cstdint>

#include "Sharewell/Base/ConstData.h"

// Keys of the reserved properties the stores use by number.
namespace ReservedPropertyKey {
inline constexpr std::int32_t ComputerName = 0;
inline constexpr std::int32_t Locked = 4;
inline constexpr std::int32_t ActiveDirectoryPath = 12;
inline constexpr std::int32_t ClientAdministrators = 13;
inline constexpr std::int32_t SubscribedSites = 16;
}  // namespace ReservedPropertyKey

// True when the text equals one of the display names byte for byte.
bool IsReservedPropertyName(ConstData name);
// The key of the display name equal to the text; 0 when none is (which is
// also the key of "Computer Name": ask IsReservedPropertyName first).
std::int32_t GetReservedPropertyKey(ConstData name);
// The display name of a key, or null.
const char* GetReservedPropertyName(std::int32_t key);
