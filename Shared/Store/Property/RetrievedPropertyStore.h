#pragma once
// Every retrieved property of one database session: the property objects of
// the action site, changed incrementally as the action-site store reports
// them, and the properties of the Patchel store's analyses, rebuilt whole
// whenever the Patchel store changes. Reports, relevance inspectors and the
// property-result store look properties up here. Both slots run on the
// session's background thread; readers are kept apart from them by the
// session. The store has no lock of its own.

#include <cstdint>
#include <unordered_map>

#include "Database/Objects/DatabaseObject.h"
#include "Store/Patchel/PatchelStore.h"
#include "Store/Property/RetrievedProperty.h"
#include "Store/Task/SignalTasks.h"

using RetrievedPropertyMap = std::unordered_map<RetrievedPropertyID, RetrievedProperty>;

class RetrievedPropertyStore {
public:
    explicit RetrievedPropertyStore(const PatchelStore& patchels);
    RetrievedPropertyStore(const RetrievedPropertyStore&) = delete;
    RetrievedPropertyStore& operator=(const RetrievedPropertyStore&) = delete;

    // Slot of the action-site store's changes (connect it before the
    // analysis store's): property objects are added, replaced, or removed
    // when they lie in the trash (ParentID 1); fires the changed signal when
    // one was seen.
    void UpdateRetrievedPropertyMap(const DatabaseObjectMap& changed);
    // Slot of the Patchel store's changed signal: the analysis properties
    // are rebuilt from the current analyses; always fires the changed
    // signal. NoSuchVNTPatchelID from the Patchel store propagates.
    void PatchelStoreChanged();
    void SendChangedSignal();

    bool HasProperty(const RetrievedPropertyID& id) const { return properties_.count(id) != 0; }
    // NoSuchRetrievedPropertyID when absent.
    const RetrievedProperty& GetProperty(const RetrievedPropertyID& id) const;
    // The property recorded for a reserved key (ReservedProperties.h);
    // NoSuchRetrievedPropertyID when none is. Entries stay when the
    // property is deleted.
    RetrievedPropertyID GetReservedPropertyID(std::uint32_t key) const;
    // The template's definitions; for an analysis without a template, one
    // per referenced property the store holds, numbered from 1.
    AnalysisPropertyDefinitions GetAnalysisPropertyDefinitions(const VNTPatchel& analysis) const;

    // For the property lists: the whole map, and the property objects
    // listed (those never seen analysis-only).
    const RetrievedPropertyMap& GetProperties() const { return properties_; }
    std::size_t GetPropertyCount() const { return properties_.size(); }
    bool IsListed(const RetrievedPropertyID& id) const { return listed_.count(id) != 0; }
    const RetrievedPropertyIDSet& GetListedProperties() const { return listed_; }

    StoreSignal& GetChangedSignal() { return changed_; }

    // "Retrieved Property Store:" of the memory page.
    std::uint64_t EstimateMemoryUse() const;

private:
    const PatchelStore& patchels_;
    RetrievedPropertyIDSet listed_;
    RetrievedPropertyMap properties_;
    std::unordered_map<std::uint32_t, RetrievedPropertyID> reserved_;
    StoreSignal changed_;
};
