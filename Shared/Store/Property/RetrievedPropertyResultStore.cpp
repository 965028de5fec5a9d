/*
 * Holds the result sets of the properties and derives computer memberships from the reserved ones.
 * LoadResultSet either streams rows straight into ReceiveRow or queues a background task, whose
 * entries arrive in ProcessProgress and whose end is reported as complete or failed. Both routes
 * meet in StoreResult. setsLock_ guards the sets and load states, and changes_ counts their
 * modifications so that ProcessRefreshComplete can skip idle refreshes. loadLock_ is taken before
 * setsLock_, so a caller must not hold setsLock_ when asking for a load.
 */
#include "Store/Property/RetrievedPropertyResultStore.h"

#include <mutex>

#include "Database/Propagation/SiteURLInfo.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TypeTexts.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/PerformanceScope.h"
#include "Sharewell/URL/URLErrors.h"
#include "Store/Property/ReservedProperties.h"
#include "Store/Property/RetrievedPropertyResultRefresh.h"

namespace {

// The values of a result without the error text a failure ends with.
std::size_t AnswerCount(const RetrievedPropertyResult& result) {
    // A failure with the values "a", "b" and an error text counts 2, so loops over the answer
    // leave the error text out; a failure without values gives 0 instead of wrapping below zero.
    const std::size_t count = result.GetValueCount();
    return result.IsFailure() && count > 0 ? count - 1 : count;
}

// The site tag a subscribed-sites value names: the last path segment of a
// site URL, or the first item of a tuple text. False for a value that is
// neither.
bool SiteTagOfValue(const std::string& value, std::string& tag) {
    if (value.size() >= 4 && EqualsIgnoringCase(std::string_view(value).substr(0, 4), "http")) {
        try {
            tag = SiteURLInfo(ConstData(value)).GetSiteName().ToString();
            return true;
        } catch (const InvalidURLInfoUse&) {
            return false;
        }
    }
    try {
        tag = std::string(SplitTuple(value, 1).front());
        return true;
    } catch (const BadTupleString&) {
        return false;
    } catch (const MismatchedParentheses&) {
        return false;
    }
}

}  // namespace

// context_ must be declared ahead of the members built from it: their initialisers read it after
// the argument has been moved from, and members are initialised in declaration order.
RetrievedPropertyResultStore::RetrievedPropertyResultStore(RetrievedPropertyResultStoreContext context)
    : context_(std::move(context)),
      empty_(context_.Computers.GetComputerIndex()),
      sets_(100),
      changedMap_(100),
      computerStates_(100),
      subscriptions_(context_.Computers.GetComputerIndex()),
      administrators_(context_.Computers.GetComputerIndex()),
      locked_(context_.Computers.GetComputerIndex(), true) {}

std::unique_ptr<BackgroundTask> RetrievedPropertyResultStore::CreateRefreshTask(DatabaseConnection& connection) {
    return std::make_unique<RetrievedPropertyResultRefresh::RefreshTask>(
        *this, context_.Cache, connection, context_.MakeSource, context_.UserID, context_.BatchSize);
}

// ---- load states ----

ResultSetLoadState RetrievedPropertyResultStore::LoadStateLocked(const ResultSetKey& key) const {
    // Expects the caller to hold setsLock_. A key without an entry reads as NotLoaded, and asking
    // does not create one.
    if (const RetrievedPropertyID* property = std::get_if<RetrievedPropertyID>(&key)) {
        auto found = sets_.find(*property);
        return found == sets_.end() ? ResultSetLoadState::NotLoaded : found->second.GetLoadState();
    }
    auto found = computerStates_.find(std::get<ComputerID>(key));
    return found == computerStates_.end() ? ResultSetLoadState::NotLoaded : found->second;
}

void RetrievedPropertyResultStore::SetLoadStateLocked(const ResultSetKey& key, ResultSetLoadState state) {
    if (const RetrievedPropertyID* property = std::get_if<RetrievedPropertyID>(&key))
        SetOf(*property).SetLoadState(state);
    else
        computerStates_[std::get<ComputerID>(key)] = state;
}

