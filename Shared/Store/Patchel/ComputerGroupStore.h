#pragma once
// Computer groups as three look-ups: each group's record, each group's
// members and the groups of each computer. Nothing is read from the
// database: everything is recomputed from the Patchel store (the groups and
// their targeting), the Patchel result times (which computers an automatic
// group's relevance holds for) and the computer store, whenever the Patchel
// store or the result times change. Runs on the session's background
// thread; the store has no lock of its own.

#include <functional>
#include <set>
#include <string>
#include <unordered_map>

#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Store/Computer/ComputerStore.h"
#include "Store/Patchel/PatchelIDs.h"
#include "Store/Patchel/PatchelStore.h"

VNT_DECLARE_EXCEPTION(NoSuchComputerGroupID, DebuggableException);

// The computers for which a Patchel is currently relevant, as the session's
// Patchel result times know them (null when they hold none for it).
class RelevantComputers {
public:
    virtual ~RelevantComputers() = default;
    virtual const ComputerGroupMembership* GetRelevantComputers(const VNTPatchelID& patchel) const = 0;
};

struct ComputerGroup {
    std::string Name;
    std::string SiteName;  // "actionsite", "opsite<n>" or the custom site's name
    bool Automatic = false;
    bool NotAutoGroupTargeted = true;
    VNTPatchelID GroupID{-1, -1};
};

class ComputerGroupStore {
public:
    ComputerGroupStore(const PatchelStore& patchels, const RelevantComputers& resultTimes, ComputerStore& computers,
                       const MastheadItem& actionSiteMasthead);
    ComputerGroupStore(const ComputerGroupStore&) = delete;
    ComputerGroupStore& operator=(const ComputerGroupStore&) = delete;

    // Slot of the Patchel store's and the result times' changed signals.
    void Recompute();

    // NoSuchComputerGroupID for a group without a record.
    const ComputerGroup& GetGroup(const VNTPatchelID& group) const;
    // The members, or an empty set for an unknown group.
    const ComputerGroupMembership& GetMembers(const VNTPatchelID& group) const;
    bool IsMember(ComputerID computer, const VNTPatchelID& group) const;

    const std::unordered_map<VNTPatchelID, ComputerGroup, VNTPatchelIDHash>& GetGroups() const { return groups_; }
    const std::unordered_map<ComputerID, VNTPatchelIDSet>& GetGroupsOfComputers() const { return groupsOf_; }
    bool IsLoaded() const { return loaded_; }
    StoreSignal& GetChangedSignal() { return changed_; }

private:
    const PatchelStore& patchels_;
    const RelevantComputers& resultTimes_;
    ComputerStore& computers_;
    const MastheadItem& masthead_;
    VNTPatchelIDSet known_;
    std::unordered_map<VNTPatchelID, ComputerGroup, VNTPatchelIDHash> groups_;
    std::unordered_map<VNTPatchelID, ComputerGroupMembership, VNTPatchelIDHash> members_;
    std::unordered_map<ComputerID, VNTPatchelIDSet> groupsOf_;
    ComputerGroupMembership empty_;
    StoreSignal changed_;
    bool loaded_ = false;
};
