/*
 * Caches each property's bins, including an empty answer, until the result store reports a change.
 * GetBins fills the map on a miss, and DropChangedProperties removes entries under the same lock.
 * That lock is held during the database read, so simultaneous requests for one property cause one
 * fetch.
 */
#include "Store/Property/StatisticalBinStore.h"

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Queries/History/HistoryQueries.h"

std::size_t StatisticalBinStore::BucketHash::operator()(const RetrievedPropertyID& id) const {
    const auto site = static_cast<std::uint32_t>(id.SiteID);
    const auto analysis = static_cast<std::uint32_t>(id.AnalysisID);
    const auto property = static_cast<std::uint32_t>(id.PropertyID);
    // Site 1, analysis 40, property 2 gives 16787458. Overlapping or lost high bits only cause
    // collisions, which key equality resolves.
    return (((site << 16) | analysis) << 8) | property;
}

StatisticalBinStore::StatisticalBinStore(RetrievedPropertyResultStore& results, DatabaseConnection& connection)
    : results_(results), connection_(connection), bins_(100) {
    bins_.max_load_factor(1);
    connectionToResults_ = results_.GetChangedSignal().connect([this] { DropChangedProperties(); });
}

SharedStatisticalBins StatisticalBinStore::GetBins(const RetrievedPropertyID& property) {
    std::lock_guard guard(lock_);
    auto found = bins_.find(property);
    if (found == bins_.end()) {
        auto bins = std::make_shared<StatisticalBins>();
        const auto connection = connection_.LockForUse();
        FetchStatisticalBins(connection_.GetODBCHandle(), property, *bins);
        found = bins_.emplace(property, std::move(bins)).first;
    }
    // Checked after caching, so a repeated request for a property without bins throws without
    // another read.
    if (found->second->empty()) throw NoSuchRetrievedPropertyID();
    return found->second;
}

void StatisticalBinStore::DropChangedProperties() {
    std::lock_guard guard(lock_);
    std::erase_if(bins_, [this](const auto& entry) { return results_.IsPropertyChanged(entry.first); });
}

std::size_t StatisticalBinStore::GetCachedCount() const {
    std::lock_guard guard(lock_);
    return bins_.size();
}
