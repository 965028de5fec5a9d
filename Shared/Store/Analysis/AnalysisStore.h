#pragma once
// The activations of analyses. An activation is a site object of the action
// site (content type 6) that names its analysis by "SourceSiteURL" or
// "SourceSiteID" and "SourcePatchelID"; a later version in the trash
// (ParentID 1) deactivates it. The store keeps every activation it has seen,
// by ID and by the analysis it activates, for the analysis pages (whether
// and by whom an analysis is activated) and the property lists (which
// analyses' properties to show). Activations are replaced, never removed.
// The slot runs on the session's background thread; the store has no lock.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "Database/Objects/DatabaseObject.h"
#include "Database/Objects/StoreIdentities.h"
#include "Database/SignedFields/SMIMEFields.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Time/ZonedTime.h"
#include "Sharewell/Trust/MastheadOperatorList.h"
#include "Store/Site/VNTSiteStore.h"
#include "Store/Task/SignalTasks.h"

VNT_DECLARE_EXCEPTION(NoSuchAnalysisActivationID, DebuggableException);

// Content type 6 on an object other than the site object.
bool IsAnalysisActivation(const DatabaseObject& object);
// The texts differ under ASCII case-insensitive comparison.
bool DiffersIgnoringCase(const std::string& a, const std::string& b);

class AnalysisActivation {
public:
    AnalysisActivation() = default;
    // The numeral errors of a bad "SourceSiteID" or "SourcePatchelID" and
    // InvalidTimeInterval of a bad "Delay" propagate.
    explicit AnalysisActivation(const DatabaseObject& object);

    // (site, analysis) through the site index: the gather URL first, then
    // the old site ID; (-1, -1) when the analysis cannot be named.
    std::pair<SiteID, std::int32_t> GetAnalysisID(const SiteIndex& sites) const;

    std::uint32_t GetID() const { return id_; }
    const std::string& GetName() const { return name_; }
    bool IsActive() const { return active_; }
    const ZonedTime& GetCreationTime() const { return creationTime_; }
    const std::string& GetActivatedBy() const { return activatedBy_; }
    const SMIMEFields& GetSMIMEFields() const { return smime_; }
    const std::optional<TimeInterval>& GetDelay() const { return delay_; }
    const std::optional<std::string>& GetSourceSiteURL() const { return sourceSiteURL_; }
    const std::optional<std::uint32_t>& GetSourceSiteID() const { return sourceSiteID_; }
    const std::optional<std::uint32_t>& GetSourcePatchelID() const { return sourcePatchelID_; }

    std::uint64_t EstimateMemoryUse() const;

private:
    SMIMEFields smime_;
    std::optional<TimeInterval> delay_;
    std::string name_;
    std::optional<std::string> sourceSiteURL_;
    std::optional<std::uint32_t> sourceSiteID_;
    std::optional<std::uint32_t> sourcePatchelID_;
    bool active_ = false;
    std::uint32_t id_ = 0;
    ZonedTime creationTime_;
    std::string activatedBy_;
};

using AnalysisActivationMap = std::unordered_map<std::uint32_t, AnalysisActivation>;
using AnalysisActivationIDs = std::set<std::uint32_t>;

class AnalysisStore {
public:
    // The activations of each analysis that has any.
    using AnalysisMap = std::unordered_map<VNTPatchelID, AnalysisActivationIDs>;

    explicit AnalysisStore(const SiteIndex& sites);
    AnalysisStore(const AnalysisStore&) = delete;
    AnalysisStore& operator=(const AnalysisStore&) = delete;

    // Slot of the action-site store's changes (after the retrieved-property
    // store's); fires the changed signal every time.
    void UpdateAnalysisActivationMap(const DatabaseObjectMap& changed);
    void SendChangedSignal();

    bool HasActivation(std::uint32_t id) const { return activations_.count(id) != 0; }
    // NoSuchAnalysisActivationID when absent.
    const AnalysisActivation& GetActivation(std::uint32_t id) const;
    // The activation that stands for the analysis among those the store's
    // operator sees: the last active one from outside operator sites, else
    // the first active one, else the last inactive one; 0 when none.
    std::uint32_t GetActivationForAnalysis(const VNTPatchelID& analysis) const;
    // The activations of an analysis (empty when none).
    const AnalysisActivationIDs& GetActivationsOfAnalysis(const VNTPatchelID& analysis) const;
    // Whether one of the analysis's activations is active (the property
    // lists show the analysis's properties then).
    bool IsAnalysisActive(const VNTPatchelID& analysis) const;

    const AnalysisActivationMap& GetActivations() const { return activations_; }
    const AnalysisActivationIDs& GetActivationIDs() const { return activationIDs_; }
    const AnalysisMap& GetAnalyses() const { return analyses_; }
    const AnalysisActivation& GetHeartbeatActivation() const { return heartbeat_; }
    const MastheadOperator& GetOperator() const { return operator_; }

    StoreSignal& GetChangedSignal() { return changed_; }

    // "Analysis Store:" of the memory page.
    std::uint64_t EstimateMemoryUse() const;

private:
    MastheadOperator operator_;
    const SiteIndex& sites_;
    AnalysisActivationIDs activationIDs_;
    AnalysisActivationMap activations_;
    AnalysisMap analyses_;
    AnalysisActivation heartbeat_;
    StoreSignal changed_;
};
