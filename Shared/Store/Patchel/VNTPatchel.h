#pragma once
// One item of site content held in the web-reports server's memory: a
// Patchel, a task, a baseline, an analysis or a computer group, built from
// the row of a site object and its named field rows. The constructor gives
// the fields their meaning; after it the record never changes (the store
// replaces a changed item by a new record), so it may be read on any thread.
// Texts are held in the program's ANSI form; the message is kept compressed
// (as UTF-8) and shared between copies.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Database/Objects/DatabaseObject.h"
#include "Database/Objects/StoreIdentities.h"
#include "Database/SignedFields/SMIMEFields.h"
#include "Database/Targeting/TargetingFields.h"
#include "Sharewell/Base/CompressedCString.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Time/Date.h"
#include "Store/ActionPreset/ActionSettings.h"
#include "Store/ActionPreset/ActionSuccessCriteria.h"
#include "Store/Patchel/AnalysisTemplate.h"
#include "Store/Patchel/BaselineComponents.h"
#include "Store/Site/TextHelpers.h"

enum class PatchelKind : std::int32_t { Patchel = 0, Task = 1, Baseline = 2, Analysis = 3, ComputerGroup = 4 };

VNT_DECLARE_EXCEPTION(UnknownPatchelType, DebuggableException);

// The kind of a "patchel type" text (ASCII case ignored); UnknownPatchelType
// for any other text.
PatchelKind ParsePatchelKind(ConstData text);

// The three link texts of an action.
using ActionDescription = LinkText;

// One action offered by a Patchel. Copies are deep.
struct PatchelAction {
    std::string ContentID;
    ActionDescription Description;
    std::string Type;    // the script's MIME type, "text/x-uri" for a plain link
    std::string Script;  // for a plain link, the URL
    std::optional<ActionSuccessCriteria> SuccessCriteria;
    std::unique_ptr<ActionSettings> Settings;

    PatchelAction() = default;
    PatchelAction(const PatchelAction& other);
    PatchelAction& operator=(const PatchelAction& other);
    PatchelAction(PatchelAction&&) = default;
    PatchelAction& operator=(PatchelAction&&) = default;

    // The script when the type is exactly "text/x-uri", else "cid:" and the
    // content ID.
    std::string GetLinkTarget() const;
    std::uint32_t EstimateHeapSize() const;
};

struct WizardLink {
    std::string DataStore;
    std::string Name;
    std::string StartURL;
    std::int32_t Number = 0;

    bool operator==(const WizardLink&) const = default;
};

// Orders properties by site, analysis and property number, each as an
// unsigned number.
struct RetrievedPropertyIDLess {
    bool operator()(const RetrievedPropertyID& a, const RetrievedPropertyID& b) const;
};
using RetrievedPropertyIDSet = std::set<RetrievedPropertyID, RetrievedPropertyIDLess>;

// The session's index from a retrieved property's number to its identity.
using RetrievedPropertyIndex = std::unordered_map<std::uint32_t, RetrievedPropertyID>;

class VNTPatchel {
public:
    enum Flag : std::uint8_t {
        IsActionSiteFlag = 1,
        IsDeletedFlag = 2,
        EvaluateMembershipOnClientFlag = 4,
        HasMessageFieldFlag = 8,
    };

    // An empty record: site and ID -1, kind Patchel.
    VNTPatchel();
    // Builds the record from a row. Throws UnknownPatchelType, the readers'
    // exceptions of the settings, criteria and components fields, the numeral
    // exceptions of a bad "propertyidset" entry or a site name whose last
    // "__" is not followed by a number; no record exists then.
    VNTPatchel(const DatabaseObject& row, const RetrievedPropertyIndex& propertyIndex);
    VNTPatchel(const VNTPatchel& other);
    VNTPatchel& operator=(const VNTPatchel& other);
    VNTPatchel(VNTPatchel&&) = default;
    VNTPatchel& operator=(VNTPatchel&&) = default;

    // Who issued the item and in which site, with its signature.
    const SMIMEFields& GetSMIMEFields() const { return smime_; }
    // How the item targets computers (for a computer group: its members).
    const TargetingFields& GetTargetingFields() const { return targeting_; }
    SiteID GetSiteID() const { return siteID_; }
    std::int32_t GetID() const { return id_; }
    VNTPatchelID GetPatchelID() const { return VNTPatchelID{siteID_, id_}; }
    PatchelKind GetKind() const { return kind_; }
    bool IsAnalysisTemplate() const { return kind_ == PatchelKind::Analysis; }
    // Both log a requirement failure for a record that is not an analysis,
    // and answer the (empty) member all the same.
    const AnalysisPropertyDefinitions& GetAnalysisProperties() const;
    const RetrievedPropertyIDSet& GetAnalysisPropertyIDs() const;
    const AnalysisPropertyDefinitions& GetAnalysisPropertyDefinitions() const { return GetAnalysisProperties(); }
    const RetrievedPropertyIDSet& GetReferencedPropertyIDs() const { return GetAnalysisPropertyIDs(); }

