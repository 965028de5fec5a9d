/*
 * Turns changed action-site objects into analysis activations and answers which activation stands
 * for an analysis. UpdateAnalysisActivationMap filters each batch, parses every match into an
 * AnalysisActivation, resolves its analysis through the site index, and files it by ID and by
 * analysis. The lookups then go from the analysis to a set of IDs and from each ID to its record.
 * Both indexes must therefore be filled together.
 */
#include "Store/Analysis/AnalysisStore.h"

#include "Database/Objects/OptionalInterval.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Log/PerformanceScope.h"
#include "Store/Property/RetrievedProperty.h"

namespace {

constexpr std::uint8_t kActivationContentType = 6;
constexpr const char* kHeartbeatAnalysisName = "Heartbeat Analysis";

}  // namespace

// The site object itself is ruled out even when its content type is 6, unless it is marked as a
// patchel.
bool IsAnalysisActivation(const DatabaseObject& object) {
    return (object.ID != kSiteObjectID || object.IsPatchel) && object.ContentType == kActivationContentType;
}

bool DiffersIgnoringCase(const std::string& a, const std::string& b) { return !EqualsIgnoringCase(a, b); }

// Parent 1 is the trash, so an object lying there gives an inactive activation. The remaining
// values come from the object's fields, and those that are absent stay unset.
AnalysisActivation::AnalysisActivation(const DatabaseObject& object)
    : smime_(object),
      name_(object.Name),
      active_(object.ParentID != 1),
      id_(object.ID),
      creationTime_(object.CreationTime),
      activatedBy_(object.UserName) {
    const OptionalInterval delay = ReadDelayField(object);
    if (delay.HasValue()) delay_ = delay.GetValue();
    // Field names are compared exactly, including case. When a name occurs twice, the later field
    // overwrites the earlier one.
    for (const DatabaseField& field : object.GetFields()) {
        const std::string name = field.GetName();
        if (name == "SourceSiteID")
            sourceSiteID_ = ParseUInt32Numeral(field.GetText());
        else if (name == "SourcePatchelID")
            sourcePatchelID_ = ParseUInt32Numeral(field.GetText());
        else if (name == "SourceSiteURL")
            sourceSiteURL_ = field.GetText();
    }
}

std::pair<SiteID, std::int32_t> AnalysisActivation::GetAnalysisID(const SiteIndex& sites) const {
    // Without an analysis number a known site is of no use, so the site is not even looked up.
    if (!sourcePatchelID_) return {-1, -1};
    const auto analysis = static_cast<std::int32_t>(*sourcePatchelID_);
    // An unknown URL is not final: the lookup falls through to the old site ID, which is
    // translated to the current one.
    if (sourceSiteURL_ && sites.HasSiteForURL(ConstData(*sourceSiteURL_)))
        return {sites.GetSiteIDForURL(ConstData(*sourceSiteURL_)), analysis};
    if (sourceSiteID_ && sites.HasOldSiteID(static_cast<SiteID>(*sourceSiteID_)))
        return {sites.TranslateOldSiteID(static_cast<SiteID>(*sourceSiteID_)), analysis};
    return {-1, -1};
}

std::uint64_t AnalysisActivation::EstimateMemoryUse() const {
    std::uint64_t bytes = smime_.GetMemoryUsage() + GetNulTerminatedLength(name_);
    if (sourceSiteURL_) bytes += GetNulTerminatedLength(*sourceSiteURL_) + 1;
    if (sourceSiteID_) bytes += 4;
    if (sourcePatchelID_) bytes += 4;
    return bytes;
}

// The site index is kept by reference and must outlive the store. Both hash maps start with room
// for at least 100 buckets.
AnalysisStore::AnalysisStore(const SiteIndex& sites) : sites_(sites), activations_(100), analyses_(100) {}

const AnalysisActivation& AnalysisStore::GetActivation(std::uint32_t id) const {
    auto found = activations_.find(id);
    if (found == activations_.end()) throw NoSuchAnalysisActivationID();
    return found->second;
}

