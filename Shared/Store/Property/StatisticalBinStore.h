#pragma once
// The statistical bins of retrieved properties, read from the database the
// first time a page asks for a property's bins and kept until the
// property's results change. Page threads read and fill the map while the
// session's background thread drops changed properties: the map has a lock
// of its own. The connection is shared with other page-thread readers (the
// result store's loads at once): a read holds its use lock.

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Database/Queries/History/StatisticalBins.h"
#include "Store/Property/RetrievedPropertyResultStore.h"

using StatisticalBins = std::vector<TimedStatisticalBin>;
using SharedStatisticalBins = std::shared_ptr<const StatisticalBins>;

class StatisticalBinStore {
public:
    // Connects DropChangedProperties to the result store's changed signal.
    StatisticalBinStore(RetrievedPropertyResultStore& results, DatabaseConnection& connection);
    StatisticalBinStore(const StatisticalBinStore&) = delete;
    StatisticalBinStore& operator=(const StatisticalBinStore&) = delete;

    // The property's bins, read once between two changes of its results;
    // NoSuchRetrievedPropertyID when it has none (remembered the same way).
    // The shared vector stays valid for the caller after the property is
    // dropped. Database errors propagate and cache nothing.
    SharedStatisticalBins GetBins(const RetrievedPropertyID& property);
    // Slot of the result store's changed signal.
    void DropChangedProperties();

    std::size_t GetCachedCount() const;

private:
    struct BucketHash {
        std::size_t operator()(const RetrievedPropertyID& id) const;
    };

    RetrievedPropertyResultStore& results_;
    DatabaseConnection& connection_;
    mutable std::mutex lock_;
    std::unordered_map<RetrievedPropertyID, SharedStatisticalBins, BucketHash> bins_;
    ScopedSignalConnection connectionToResults_;
};
