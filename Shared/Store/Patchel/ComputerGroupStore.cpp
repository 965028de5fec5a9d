/*
 * Keeps the look-ups by group and by computer in step with the Patchel store. Recompute works out
 * the members of each current group and, where they differ from the stored set, rewrites the
 * record, the member set and the per-computer sets together. Groups that have gone are then
 * dropped from all of these, and the changed signal fires at most once, at the end. The getters
 * only look up what the last Recompute left.
 */
#include "Store/Patchel/ComputerGroupStore.h"

#include "Database/Targeting/TargetingData.h"
#include "Sharewell/Log/PerformanceScope.h"

namespace {

constexpr std::int32_t kAutoGroupTargeting = 5;

}  // namespace

ComputerGroupStore::ComputerGroupStore(const PatchelStore& patchels, const RelevantComputers& resultTimes,
                                       ComputerStore& computers, const MastheadItem& actionSiteMasthead)
    : patchels_(patchels),
      resultTimes_(resultTimes),
      computers_(computers),
      masthead_(actionSiteMasthead),
      empty_(computers.GetComputerIndex(), true) {}

const ComputerGroup& ComputerGroupStore::GetGroup(const VNTPatchelID& group) const {
    auto found = groups_.find(group);
    if (found == groups_.end()) throw NoSuchComputerGroupID();
    return found->second;
}

// The reference points into the store, so a later Recompute can change or drop what it refers to.
const ComputerGroupMembership& ComputerGroupStore::GetMembers(const VNTPatchelID& group) const {
    auto found = members_.find(group);
    return found == members_.end() ? empty_ : found->second;
}

bool ComputerGroupStore::IsMember(ComputerID computer, const VNTPatchelID& group) const {
    auto found = groupsOf_.find(computer);
    return found != groupsOf_.end() && found->second.count(group) != 0;
}

void ComputerGroupStore::Recompute() {
    PerformanceScope scope("ComputerGroupStore::Recompute");
    const VNTPatchelIDSet current = patchels_.GetComputerGroupIDs();
    bool changed = false;
    for (const VNTPatchelID& id : current) {
        const VNTPatchel& patchel = patchels_.GetPatchel(id);
        ComputerGroupMembership members(computers_.GetComputerIndex(), true);
        const TargetingFields& targeting = patchel.GetTargetingFields();
        const bool automatic = patchel.IsAutomaticGroup() || targeting.GetTargetingMethod() == kAutoGroupTargeting;
        if (automatic) {
            // Null leaves the group without members.
            if (const ComputerGroupMembership* relevant = resultTimes_.GetRelevantComputers(id))
                for (ComputerID computer : *relevant) members.Insert(computer);
        } else {
            for (ComputerID computer : targeting.GetComputerIDs())
                if (computers_.GetComputerIDs().count(computer) != 0) members.Insert(computer);
        }
        auto stored = members_.find(id);
        // Only the members are compared: a group with the same set is skipped, so its stored
        // record stays as it was and it causes no signal.
        if (stored != members_.end() && stored->second.Equals(members) && groups_.count(id) != 0) continue;
        members_.insert_or_assign(id, members);
        known_.insert(id);

        ComputerGroup group;
        group.Name = patchel.GetName();
        group.SiteName = patchel.GetSMIMEFields().GetPropagationSite().GetSiteTag(masthead_.GetOperatorList());
        group.Automatic = automatic;
        group.NotAutoGroupTargeted = targeting.GetTargetingMethod() != kAutoGroupTargeting;
        group.GroupID = id;
        groups_.insert_or_assign(id, std::move(group));

        // Computers that left lose the group: when {2, 3} becomes {2}, computer 3 loses it but
        // keeps its entry, even an empty one.
        for (auto& [computer, groups] : groupsOf_)
            if (!members.Contains(computer)) groups.erase(id);
        for (ComputerID computer : members) groupsOf_[computer].insert(id);
        changed = true;
    }
    // Collected first, because erasing from known_ inside the loop over it would invalidate the
    // iterator in use.
    VNTPatchelIDSet removed;
    for (const VNTPatchelID& id : known_)
        if (current.count(id) == 0) removed.insert(id);
    for (const VNTPatchelID& id : removed) {
        known_.erase(id);
        groups_.erase(id);
        members_.erase(id);
        for (auto& [computer, groups] : groupsOf_) groups.erase(id);
    }
    loaded_ = true;
    if (changed || !removed.empty()) changed_();
}
