/*
 * Holds the actions and groups in memory together with indexes by source patchel, by group and by
 * level. ProcessActionRefresh is the one way in for records, whether they come from the database
 * or the cache file; it updates the maps and indexes together and then signals listeners. IDs from
 * the cache file are also remembered as unverified until a later refresh brings them back checked.
 * Open action counts are computed on demand and kept until actions or results change. They alone
 * are guarded by a lock here.
 */
#include "Store/Action/ActionStore.h"

#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/PerformanceScope.h"
#include "Sharewell/Threads/ProcessStopFlag.h"

namespace {

// Rough byte costs per map entry, per hash bucket and per set member, used for the estimates only.
constexpr std::uint64_t kEntryCost = 32;
constexpr std::uint64_t kBucketCost = 8;
constexpr std::uint64_t kSetMemberCost = 40;

// Lets the lookups below return a reference for an unknown key without adding an entry to the map.
// Being static, the set outlives every caller.
const ActionIDSet& EmptyIDSet() {
    static const ActionIDSet empty;
    return empty;
}

// EstimateHeapSize is not virtual, so the map's value type decides which version runs; a map of
// SingleAction gets the one of SingleAction. With 3 records and 128 buckets the map itself costs 3
// * 32 + 128 * 8 = 1120 bytes, to which each record's own estimate is added.
template <typename Map>
std::uint64_t RecordMapEstimate(const Map& map) {
    std::uint64_t bytes = map.size() * kEntryCost + map.bucket_count() * kBucketCost;
    for (const auto& [id, record] : map) bytes += record.EstimateHeapSize();
    return bytes;
}

}  // namespace

ActionStore::ActionStore(ActionStoreContext context, ActionStoreOptions options)
    : context_(std::move(context)),
      options_(options),
      singleActions_(100),
      groups_(100),
      patchelActions_(100),
      openActionCounts_(100) {}

// The IDs must be marked after the merge, because ProcessActionRefresh removes every ID it is
// given from unverified_. If the merge stops early at process stop, the marked IDs have no record,
// which CreateRefreshTask tolerates.
void ActionStore::ProcessCacheFileRecords(const SingleActionMap& singles, const MultipleActionGroupMap& groups,
                                          std::uint64_t sequence) {
    ProcessActionRefresh(ActionIDSet(), singles, groups, sequence);
    for (const auto& [id, action] : singles) unverified_.insert(id);
    for (const auto& [id, group] : groups) unverified_.insert(id);
}

bool ActionStore::HasAction(ActionID id) const { return singleActions_.count(id) != 0 || groups_.count(id) != 0; }

// The reference points into the store's own map: a later refresh that changes the action alters
// the object in place, and one that deletes it leaves the reference dangling.
const Action& ActionStore::GetAction(ActionID id) const {
    if (auto single = singleActions_.find(id); single != singleActions_.end()) return single->second;
    if (auto group = groups_.find(id); group != groups_.end()) return group->second;
    throw NoSuchActionID();
}

// For a patchel used by a member of a group, the set holds the group's ID rather than the
// member's.
const ActionIDSet& ActionStore::GetActionsOfPatchel(const VNTPatchelID& patchel) const {
    auto found = patchelActions_.find(patchel);
    return found == patchelActions_.end() ? EmptyIDSet() : found->second;
}

const ActionIDSet& ActionStore::GetGroupMembers(ActionID group) const {
    auto found = groupMembers_.find(group);
    return found == groupMembers_.end() ? EmptyIDSet() : found->second;
}

void ActionStore::ProcessActionRefresh(const ActionIDSet& deleted, const SingleActionMap& singles,
                                       const MultipleActionGroupMap& groups, std::uint64_t sequence) {
    // Done on the first call only, so results are not followed before the store has had its first
    // records. The option is read at each results signal, not when connecting.
    if (!connected_) {
        connected_ = true;
        if (context_.resultsChanged != nullptr)
            resultsConnection_ = context_.resultsChanged->connect([this] {
                if (options_.openActionCountsFollowResults) SendOpenActionCountsChangedSignal();
            });
    }
    // Set ahead of the early returns, so a refresh that found nothing still moves the starting
    // point of the next one.
    sequence_ = sequence;
    if (ProcessStopFlag::IsSet()) return;
    // Records from a refresh task have been through the signature check, and deleted ones need
    // none, so neither has to be checked again.
    for (ActionID id : deleted) unverified_.erase(id);
    for (const auto& [id, action] : singles) unverified_.erase(id);
    for (const auto& [id, group] : groups) unverified_.erase(id);

    ActionIDSet added;
    {
        // The block ends before the signals are sent, so the measured time covers the merge and
        // not the listeners.
        PerformanceScope scope("ActionStore::ProcessActionRefresh");
        if (deleted.empty() && singles.empty() && groups.empty()) return;

        // Deletions come first, so an ID that is in both the deleted set and the new records ends
        // up present, and is reported as both deleted and added.
        for (ActionID id : deleted) {
            if (auto single = singleActions_.find(id); single != singleActions_.end()) {
                // The patchel is derived from the stored record, so its index entry has to be
                // cleaned before the record is erased below.
                if (auto entry = patchelActions_.find(PatchelOf(single->second)); entry != patchelActions_.end())
                    entry->second.erase(id);
            } else if (auto group = groups_.find(id); group != groups_.end()) {
                if (auto entry = patchelActions_.find(PatchelOf(group->second)); entry != patchelActions_.end())
                    entry->second.erase(id);
            }
            singleActions_.erase(id);
            allActionIDs_.erase(id);
            topLevelActionIDs_.erase(id);
            singleActionIDs_.erase(id);
            groups_.erase(id);
            groupMembers_.erase(id);
        }

        for (const auto& [id, action] : singles) {
            // Only IDs not held before count as added. If the store has 10 and a refresh brings 10
            // and 11, added is {11}; if it brings 10 alone, the signal still goes out, with both
            // sets empty.
            if (allActionIDs_.insert(id).second) added.insert(id);
            singleActionIDs_.insert(id);
            singleActions_.insert_or_assign(id, action);
            const VNTPatchelID patchel = PatchelOf(action);
            // A member is filed under its parent. Member 21 with parent 20 puts 20 in the
            // patchel's set and 21 in the member set of 20, and does not become top level. The
            // parent need not be in the store yet, as groups are merged after the singles.
            if (IsGroupMemberKind(action.GetKind())) {
                patchelActions_[patchel].insert(static_cast<ActionID>(action.GetParentID()));
                groupMembers_[static_cast<ActionID>(action.GetParentID())].insert(id);
            } else {
                patchelActions_[patchel].insert(id);
                topLevelActionIDs_.insert(id);
            }
        }

        for (const auto& [id, group] : groups) {
            if (allActionIDs_.insert(id).second) added.insert(id);
            topLevelActionIDs_.insert(id);
            groups_.insert_or_assign(id, group);
            patchelActions_[PatchelOf(group)].insert(id);
        }
    }
    // Sent once all maps and indexes agree, since listeners may query the store. The deleted set
    // is passed on as received, including IDs the store did not hold.
    actionsChanged_(added, deleted);
    SendOpenActionCountsChangedSignal();
    LogHeapEstimates();
}