ResultSetLoadState RetrievedPropertyResultStore::GetLoadState(const ResultSetKey& key) const {
    std::shared_lock lock(setsLock_);
    return LoadStateLocked(key);
}

void RetrievedPropertyResultStore::SetLoadState(const ResultSetKey& key, ResultSetLoadState state) {
    std::unique_lock lock(setsLock_);
    // Counting a mere state change as a modification makes the next ProcessRefreshComplete do its
    // full work instead of returning early.
    changes_.fetch_add(1, std::memory_order_acq_rel);
    SetLoadStateLocked(key, state);
}

// May insert, so it needs setsLock_ held exclusively. A set created here starts as NotLoaded even
// when it is about to receive a result, which is how a set can hold some computers' answers
// without being loaded.
PropertyResultSet& RetrievedPropertyResultStore::SetOf(const RetrievedPropertyID& property) {
    auto found = sets_.find(property);
    if (found == sets_.end())
        found = sets_.emplace(property, PropertyResultSet(context_.Computers.GetComputerIndex())).first;
    return found->second;
}

// ---- loads and look-ups ----

void RetrievedPropertyResultStore::LoadResultSet(const ResultSetKey& key, std::uint32_t flags) {
    // Held from the state check to the state change, so two threads asking for one key start one
    // load. Any state but NotLoaded ends the call: LoadAtOnce does not wait for a load already
    // queued, and a Failed set waits for ProcessRefreshComplete.
    MutexLock lock(loadLock_);
    if (GetLoadState(key) != ResultSetLoadState::NotLoaded) return;
    if ((flags & ResultLoadFlags::LoadAtOnce) != 0) {
        // Page threads share the foreground connection (the statistical
        // bins read through it too).
        const auto connection = context_.Foreground.LockForUse();
        std::unique_ptr<PropertyResultDataSource> source = context_.MakeSource(context_.Foreground, context_.UserID);
        context_.Cache.LoadResultSet(key, *source, *this);
        // Set only after the cache returns: when the load throws, the key stays NotLoaded and a
        // later call tries again.
        SetLoadState(key, ResultSetLoadState::Loaded);
        return;
    }
    LogStream("debug") << "LoadResultSet( " << DescribeResultSetKey(key) << " )";
    // Loading is set before the task is queued. The other way round, the Loaded state of a fast
    // task could be overwritten with Loading, and the key would look pending for good.
    SetLoadState(key, ResultSetLoadState::Loading);
    QueueLoad(key);
}

void RetrievedPropertyResultStore::QueueLoad(const ResultSetKey& key) {
    context_.Tasks.Receive(std::make_unique<RetrievedPropertyResultRefresh::LoadResultSetTask>(
        *this, context_.Cache, context_.Background, context_.MakeSource, context_.UserID, key, context_.BatchSize));
}

// Starts at most one load, then looks the result up. With both flags, a property set that is
// NotLoaded is loaded and the computer is left to a later call. After a queued load the answer can
// still be empty; a load done at once has already stored its rows.
RetrievedPropertyResultPtr RetrievedPropertyResultStore::GetResult(const RetrievedPropertyID& property,
                                                                   ComputerID computer, std::uint32_t flags) {
    bool exists = false;
    ResultSetLoadState propertyState = ResultSetLoadState::NotLoaded;
    bool computerKnown = false;
    const bool wantProperty = (flags & ResultLoadFlags::LoadProperty) != 0;
    const bool wantComputer = (flags & ResultLoadFlags::LoadComputer) != 0;
    {
        std::shared_lock lock(setsLock_);
        auto found = sets_.find(property);
        exists = found != sets_.end();
        if (exists) propertyState = found->second.GetLoadState();
        computerKnown = !wantComputer || computerStates_.count(computer) != 0;
        // Nothing to load (the common case of a walk over many computers):
        // the result is read under the same hold.
        if (exists && !(wantProperty && propertyState == ResultSetLoadState::NotLoaded) && computerKnown)
            return found->second.Lookup(computer);
    }
    // The shared lock is released by now, as it has to be: LoadResultSet goes on to take setsLock_
    // exclusively.
    if (exists) {
        if (wantProperty && propertyState == ResultSetLoadState::NotLoaded)
            LoadResultSet(property, flags);
        else if (wantComputer && !computerKnown)
            LoadResultSet(computer, flags);
    } else if (wantProperty) {
        LoadResultSet(property, flags);
    } else if (wantComputer) {
        LoadResultSet(computer, flags);
    }
    std::shared_lock lock(setsLock_);
    auto found = sets_.find(property);
    return found == sets_.end() ? RetrievedPropertyResultPtr() : found->second.Lookup(computer);
}

