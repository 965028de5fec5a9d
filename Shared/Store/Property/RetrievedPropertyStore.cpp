/*
 * Keeps property objects and analysis properties in one map, each kind maintained by its own slot.
 * UpdateRetrievedPropertyMap applies changed question objects one at a time, while
 * PatchelStoreChanged discards the analysis entries and derives them again. That rebuild can look
 * up property objects in the same map, so these must be up to date before it runs. Both slots
 * signal after their changes, so listeners find the new state.
 */
#include "Store/Property/RetrievedPropertyStore.h"

#include "Sharewell/Log/PerformanceScope.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Store/Property/ReservedProperties.h"

RetrievedPropertyStore::RetrievedPropertyStore(const PatchelStore& patchels)
    : patchels_(patchels), properties_(100), reserved_(100) {}

// The reference stays usable when other entries are added, but ends with this entry's removal and
// shows new content after its replacement.
const RetrievedProperty& RetrievedPropertyStore::GetProperty(const RetrievedPropertyID& id) const {
    auto found = properties_.find(id);
    if (found == properties_.end()) throw NoSuchRetrievedPropertyID();
    return found->second;
}

// The returned ID may belong to a removed property, so a following GetProperty can still throw.
RetrievedPropertyID RetrievedPropertyStore::GetReservedPropertyID(std::uint32_t key) const {
    auto found = reserved_.find(key);
    if (found == reserved_.end()) throw NoSuchRetrievedPropertyID();
    return found->second;
}

void RetrievedPropertyStore::UpdateRetrievedPropertyMap(const DatabaseObjectMap& changed) {
    PerformanceScope scope("RetrievedPropertyStore::UpdateRetrievedPropertyMap");
    bool anything = false;
    for (const auto& [key, object] : changed) {
        if (!object.IsQuestion()) continue;
        anything = true;
        RetrievedProperty property(object);
        const RetrievedPropertyID id = property.GetID();
        if (object.ParentID == 1) {
            listed_.erase(id);
            properties_.erase(id);
            continue;
        }
        // Only inserts: a property once listed stays listed when a later version is analysis-only,
        // until it reaches the trash branch above.
        if (!property.IsAnalysisOnly()) listed_.insert(id);
        if (property.GetKind() == PropertyKind::Reserved && IsReservedPropertyName(ConstData(property.GetName())))
            reserved_[static_cast<std::uint32_t>(GetReservedPropertyKey(ConstData(property.GetName())))] = id;
        properties_.insert_or_assign(id, std::move(property));
    }
    if (anything) SendChangedSignal();
}

void RetrievedPropertyStore::PatchelStoreChanged() {
    PerformanceScope scope("RetrievedPropertyStore::PatchelStoreChanged");
    // Erasing first drops the properties of analyses that no longer exist. Property objects stay,
    // because the definitions below may be built from them.
    std::erase_if(properties_, [](const auto& entry) { return entry.second.IsAnalysis(); });
    for (const VNTPatchelID& id : patchels_.GetAnalysisIDs()) {
        const VNTPatchel& analysis = patchels_.GetPatchel(id);
        for (const AnalysisPropertyDefinition& definition : GetAnalysisPropertyDefinitions(analysis)) {
            RetrievedProperty property(id.Site, id.ID, definition);
            REQUIREMENT(property.IsAnalysis());
            properties_.insert_or_assign(property.GetID(), std::move(property));
        }
    }
    SendChangedSignal();
}

AnalysisPropertyDefinitions RetrievedPropertyStore::GetAnalysisPropertyDefinitions(const VNTPatchel& analysis) const {
    AnalysisPropertyDefinitions definitions = analysis.GetAnalysisPropertyDefinitions();
    if (!definitions.empty()) return definitions;
    for (const RetrievedPropertyID& id : analysis.GetReferencedPropertyIDs()) {
        auto found = properties_.find(id);
        if (found == properties_.end()) continue;
        AnalysisPropertyDefinition definition;
        // Numbers follow the definitions made so far, not the position in the reference list: with
        // the second of three references absent, the others get 1 and 2.
        definition.PropertyID = static_cast<std::uint32_t>(definitions.size() + 1);
        definition.Name = found->second.GetName();
        definition.Relevance = found->second.GetQuestion();
        definition.EvaluationPeriod = found->second.GetDelay();
        definition.KeepStatistics = false;
        definitions.push_back(std::move(definition));
    }
    return definitions;
}

void RetrievedPropertyStore::SendChangedSignal() {
    PerformanceScope scope("RetrievedPropertyStore::SendChangedSignal");
    changed_();
}

std::uint64_t RetrievedPropertyStore::EstimateMemoryUse() const {
    std::uint64_t bytes = 0;
    for (const auto& [id, property] : properties_) bytes += property.EstimateMemoryUse();
    bytes += properties_.size() * 184 + listed_.size() * 28 + reserved_.size() * 20;
    // The bucket arrays count even when the maps are empty, which keeps the subtraction below from
    // wrapping.
    bytes += (properties_.bucket_count() + reserved_.bucket_count()) * sizeof(void*);
    return bytes - 8;
}