// The counts are dropped under the lock, but the signal is sent after its release, because a
// listener that asks for a count takes the same lock.
void ActionStore::SendOpenActionCountsChangedSignal() {
    PerformanceScope scope("ActionStore::SendOpenActionCountsChangedSignal");
    {
        std::lock_guard lock(openActionCountsLock_);
        openActionCounts_.clear();
    }
    openActionCountsChanged_();
}

// The lock is not held while compute runs, so a slow count does not block other callers. Two
// threads that miss the same patchel may both compute it; the one that finishes last leaves its
// value in the cache.
std::uint32_t ActionStore::GetOpenActionCount(const VNTPatchelID& patchel,
                                              const std::function<std::uint32_t()>& compute) {
    {
        std::lock_guard lock(openActionCountsLock_);
        if (auto found = openActionCounts_.find(patchel); found != openActionCounts_.end()) return found->second;
    }
    const std::uint32_t count = compute();
    std::lock_guard lock(openActionCountsLock_);
    openActionCounts_.insert_or_assign(patchel, count);
    return count;
}

std::size_t ActionStore::GetOpenActionCountCacheSize() const {
    std::lock_guard lock(openActionCountsLock_);
    return openActionCounts_.size();
}

// Every set member is charged 40 bytes: with three plain actions, the three ID sets hold nine
// members and cost 360. LogHeapEstimates works out the patchel and member sums on its own, so a
// change to either formula belongs in both.
std::uint64_t ActionStore::EstimateHeapSize() const {
    std::uint64_t patchelMap = patchelActions_.size() * kEntryCost + patchelActions_.bucket_count() * kBucketCost;
    for (const auto& [patchel, ids] : patchelActions_) patchelMap += ids.size() * kSetMemberCost;
    std::uint64_t memberMap = groupMembers_.size() * kEntryCost;
    for (const auto& [group, members] : groupMembers_) memberMap += members.size() * kSetMemberCost;
    std::uint64_t counts = 0;
    {
        std::lock_guard lock(openActionCountsLock_);
        counts = openActionCounts_.size() * kEntryCost + openActionCounts_.bucket_count() * kBucketCost;
    }
    return RecordMapEstimate(singleActions_) + RecordMapEstimate(groups_) +
           (topLevelActionIDs_.size() + allActionIDs_.size() + singleActionIDs_.size()) * kSetMemberCost + patchelMap +
           memberMap + counts;
}

void ActionStore::LogHeapEstimates() const {
    // Checked first because the estimates walk every record. The names in the log lines differ
    // from the fields; m_patchelActionMap, for one, reports patchelActions_.
    if (!LogManager::IsLogEnabled("performance")) return;
    std::uint64_t patchelMap = patchelActions_.size() * kEntryCost + patchelActions_.bucket_count() * kBucketCost;
    for (const auto& [patchel, ids] : patchelActions_) patchelMap += ids.size() * kSetMemberCost;
    std::uint64_t memberMap = groupMembers_.size() * kEntryCost;
    for (const auto& [group, members] : groupMembers_) memberMap += members.size() * kSetMemberCost;
    LogStream("performance") << "EstimateHeapSize( m_singleActions ): " << RecordMapEstimate(singleActions_);
    LogStream("performance") << "EstimateHeapSize( m_multipleActionGroups ): " << RecordMapEstimate(groups_);
    LogStream("performance") << "EstimateHeapSize( m_topLevelActionIDs ): "
                             << topLevelActionIDs_.size() * kSetMemberCost;
    LogStream("performance") << "EstimateHeapSize( m_allActionIDs ): " << allActionIDs_.size() * kSetMemberCost;
    LogStream("performance") << "EstimateHeapSize( m_singleActionIDs ): " << singleActionIDs_.size() * kSetMemberCost;
    LogStream("performance") << "EstimateHeapSize( m_patchelActionMap ): " << patchelMap;
    LogStream("performance") << "EstimateHeapSize( m_multipleActionGroupMemberMap ): " << memberMap;
    LogStream("performance") << "EstimateHeapSize( m_openActionCounts ): "
                             << GetOpenActionCountCacheSize() * kEntryCost;
    LogStream("performance") << "EstimateHeapSize(): " << EstimateHeapSize();
}
