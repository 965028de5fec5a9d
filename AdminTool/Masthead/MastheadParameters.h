#pragma once
// The editable settings of the action site's masthead, their defaults, the
// eleven gathering intervals, and one line of the masthead's operator list.

#include <array>
#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Time/Instant.h"

class MastheadItem;

// The names written as the masthead's update frequency, index 0 to 10.
inline constexpr std::array<const char*, 11> kGatheringIntervalNames = {
    "Fifteen Minutes", "Half Hour", "Hour",      "Eight Hours", "Half Day",  "Day",
    "Two Days",        "Week",      "Two Weeks", "Month",       "Two Months"};

struct MastheadParameters {
    // 0 writes URLs without a port.
    std::uint32_t serverPort = 52311;
    // An index into kGatheringIntervalNames.
    std::uint32_t gatheringInterval = 5;
    // 0 console, 1 client, anything else nobody.
    std::int32_t actionLockController = 0;
    // 0 locked, 1 locked for lockDuration minutes, 2 unlocked.
    std::int32_t initialActionLock = 2;
    std::int32_t lockDuration = 5;
    // A further site URL exempt from action locking; empty for none.
    std::string exemptionURL;

    bool operator==(const MastheadParameters&) const = default;
};

// One operator of the masthead's list.
struct OperatorListEntry {
    std::uint32_t serialNumber = 0;
    std::string commonName;
    std::string databaseName;
    bool isMaster = false;
    bool canCreateCustomContent = false;
    bool isDatabaseIdentified = false;
};

// The period the masthead's reader gives a name (ParseMastheadPeriod).
TimeInterval ParseIntervalName(ConstData name);

// The parameters of a loaded masthead: the defaults, then the port of the
// gather URL (when it names one), the gathering interval whose period equals
// the masthead's (5 when none does), the lock controller ("client" 1,
// "console" 0, "nobody" 2, anything else 0), the initial lock ("on" 0, "off"
// 2, ignoring case; else whole seconds: 1 with that many minutes), and the
// second exemption URL when there are two or more. A lock value that is
// neither raises NotANumeral (NumeralTooLarge above 32 bits).
MastheadParameters MastheadParametersFromMasthead(const MastheadItem& masthead);