RetrievedPropertyResultPtr RetrievedPropertyResultStore::GetReservedPropertyResult(std::uint32_t key,
                                                                                   ComputerID computer,
                                                                                   std::uint32_t flags) {
    return GetResult(context_.Properties.GetReservedPropertyID(key), computer, flags);
}

const PropertyResultSet& RetrievedPropertyResultStore::GetResultSet(const RetrievedPropertyID& property,
                                                                    std::uint32_t flags) {
    if (GetLoadState(property) != ResultSetLoadState::Loaded)
        LoadResultSet(property, flags | ResultLoadFlags::LoadProperty);
    std::shared_lock lock(setsLock_);
    auto found = sets_.find(property);
    return found == sets_.end() ? empty_ : found->second;
}

// Answers for the latest step alone: each batch, completed load or full refresh clears the map
// first, so the question is meant for handlers of the change signal that step sends.
bool RetrievedPropertyResultStore::IsPropertyChanged(const RetrievedPropertyID& property) const {
    auto found = changedMap_.find(property);
    return found != changedMap_.end() && found->second;
}

bool RetrievedPropertyResultStore::IsReservedPropertyChanged(std::uint32_t key) const {
    // A database whose action site defines no such property (one upgraded
    // from an old version, say) holds no results of it, so none changed.
    try {
        return IsPropertyChanged(context_.Properties.GetReservedPropertyID(key));
    } catch (const NoSuchRetrievedPropertyID&) {
        return false;
    }
}

const ComputerGroupMembership& RetrievedPropertyResultStore::GetSubscribedComputers(const std::string& siteTag) const {
    return subscriptions_.Get(SiteTag(siteTag));
}

const ComputerGroupMembership& RetrievedPropertyResultStore::GetAdministeredComputers(const std::string& name) const {
    return administrators_.Get(name);
}

bool RetrievedPropertyResultStore::IsAdministeredBy(const std::string& name, ComputerID computer) const {
    return GetAdministeredComputers(name).Contains(computer);
}

// ---- storing ----

void RetrievedPropertyResultStore::ResolveReservedIDs() {
    // reservedResolved_ is set only after all three look-ups succeed. If the second one throws,
    // lockProperty_ is already filled and StoreResult uses it, while all three are looked up again
    // next time.
    if (reservedResolved_) return;
    try {
        lockProperty_ = context_.Properties.GetReservedPropertyID(ReservedPropertyKey::Locked);
        subscribedSitesProperty_ = context_.Properties.GetReservedPropertyID(ReservedPropertyKey::SubscribedSites);
        administratorsProperty_ = context_.Properties.GetReservedPropertyID(ReservedPropertyKey::ClientAdministrators);
        reservedResolved_ = true;
    } catch (const NoSuchRetrievedPropertyID&) {
        // Tried again with the next batch.
    }
}

void RetrievedPropertyResultStore::StoreSubscribedSites(ComputerID computer, const RetrievedPropertyResult& result) {
    // The new answer replaces the old list as a whole; without this removal, a site missing from
    // the new answer would keep the computer.
    subscriptions_.RemoveComputer(computer);
    const std::size_t count = AnswerCount(result);
    for (std::size_t i = 0; i < count; ++i) {
        std::string tag;
        if (!SiteTagOfValue(result.GetValue(i), tag)) continue;
        if (tag.size() > SiteTag::kCapacity) {
            LogStream("critical") << "Invalid site tag " << tag << " for computer " << computer << ", discarding.";
            continue;
        }
        // rfind from position 0 can match only at the start, so this is a case-sensitive prefix
        // test: "opsite12" is skipped, "myopsite" is kept.
        if (tag.rfind("opsite", 0) == 0) continue;
        subscriptions_.Insert(SiteTag(tag), computer);
    }
}

