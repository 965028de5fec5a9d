/*
 * Translates between the display names and the numeric keys of reserved properties through one
 * table in which a name's position is its key. Moving or inserting a name therefore changes the
 * keys after it, and the constants in ReservedPropertyKey must follow.
 */
#include "Store/Property/ReservedProperties.h"

#include <array>
#include <string_view>

namespace {

// In key order; a constant table, so nothing is built at run time.
constexpr std::array<std::string_view, 18> kReservedPropertyNames = {
    "Computer Name",
    "OS",
    "CPU",
    "Last Report Time",
    "Locked",
    "Lock Expiration",
    "VNT Relay Selection Method",
    "Relay",
    "Distance to VNT Relay",
    "VNT Relay Service Installed",
    "Relay Name of Client",
    "DNS Name",
    "Active Directory Path",
    "Client Administrators",
    "Client Settings",
    "IP Address",
    "Subscribed Sites",
    "VNT Root Server",
};

}  // namespace

bool IsReservedPropertyName(ConstData name) {
    for (std::string_view reserved : kReservedPropertyNames)
        if (reserved == name.view()) return true;
    return false;
}

std::int32_t GetReservedPropertyKey(ConstData name) {
    for (std::size_t key = 0; key < kReservedPropertyNames.size(); ++key)
        if (kReservedPropertyNames[key] == name.view()) return static_cast<std::int32_t>(key);
    return 0;
}

const char* GetReservedPropertyName(std::int32_t key) {
    if (key < 0 || static_cast<std::size_t>(key) >= kReservedPropertyNames.size()) return nullptr;
    // The view's data works as a C string because each entry covers a whole string literal, so the
    // terminating NUL comes right after its last character.
    return kReservedPropertyNames[static_cast<std::size_t>(key)].data();
}
