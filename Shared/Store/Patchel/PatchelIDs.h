#pragma once
// The order and hash of Patchel identities in the content stores: ordered by
// object ID, then by site ID, both as unsigned numbers; hashed as the object
// ID plus the site ID shifted left by 16 bits (unsigned 32-bit sum).

#include <cstddef>
#include <cstdint>
#include <set>

#include "Database/Objects/StoreIdentities.h"

struct VNTPatchelIDLess {
    bool operator()(const VNTPatchelID& a, const VNTPatchelID& b) const {
        const auto aID = static_cast<std::uint32_t>(a.ID), bID = static_cast<std::uint32_t>(b.ID);
        if (aID != bID) return aID < bID;
        return static_cast<std::uint32_t>(a.Site) < static_cast<std::uint32_t>(b.Site);
    }
};

struct VNTPatchelIDHash {
    std::size_t operator()(const VNTPatchelID& id) const {
        return static_cast<std::uint32_t>(static_cast<std::uint32_t>(id.ID) +
                                          (static_cast<std::uint32_t>(id.Site) << 16));
    }
};

using VNTPatchelIDSet = std::set<VNTPatchelID, VNTPatchelIDLess>;

// A site ID with bit 31 set marks the action site or an operator site.
inline bool IsActionOrOperatorSiteID(SiteID site) { return site < 0; }