void RetrievedPropertyResultStore::StoreResult(const RetrievedPropertyID& property, ComputerID computer,
                                               const RetrievedPropertyResultPtr& result) {
    std::unique_lock lock(setsLock_);
    changes_.fetch_add(1, std::memory_order_acq_rel);
    // Three reserved properties also feed a membership, which changes under the same exclusive
    // hold as the set. An ID not resolved yet matches nothing, and its results are then stored
    // like those of any other property.
    if (lockProperty_ && *lockProperty_ == property) {
        if (!result->IsFailure() && result->GetValueCount() > 0 && result->GetValue(0) == "Yes")
            locked_.Erase(computer);
        else
            locked_.Insert(computer);
    } else if (subscribedSitesProperty_ && *subscribedSitesProperty_ == property) {
        StoreSubscribedSites(computer, *result);
    } else if (administratorsProperty_ && *administratorsProperty_ == property) {
        administrators_.RemoveComputer(computer);
        const std::size_t count = AnswerCount(*result);
        for (std::size_t i = 0; i < count; ++i) administrators_.Insert(result->GetValue(i), computer);
    }
    SetOf(property).Store(computer, result);
}

void RetrievedPropertyResultStore::ReceiveRow(const PropertyResultRow& row) {
    // One malformed row is logged and dropped, so that the rest of the load goes on.
    try {
        RetrievedPropertyResultPtr result(new RetrievedPropertyResult(static_cast<std::uint32_t>(row.ResultsCount),
                                                                      row.IsPlural, row.IsFailure, row.ResultsText));
        StoreResult(GetRowProperty(row), static_cast<ComputerID>(row.ComputerID), result);
    } catch (...) {
        LogStream("critical") << "WARNING: Discarded question result: " << DescribeCurrentException();
    }
}

// ---- processing ----

void RetrievedPropertyResultStore::ProcessProgress(const PropertyResultEntries& entries) {
    PerformanceScope scope("RetrievedPropertyResultStore::ProcessProgress");
    changedMap_.clear();
    ResolveReservedIDs();
    for (const PropertyResultEntry& entry : entries) {
        // An entry counts when either of its two keys has been asked for. With the property
        // NotLoaded but the computer Loaded it is stored, which leaves a partial property set;
        // with both NotLoaded it is dropped.
        if (GetLoadState(entry.Property) == ResultSetLoadState::NotLoaded &&
            GetLoadState(entry.Computer) == ResultSetLoadState::NotLoaded)
            continue;
        changedMap_[entry.Property] = true;
        StoreResult(entry.Property, entry.Computer, entry.Result);
    }
    SendChangedSignal();
    if (lockProperty_ && IsPropertyChanged(*lockProperty_)) SendLockedComputersChangedSignal();
    if (subscribedSitesProperty_ && IsPropertyChanged(*subscribedSitesProperty_)) SendSiteSubscriptionsChangedSignal();
}

void RetrievedPropertyResultStore::ProcessLoadResultSetComplete(const ResultSetKey& key) {
    PerformanceScope scope("RetrievedPropertyResultStore::ProcessLoadResultSetComplete");
    SetLoadState(key, ResultSetLoadState::Loaded);
    failed_.erase(key);
    changedMap_.clear();
    // The results themselves came earlier, through ProcessProgress. For a computer's key the map
    // stays empty, so handlers get the signal without any property being marked.
    if (const RetrievedPropertyID* property = std::get_if<RetrievedPropertyID>(&key)) changedMap_[*property] = true;
    SendChangedSignal();
}

void RetrievedPropertyResultStore::ProcessLoadResultSetFailed(const ResultSetKey& key) {
    // Failed keeps LoadResultSet from queueing the key again on every look-up; failed_ hands it to
    // ProcessRefreshComplete for another try.
    SetLoadState(key, ResultSetLoadState::Failed);
    failed_.insert(key);
}

