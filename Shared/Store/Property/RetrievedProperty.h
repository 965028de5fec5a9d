#pragma once
// A retrieved property: a named relevance question every agent answers and
// reports, such as a computer's name. Property objects of the action site
// (content type 5) and the properties of analyses (their templates) are both
// kept as this record, keyed by RetrievedPropertyID: (site, object, 1) for a
// property object, (site, analysis, number) for an analysis property.

#include <cstdint>
#include <optional>
#include <string>

#include "Database/Objects/DatabaseObject.h"
#include "Database/Objects/StoreIdentities.h"
#include "Database/SignedFields/SMIMEFields.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Instant.h"
#include "Store/Patchel/AnalysisTemplate.h"

VNT_DECLARE_EXCEPTION(NoSuchRetrievedPropertyID, DebuggableException);

enum class PropertyKind : std::uint8_t { Reserved = 0, Default = 1, Custom = 2, Analysis = 3 };

class RetrievedProperty {
public:
    enum Flag : std::uint8_t { KeepStatisticsFlag = 1, AnalysisOnlyFlag = 2, HasClientSettingNameFlag = 4 };

    // No signature, no delay, ID (0, 0, 0), empty texts, kind Custom.
    RetrievedProperty() = default;
    // From a property object of the action site: its signature, "Delay",
    // name, and the fields "Question", "IsReserved", "IsDefault",
    // "ClientSettingName", "KeepStatistics" and "AnalysisOnly" ("Yes"
    // exactly sets the flags). An invalid "Delay" raises
    // InvalidTimeInterval.
    explicit RetrievedProperty(const DatabaseObject& object);
    // Property `definition.PropertyID` of the analysis (site, analysis).
    RetrievedProperty(SiteID site, std::int32_t analysis, const AnalysisPropertyDefinition& definition);

    const RetrievedPropertyID& GetID() const { return id_; }
    const std::string& GetName() const { return name_; }
    const std::string& GetQuestion() const { return question_; }
    PropertyKind GetKind() const { return kind_; }
    bool IsAnalysis() const { return kind_ == PropertyKind::Analysis; }
    bool KeepsStatistics() const { return (flags_ & KeepStatisticsFlag) != 0; }
    bool IsAnalysisOnly() const { return (flags_ & AnalysisOnlyFlag) != 0; }
    bool HasClientSettingName() const { return (flags_ & HasClientSettingNameFlag) != 0; }
    const std::string& GetClientSettingName() const { return clientSettingName_; }
    const SMIMEFields& GetSMIMEFields() const { return smime_; }
    const std::optional<TimeInterval>& GetDelaySetting() const { return delay_; }
    // The delay, or an interval of 0 without one.
    TimeInterval GetDelay() const { return delay_.value_or(TimeInterval()); }
    // The site and analysis of the ID; logs a requirement failure for a
    // property that is not an analysis's and answers all the same.
    std::pair<std::int32_t, std::int32_t> GetAnalysisID() const;

    std::uint64_t EstimateMemoryUse() const;

private:
    SMIMEFields smime_;
    std::optional<TimeInterval> delay_;
    RetrievedPropertyID id_;
    std::string name_;
    std::string question_;
    PropertyKind kind_ = PropertyKind::Custom;
    std::uint8_t flags_ = 0;
    std::string clientSettingName_;
};

// The memory measure of the stores' estimates for a text kept with a
// terminating NUL: its length (0 when empty).
inline std::uint64_t GetNulTerminatedLength(const std::string& text) { return text.size(); }
