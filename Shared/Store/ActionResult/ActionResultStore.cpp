/*
 * Keeps the last result per action and computer in memory and derives group results from those of
 * the members. Refresh batches arrive through ProcessResultRefreshProgress, which stores the rows
 * and notes the groups they touch; ProcessResultRefreshComplete then takes over the sequence
 * number and recomputes the noted groups. Changes of actions and computers come in as slots that
 * drop or request data between refreshes. Whatever alters results also drops the cache entries
 * built on them before a signal goes out, so that listeners do not read old values.
 */
#include "Store/ActionResult/ActionResultStore.h"

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/PerformanceScope.h"
#include "Sharewell/Threads/ProcessStopFlag.h"
#include "Store/Computer/ComputerErrors.h"

namespace {

// Rough bytes per item for the size estimates below, which go only to the log and to callers of
// EstimateHeapSize; no storing or dropping of results depends on them.
constexpr std::uint64_t kEntryCost = 48;
constexpr std::uint64_t kComputerCost = 24;
constexpr std::uint64_t kBucketCost = 8;
constexpr std::uint64_t kSetMemberCost = 40;

}  // namespace

// The body reads context_, as the parameter has been moved from by then. Both slots capture this,
// so the store has to stay at one address, and either signal may be absent.
ActionResultStore::ActionResultStore(ActionResultStoreContext context) : context_(std::move(context)), results_(100) {
    if (context_.actions != nullptr)
        actionsConnection_ = context_.actions->GetActionsChangedSignal().connect(
            [this](const ActionIDSet& added, const ActionIDSet& removed) { ActionsChanged(added, removed); });
    if (context_.propertyResultsChanged != nullptr)
        propertyConnection_ = context_.propertyResultsChanged->connect([this] { PropertyResultsChanged(); });
}

void ActionResultStore::EraseActionFromCaches(ActionID action) {
    for (PerActionCache& cache : caches_) cache.Erase(action);
}

void ActionResultStore::ClearCaches() {
    for (PerActionCache& cache : caches_) cache.Clear();
}

void ActionResultStore::ProcessResultRefreshProgress(const ActionResultRefreshRows& rows) {
    // Once the process is stopping, the batch is dropped whole and no signal is sent.
    if (ProcessStopFlag::IsSet()) return;
    {
        PerformanceScope scope("ActionResultStore::ProcessResultRefreshProgress");
        for (const ActionResultRefreshRow& row : rows) {
            auto entry = results_.find(row.action);
            if (entry == results_.end()) entry = results_.emplace(row.action, ActionEntry{row.action, {}}).first;
            EraseActionFromCaches(row.action);
            // Replaces what was there, so a row read twice, once as changed and once for a pending
            // computer, does no harm. A row reported for a group replaces its composite in the
            // same way.
            entry->second.computers.insert_or_assign(row.computer, SharedActionResultSet::Intern(row.result));
            // The group is only noted here and computed at completion, so one whose members are
            // spread over several batches is composed once, from the full data. For an action the
            // action store does not hold yet, ActionsChanged notes the group later.
            if (context_.actions != nullptr && context_.actions->HasAction(row.action)) {
                const Action& action = context_.actions->GetAction(row.action);
                if (IsGroupMemberKind(action.GetKind()))
                    pendingGroups_.insert(static_cast<ActionID>(action.GetParentID()));
            }
        }
    }
    SendResultsChangedSignal();
    // Counts are held back until the first completion, which sends them itself.
    if (loaded_) SendComputerCountsChangedSignal();
}

void ActionResultStore::ProcessResultRefreshComplete(std::int64_t sequence, const ComputerIDSet& computersLoaded) {
    sequence_ = sequence;
    // Only the computers this task read are taken off; one added while it ran stays pending for
    // the next refresh.
    for (ComputerID computer : computersLoaded) pendingComputers_.erase(computer);
    if (LogManager::IsLogEnabled("store_usage"))
        LogStream("store_usage") << "ActionResultStore::ProcessResultRefreshComplete -- " << GetResultCount()
                                 << " results in store.";
    // The batches have already signalled their rows, so a later completion has news only if groups
    // are waiting. The first one always goes on, even with no rows, because it has to set loaded_.
    if (loaded_ && pendingGroups_.empty()) return;
    {
        PerformanceScope scope("ActionResultStore::ProcessResultRefreshComplete");
        UpdateMultipleActionGroupStatus();
        loaded_ = true;
    }
    if (LogManager::IsLogEnabled("performance")) {
        LogStream("performance") << "EstimateHeapSize( m_results ): " << EstimateResultsMapSize();
        LogStream("performance") << "EstimateHeapSize(): " << EstimateHeapSize();
    }
    SendResultsChangedSignal();
    SendComputerCountsChangedSignal();
}