    const std::vector<PatchelAction>& GetActions() const { return actions_; }
    const std::string& GetDefaultAction() const { return defaultAction_; }
    const std::string& GetName() const { return name_; }
    const std::optional<std::string>& GetCategory() const { return category_; }
    const std::optional<std::string>& GetSource() const { return source_; }
    const std::optional<std::string>& GetSourceID() const { return sourceID_; }
    const std::optional<Date>& GetSourceReleaseDate() const { return sourceReleaseDate_; }
    const std::optional<std::string>& GetSourceSeverity() const { return sourceSeverity_; }
    const std::optional<std::int64_t>& GetDownloadSize() const { return downloadSize_; }
    const std::map<std::string, std::string>& GetMIMEHeaders() const { return mimeHeaders_; }
    // The value of a header by its lower-case name, exactly.
    std::optional<std::string> GetMIMEHeader(const std::string& name) const;
    std::optional<std::string> GetCVEHeader() const { return GetMIMEHeader("x-patchel-cve"); }
    std::optional<std::string> GetSANSHeader() const { return GetMIMEHeader("x-patchel-sans"); }
    const std::string& GetBody() const { return body_; }
    const CompressedCString& GetMessage() const { return message_; }
    const std::string& GetFooterHTML() const { return footerHTML_; }
    const std::optional<std::string>& GetSiteBaseName() const { return siteBaseName_; }
    const std::string& GetDeclaredCharset() const { return declaredCharset_; }
    const std::string& GetDigestFileName() const { return digestFileName_; }
    const std::map<std::uint32_t, std::string>& GetRelevance() const { return relevance_; }
    const std::map<std::uint32_t, std::string>& GetParentRelevance() const { return parentRelevance_; }
    const BaselineComponentCollection& GetBaselineComponents() const { return baselineComponents_; }
    const ActionSettings* GetBaselineSettings() const { return baselineSettings_.get(); }
    const std::optional<WizardLink>& GetWizardLink() const { return wizardLink_; }

    std::uint8_t GetFlags() const { return flags_; }
    bool IsActionSite() const { return (flags_ & IsActionSiteFlag) != 0; }
    bool IsDeleted() const { return (flags_ & IsDeletedFlag) != 0; }
    bool EvaluatesMembershipOnClient() const { return (flags_ & EvaluateMembershipOnClientFlag) != 0; }
    bool HasMessageField() const { return (flags_ & HasMessageFieldFlag) != 0; }
    // A computer group whose members the agents decide by its relevance.
    bool IsAutomaticGroup() const { return EvaluatesMembershipOnClient(); }

    std::uint32_t EstimateHeapSize() const;

private:
    SMIMEFields smime_;
    TargetingFields targeting_;
    SiteID siteID_ = -1;
    std::int32_t id_ = -1;
    PatchelKind kind_ = PatchelKind::Patchel;
    AnalysisPropertyDefinitions analysisProperties_;
    RetrievedPropertyIDSet analysisPropertyIDs_;
    std::vector<PatchelAction> actions_;
    std::string defaultAction_;
    std::string name_;
    std::optional<std::string> category_;
    std::optional<std::string> source_;
    std::optional<std::string> sourceID_;
    std::optional<Date> sourceReleaseDate_;
    std::optional<std::string> sourceSeverity_;
    std::optional<std::int64_t> downloadSize_;
    std::map<std::string, std::string> mimeHeaders_;
    std::string body_;
    CompressedCString message_;
    std::string footerHTML_;
    std::optional<std::string> siteBaseName_;
    std::string declaredCharset_;
    std::string digestFileName_;
    std::map<std::uint32_t, std::string> relevance_;
    std::map<std::uint32_t, std::string> parentRelevance_;
    BaselineComponentCollection baselineComponents_;
    std::unique_ptr<ActionSettings> baselineSettings_;
    std::optional<WizardLink> wizardLink_;
    std::uint8_t flags_ = 0;
};

VNT_DECLARE_EXCEPTION(NoSuchVNTPatchelID, DebuggableException);