void RetrievedPropertyResultStore::ProcessRefreshComplete() {
    PerformanceScope scope("RetrievedPropertyResultStore::ProcessRefreshComplete");
    // Idle refreshes stop here. The first refresh, one with failed loads and one after a counted
    // change go on.
    if (loaded_ && failed_.empty() && GetChangeCount() == changesAtLastRefresh_) return;
    {
        std::unique_lock lock(setsLock_);
        changes_.fetch_add(1, std::memory_order_acq_rel);
        // Releases the records no computer uses any more, and with them their hold on the value
        // texts. The pool's Purge below relies on this order: texts of records dropped after it
        // would stay until a later purge.
        for (auto& [property, set] : sets_) set.PurgeCanonical();
    }
    if (!loaded_) {
        ResolveReservedIDs();
        for (const std::optional<RetrievedPropertyID>* reserved :
             {&lockProperty_, &subscribedSitesProperty_, &administratorsProperty_})
            if (*reserved) LoadResultSet(**reserved, 0);
        loaded_ = true;
    }
    // Loads that failed are tried again, once per refresh.
    for (const ResultSetKey& key : std::exchange(failed_, {})) {
        LogStream("debug") << "LoadResultSet( " << DescribeResultSetKey(key) << " ) again";
        // LoadResultSet would ignore a Failed key, so the state is set and the task queued
        // directly. The exchange has emptied failed_, so a load that fails again waits for the
        // next refresh.
        SetLoadState(key, ResultSetLoadState::Loading);
        QueueLoad(key);
    }
    changedMap_.clear();
    SendChangedSignal();
    LogStream("debug") << "Garbage collecting question results...";
    ResultValuePool::Instance().Purge();
    // Read last, so that the changes made by this call do not make the next refresh look busy.
    changesAtLastRefresh_ = GetChangeCount();
}

void RetrievedPropertyResultStore::ComputersChanged(const ComputerSet& added, const ComputerSet& deleted) {
    if (added.empty() && deleted.empty()) return;
    PerformanceScope scope("RetrievedPropertyResultStore::ComputersChanged");
    if (deleted.empty()) return;
    {
        std::unique_lock lock(setsLock_);
        changes_.fetch_add(1, std::memory_order_acq_rel);
        locked_.EraseAll(deleted);
        for (auto& [property, set] : sets_)
            for (ComputerID computer : deleted) set.Remove(computer);
        for (ComputerID computer : deleted) subscriptions_.RemoveComputer(computer);
        for (ComputerID computer : deleted) administrators_.RemoveComputer(computer);
    }
    // Sent after the lock is released, so that handlers can read the store, which takes setsLock_
    // again.
    SendChangedSignal();
    SendLockedComputersChangedSignal();
    SendSiteSubscriptionsChangedSignal();
}

void RetrievedPropertyResultStore::SendChangedSignal() {
    PerformanceScope scope("RetrievedPropertyResultStore::SendChangedSignal");
    changed_();
}

void RetrievedPropertyResultStore::SendLockedComputersChangedSignal() {
    PerformanceScope scope("RetrievedPropertyResultStore::SendLockedComputersChangedSignal");
    lockedChanged_();
}

void RetrievedPropertyResultStore::SendSiteSubscriptionsChangedSignal() {
    PerformanceScope scope("RetrievedPropertyResultStore::SendSiteSubscriptionsChangedSignal");
    subscriptionsChanged_();
}

std::uint64_t RetrievedPropertyResultStore::EstimateMemoryUse() const {
    std::shared_lock lock(setsLock_);
    std::uint64_t bytes = 0;
    for (const auto& [property, set] : sets_) bytes += set.EstimateMemoryUse();
    bytes += changedMap_.size() * 20 + changedMap_.bucket_count() * sizeof(void*);
    bytes += subscriptions_.EstimateMemoryUse(124, [](const SiteTag&) { return std::uint64_t{0}; });
    bytes += administrators_.EstimateMemoryUse(80, [](const std::string& name) { return std::uint64_t{name.size()}; });
    bytes += locked_.EstimateMemoryUse();
    // The pool serves the whole process, so adding up the estimates of several stores counts its
    // texts more than once.
    return bytes + ResultValuePool::Instance().GetMemoryUsage();
}