void ActionResultStore::UpdateMultipleActionGroupStatus() {
    PerformanceScope scope("ActionResultStore::UpdateMultipleActionGroupStatus");
    for (ActionID group : pendingGroups_) UpdateGroupStatus(group);
    pendingGroups_.clear();
}

// Collects, per computer, the results of the group's members and stores one composite for each
// computer. The group is dropped from caches 1 and 2 first, before it is known whether anything
// will change.
void ActionResultStore::UpdateGroupStatus(ActionID group) {
    caches_[1].Erase(group);
    caches_[2].Erase(group);
    auto own = results_.find(group);
    std::unordered_map<ComputerID, std::vector<CompositeInputEntry>> inputs(100);
    if (context_.actions != nullptr) {
        std::uint32_t memberIndex = 0;
        for (ActionID member : context_.actions->GetGroupMembers(group)) {
            // Counted before the skip below, so the index is the member's place in the group. If
            // the second of three members has no results, the third still gets index 2.
            const std::uint32_t index = memberIndex++;
            auto memberEntry = results_.find(member);
            if (memberEntry == results_.end() || !context_.actions->HasAction(member)) continue;
            const std::int32_t kind = context_.actions->GetAction(member).GetKind();
            const bool startOrEnd = kind == ActionKind::GroupStart || kind == ActionKind::GroupEnd;
            for (const auto& [computer, result] : memberEntry->second.computers) {
                if (own != results_.end()) {
                    auto reported = own->second.computers.find(computer);
                    // A result the group reported itself wins.
                    if (reported != own->second.computers.end() && !reported->second->IsComposite()) continue;
                }
                inputs[computer].push_back(CompositeInputEntry{result, index, startOrEnd});
            }
        }
    }
    // Leaves before an entry is made, so a group without input does not start to count as an
    // action with results.
    if (inputs.empty()) return;
    if (own == results_.end()) own = results_.emplace(group, ActionEntry{group, {}}).first;
    for (const auto& [computer, entries] : inputs)
        own->second.computers.insert_or_assign(computer,
                                               SharedActionResultSet::Intern(ActionResultsCompositer(entries)));
}

void ActionResultStore::ComputersChanged(const ComputerIDSet& added, const ComputerIDSet& removed) {
    // An empty change is ignored only once the computer store is loaded. Before that, or without a
    // computersLoaded function, it still clears the caches and signals.
    if (added.empty() && removed.empty() && context_.computersLoaded && context_.computersLoaded()) return;
    {
        PerformanceScope scope("ActionResultStore::ComputersChanged");
        pendingComputers_.insert(added.begin(), added.end());
        // Added computers are taken out before the removed ones go in, so an ID in both sets ends
        // up remembered as removed.
        for (ComputerID computer : added) removedComputers_.erase(computer);
        removedComputers_.insert(removed.begin(), removed.end());
        ClearCaches();
        // An action's entry stays even when its last computer goes, so GetResultsOfAction then
        // returns an empty map instead of throwing.
        if (!removed.empty())
            for (auto& [action, entry] : results_)
                for (ComputerID computer : removed) entry.computers.erase(computer);
    }
    SendResultsChangedSignal();
    if (loaded_) SendComputerCountsChangedSignal();
}

void ActionResultStore::ActionsChanged(const ActionIDSet& addedOrChanged, const ActionIDSet& removed) {
    if (context_.actions != nullptr)
        for (ActionID id : addedOrChanged) {
            if (!context_.actions->HasAction(id)) continue;
            const Action& action = context_.actions->GetAction(id);
            if (IsGroupMemberKind(action.GetKind())) pendingGroups_.insert(static_cast<ActionID>(action.GetParentID()));
        }
    // Groups noted by an earlier batch count here too. They are then computed now, and a
    // completion that finds none left returns early.
    if (pendingGroups_.empty() && removed.empty()) return;
    // Erased before the groups are computed, so that a removed member gives no input to its
    // group's composite.
    for (ActionID id : removed) results_.erase(id);
    UpdateMultipleActionGroupStatus();
    PerformanceScope scope("ActionResultStore::SendResultsChangedSignal");
    resultsChanged_();
}