// An analysis without activations gives a shared empty set, so the returned reference is valid in
// either case and the lookup adds no entry.
const AnalysisActivationIDs& AnalysisStore::GetActivationsOfAnalysis(const VNTPatchelID& analysis) const {
    static const AnalysisActivationIDs none;
    auto found = analyses_.find(analysis);
    return found == analyses_.end() ? none : found->second;
}

void AnalysisStore::UpdateAnalysisActivationMap(const DatabaseObjectMap& changed) {
    PerformanceScope scope("AnalysisStore::UpdateAnalysisActivationMap");
    for (const auto& [key, object] : changed) {
        if (!IsAnalysisActivation(object)) continue;
        AnalysisActivation activation(object);
        const auto [site, analysis] = activation.GetAnalysisID(sites_);
        // The analysis cannot be named, so the activation is not filed. The heartbeat analysis is
        // recognised by its exact name and kept in its own slot, where GetActivation does not find
        // it.
        if (site == -1 && analysis == -1) {
            if (object.Name == kHeartbeatAnalysisName) heartbeat_ = std::move(activation);
            continue;
        }
        const std::uint32_t id = activation.GetID();
        activationIDs_.insert(id);
        // A later version with the same ID replaces the record here, while the ID sets stay as
        // they are because inserting a present ID does nothing.
        activations_.insert_or_assign(id, std::move(activation));
        analyses_[VNTPatchelID{site, analysis}].insert(id);
    }
    // Sent once, after the whole batch is filed, so listeners see all of its changes. It goes out
    // even for an empty batch.
    SendChangedSignal();
}

void AnalysisStore::SendChangedSignal() {
    PerformanceScope scope("AnalysisStore::SendChangedSignal");
    changed_();
}

std::uint32_t AnalysisStore::GetActivationForAnalysis(const VNTPatchelID& analysis) const {
    auto found = analyses_.find(analysis);
    if (found == analyses_.end()) return 0;
    std::uint32_t result = 0;
    bool foundActive = false;
    // IDs come in ascending order. Take 5 inactive, 7 active from an operator site and 9 active
    // from elsewhere, all visible: the result moves from 5 to 7 to 9. An active 11 from an
    // operator site would then change nothing.
    for (std::uint32_t id : found->second) {
        const AnalysisActivation& activation = GetActivation(id);
        const IssuingFields& issuing = activation.GetSMIMEFields();
        // An administrator sees every activation. Others see those from outside operator sites,
        // and of the rest only those whose issuer matches their own database name, ignoring case.
        const bool visible = operator_.GetType() == "Administrator" || !issuing.IsOperatorSite() ||
                             !DiffersIgnoringCase(issuing.GetIssuer(), operator_.GetDatabaseName());
        if (!visible) continue;
        if (activation.IsActive()) {
            if (!issuing.IsOperatorSite() || !foundActive) {
                result = id;
                foundActive = true;
            }
        } else if (!foundActive) {
            result = id;
        }
    }
    return result;
}

// Looks at every activation of the analysis, whether or not the operator could see it, so it can
// be true while GetActivationForAnalysis returns an inactive one or 0.
bool AnalysisStore::IsAnalysisActive(const VNTPatchelID& analysis) const {
    for (std::uint32_t id : GetActivationsOfAnalysis(analysis))
        if (GetActivation(id).IsActive()) return true;
    return false;
}

std::uint64_t AnalysisStore::EstimateMemoryUse() const {
    std::uint64_t bytes = heartbeat_.EstimateMemoryUse();
    for (const auto& [id, activation] : activations_) bytes += activation.EstimateMemoryUse();
    // The factors are fixed allowances per entry for container overhead; text lengths are already
    // in the sums of the single activations.
    bytes += activations_.size() * 208 + activationIDs_.size() * 20;
    for (const auto& [analysis, ids] : analyses_) bytes += ids.size() * 20 + 36;
    bytes += (activations_.bucket_count() + analyses_.bucket_count()) * sizeof(void*);
    return bytes;
}
