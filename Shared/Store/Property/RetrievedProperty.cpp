/*
 * Turns the two sources of retrieved properties into one kind of record. The object constructor
 * picks out the fields it knows by name in a single pass and ignores the others, while the
 * analysis constructor copies a definition and always sets the kind to Analysis, which
 * GetAnalysisID later checks.
 */
#include "Store/Property/RetrievedProperty.h"

#include "Database/Objects/OptionalInterval.h"
#include "Sharewell/Log/RequirementCheck.h"

namespace {

void SetFlag(std::uint8_t& flags, std::uint8_t flag, bool on) {
    // Clearing masks out one bit and leaves the others: with flags 5, flag 1 and on false, the
    // result is 4.
    flags = static_cast<std::uint8_t>(on ? (flags | flag) : (flags & ~flag));
}

}  // namespace

RetrievedProperty::RetrievedProperty(const DatabaseObject& object) : smime_(object) {
    const OptionalInterval delay = ReadDelayField(object);
    if (delay.HasValue()) delay_ = delay.GetValue();
    id_ = RetrievedPropertyID{object.GetSiteID(), static_cast<std::int32_t>(object.ID), 1};
    name_ = object.Name;
    REQUIREMENT(object.IsQuestion());
    for (const DatabaseField& field : object.GetFields()) {
        const std::string& name = field.GetName();
        if (name == "Question") {
            question_ = field.GetText();
        } else if (name == "IsReserved") {
            // The field's presence is enough; its text is not read. If IsDefault follows later in
            // the object, that kind replaces this one, and with neither field the kind stays
            // Custom.
            kind_ = PropertyKind::Reserved;
        } else if (name == "IsDefault") {
            kind_ = PropertyKind::Default;
        } else if (name == "ClientSettingName") {
            SetFlag(flags_, HasClientSettingNameFlag, true);
            clientSettingName_ = field.GetText();
        } else if (name == "KeepStatistics") {
            // Any text but "Yes" clears the flag, so of repeated fields the last one decides.
            SetFlag(flags_, KeepStatisticsFlag, field.GetText() == "Yes");
        } else if (name == "AnalysisOnly") {
            SetFlag(flags_, AnalysisOnlyFlag, field.GetText() == "Yes");
        }
    }
}

RetrievedProperty::RetrievedProperty(SiteID site, std::int32_t analysis, const AnalysisPropertyDefinition& definition)
    : delay_(definition.EvaluationPeriod),
      id_{site, analysis, static_cast<std::int32_t>(definition.PropertyID)},
      name_(definition.Name),
      question_(definition.Relevance),
      kind_(PropertyKind::Analysis),
      flags_(definition.KeepStatistics ? std::uint8_t{KeepStatisticsFlag} : std::uint8_t{0}) {}

std::pair<std::int32_t, std::int32_t> RetrievedProperty::GetAnalysisID() const {
    REQUIREMENT(IsAnalysis());
    return {id_.SiteID, id_.AnalysisID};
}

std::uint64_t RetrievedProperty::EstimateMemoryUse() const {
    return GetNulTerminatedLength(name_) + GetNulTerminatedLength(question_) +
           GetNulTerminatedLength(clientSettingName_) + smime_.GetMemoryUsage();
}