void ActionResultStore::PropertyResultsChanged() {
    // Names matter because IsComputerTargetedOrReporting matches them. Other property changes
    // leave the caches alone, and no results signal is sent as the results are the same.
    if (!context_.computerNamesChanged || !context_.computerNamesChanged()) return;
    ClearCaches();
    SendComputerCountsChangedSignal();
}

void ActionResultStore::SendResultsChangedSignal() {
    PerformanceScope scope("ActionResultStore::SendResultsChangedSignal");
    resultsChanged_();
}

void ActionResultStore::SendComputerCountsChangedSignal() {
    PerformanceScope scope("ActionResultStore::SendComputerCountsChangedSignal");
    computerCountsChanged_();
}

const ComputerResultMap& ActionResultStore::GetResultsOfAction(ActionID action) const {
    auto found = results_.find(action);
    if (found == results_.end()) throw NoSuchActionID();
    return found->second.computers;
}

ActionResultPtr ActionResultStore::GetResult(ActionID action, ComputerID computer) const {
    const ComputerResultMap& computers = GetResultsOfAction(action);
    auto found = computers.find(computer);
    if (found == computers.end()) throw NoSuchComputerID();
    return found->second;
}

bool ActionResultStore::HasResult(ActionID action, ComputerID computer) const {
    auto found = results_.find(action);
    return found != results_.end() && found->second.computers.count(computer) != 0;
}

// Targeting is tried first and a miss falls through to the reported state, so a computer that is
// no longer targeted still belongs if it reported a state other than 0. The context must have an
// action store, as it is used here without a test.
bool ActionResultStore::IsComputerTargetedOrReporting(ActionID actionID, ComputerID computer) const {
    const Action& action = context_.actions->GetAction(actionID);
    const TargetingFields& targeting = action.GetTargetingFields();
    const std::int32_t method = targeting.GetTargetingMethod();
    if (method == 1) {
        if (targeting.GetComputerIDs().count(computer) != 0) return true;
    } else if (method == 3) {
        const std::optional<std::string> name = context_.computerName ? context_.computerName(computer) : std::nullopt;
        if (name) {
            bool listed = false;
            for (const auto& targetName : targeting.GetNames())
                if (EqualsIgnoringCase(targetName, *name)) listed = true;
            // A matching name is not enough: the action's issuer must also administer the
            // computer, and without an isAdministeredBy function no name matches.
            if (listed && context_.isAdministeredBy &&
                context_.isAdministeredBy(action.GetSMIMEFields().GetIssuer(), computer))
                return true;
        }
    }
    auto entry = results_.find(actionID);
    if (entry == results_.end()) return false;
    auto result = entry->second.computers.find(computer);
    return result != entry->second.computers.end() && result->second->GetState() != 0;
}

std::uint32_t ActionResultStore::GetResultCount() const {
    std::uint32_t count = 0;
    for (const auto& [action, entry] : results_) count += static_cast<std::uint32_t>(entry.computers.size());
    return count;
}

std::uint64_t ActionResultStore::EstimateResultsMapSize() const {
    std::uint64_t bytes = results_.bucket_count() * kBucketCost;
    // An action with 100 computers in 128 buckets counts as 48 + 100 * 24 + 128 * 8 = 3472 bytes.
    for (const auto& [action, entry] : results_)
        bytes += kEntryCost + entry.computers.size() * kComputerCost + entry.computers.bucket_count() * kBucketCost;
    return bytes;
}

std::uint64_t ActionResultStore::EstimateHeapSize() const {
    std::uint64_t bytes = EstimateResultsMapSize();
    bytes += (pendingComputers_.size() + removedComputers_.size() + pendingGroups_.size()) * kSetMemberCost;
    for (const PerActionCache& cache : caches_) bytes += cache.Size() * kEntryCost + cache.BucketCount() * kBucketCost;
    // The result values are shared between entries, so their set is added once here and not per
    // computer above.
    return bytes + SharedActionResultSet::EstimateHeapSize();
}
