#pragma once
// The writing side of analyses and retrieved properties: the field rows of
// their site objects and the MIME texts that are signed and propagated, and
// the default properties of a new action site's "Universal Properties"
// analysis. The stores (Store/Analysis, Store/Property) read what these
// write.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Database/Objects/DatabaseObject.h"
#include "Database/SignedFields/IssuingFields.h"
#include "Sharewell/Time/Instant.h"

// A property an analysis reports on: (site, Patchel, property).
struct PropertyReference {
    std::uint32_t siteID = 0;
    std::uint32_t patchelID = 0;
    std::uint32_t propertyID = 0;
};

// One node of the caller's property-result list.
struct PropertyResult {
    std::uint32_t siteID = 0;
    std::uint32_t patchelID = 0;
    std::uint32_t propertyID = 0;
    std::uint32_t resultID = 0;
};

// The result ID of the first node whose three keys equal the reference's.
std::optional<std::uint32_t> FindPropertyResultID(const std::vector<PropertyResult>& results,
                                                  const PropertyReference& reference);

// Site ID to site URL: the sites an activation may name.
using AnalysisSiteList = std::map<std::uint32_t, std::string>;

struct AnalysisActivationContent {
    std::string name;
    std::optional<TimeInterval> evaluationPeriod;
    // With a source Patchel, the site it comes from.
    std::optional<std::uint32_t> sourcePatchelID;
    std::string sourceSiteURL;
    IssuingFields issuing;
    std::map<std::uint32_t, PropertyReference> properties;

    // "Name", the issuing fields, "Delay" (when set), then "SourcePatchelID"
    // and "SourceSiteURL" (with a source Patchel).
    void WriteFields(DatabaseObject& object) const;
    // The activation's MIME text; the heartbeat form for the analysis named
    // exactly "Heartbeat Analysis" without a source Patchel. A reference
    // whose result is not in the list is logged as a failed requirement and
    // left out; one whose site the list lacks is left out silently.
    std::string WriteMIME(std::uint32_t analysisID, const AnalysisSiteList& sites,
                          const std::vector<PropertyResult>& results) const;
};

enum RetrievedPropertyContentKind : std::uint8_t { kReservedProperty = 0, kDefaultProperty = 1, kAnalysisProperty = 3 };

struct RetrievedPropertyContent {
    // Keeps the kind's low five bits; no flags, period or setting name.
    RetrievedPropertyContent(std::string propertyName, std::string propertyRelevance, std::uint8_t propertyKind);

    // Sets the client-setting-name flag; the caller fills the name.
    std::string& MutableClientSettingName();
    bool IsAnalysis() const { return kind == kAnalysisProperty; }

    // "Name", the issuing fields, "Delay", "IsReserved" or "IsDefault",
    // "Question", "ClientSettingName", "KeepStatistics", "AnalysisOnly".
    void WriteFields(DatabaseObject& object) const;

    std::string name;
    std::string relevance;
    std::uint8_t kind = 2;
    bool keepStatistics = false;
    bool analysisOnly = false;
    bool hasClientSettingName = false;
    std::string clientSettingName;
    std::optional<TimeInterval> evaluationPeriod;
    IssuingFields issuing;
};

// The property as an analysis template (an analysis of one property).
std::string MakeRetrievedPropertyMIME(const RetrievedPropertyContent& property, std::uint32_t id);

struct DefaultRetrievedProperty {
    const char* name;
    const char* relevance;
};

// The seven default properties of a new action site, in order.
const std::vector<DefaultRetrievedProperty>& DefaultRetrievedProperties();
// The reserved properties of a new action site in the order of their keys,
// named as the reserved-property table names them.
const std::vector<DefaultRetrievedProperty>& ReservedRetrievedProperties();
