/*
 * Builds a Patchel from one database row and gives it copying, size estimates and a few checked
 * reads. The constructor works in two steps: a pass over the fields stores simple values at once
 * and collects the numbered ones in FieldPass, then later steps join these into actions, the
 * wizard link, the message, the analysis properties and the baseline components. This way the
 * result does not depend on whether, say, an action's script comes before its content ID. Parsing
 * errors are not caught here, so a bad field can make the construction throw.
 */
#include "Store/Patchel/VNTPatchel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <unordered_map>

#include "Database/Objects/SiteNames.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/Pipeline/UTF8Text.h"
#include "Store/ActionPreset/ActionSettingsXML.h"
#include "Store/Patchel/PatchelDescriptionText.h"
#include "Store/Patchel/USDateText.h"

namespace {

// An action of this type carries, as its script, the property definitions of an analysis.
constexpr const char* kAnalysisTemplateType = "application/x-vantrel-analysis-template";

// Separates what a field means from how it is spelled: "actionsettings" and "settings" share one
// rule.
enum class FieldRule {
    ActionDescription,
    ActionDescriptionContentID,
    ActionDescriptionLink,
    ActionDescriptionPostLink,
    ActionDescriptionPreLink,
    ActionScript,
    ActionSettings,
    ActionType,
    BaselineSettings,
    Body,
    Category,
    ComponentsXML,
    ContentID,
    DeclaredCharset,
    DefaultAction,
    DigestFileName,
    DownloadSize,
    EvaluateMembershipOnClient,
    FooterHTML,
    Message,
    ParentRelevance,
    PatchelType,
    PropertyIDSet,
    Relevance,
    Source,
    SourceID,
    SourceReleaseDate,
    SourceSeverity,
    SuccessCriteria,
    WizardDataStore,
    WizardName,
    WizardStartURL,
};

// The name must be written in lower case, because the constructor folds a field's name before it
// looks it up.
struct FieldEntry {
    std::string_view name;
    FieldRule rule;
};

// Sorted by name in byte order, searched by halving.
constexpr std::array<FieldEntry, 33> kFieldTable = {{
    {"__declaredcharset", FieldRule::DeclaredCharset},
    {"actiondescription", FieldRule::ActionDescription},
    {"actiondescriptioncontentid", FieldRule::ActionDescriptionContentID},
    {"actiondescriptionlink", FieldRule::ActionDescriptionLink},
    {"actiondescriptionpostlink", FieldRule::ActionDescriptionPostLink},
    {"actiondescriptionprelink", FieldRule::ActionDescriptionPreLink},
    {"actionscript", FieldRule::ActionScript},
    {"actionsettings", FieldRule::ActionSettings},
    {"actiontype", FieldRule::ActionType},
    {"baselinesettings", FieldRule::BaselineSettings},
    {"body", FieldRule::Body},
    {"category", FieldRule::Category},
    {"componentsxml", FieldRule::ComponentsXML},
    {"content-id", FieldRule::ContentID},
    {"default action", FieldRule::DefaultAction},
    {"digest file name", FieldRule::DigestFileName},
    {"download size", FieldRule::DownloadSize},
    {"evaluatemembershiponclient", FieldRule::EvaluateMembershipOnClient},
    {"footerhtml", FieldRule::FooterHTML},
    {"message", FieldRule::Message},
    {"parent relevance", FieldRule::ParentRelevance},
    {"patchel type", FieldRule::PatchelType},
    {"propertyidset", FieldRule::PropertyIDSet},
    {"relevance", FieldRule::Relevance},
    {"settings", FieldRule::ActionSettings},
    {"source", FieldRule::Source},
    {"source id", FieldRule::SourceID},
    {"source release date", FieldRule::SourceReleaseDate},
    {"source severity", FieldRule::SourceSeverity},
    {"successcriteria", FieldRule::SuccessCriteria},
    {"wizarddatastore", FieldRule::WizardDataStore},
    {"wizardname", FieldRule::WizardName},
    {"wizardstarturl", FieldRule::WizardStartURL},
}};

// Answers null for an unknown name. The halving relies on the table's order: an entry put in the
// wrong place could be missed without any error. Note that a space sorts before the letters, so
// "source id" stands after "source" and before "sourceid" would.
const FieldEntry* FindField(std::string_view name) {
    auto found = std::lower_bound(kFieldTable.begin(), kFieldTable.end(), name,
                                  [](const FieldEntry& entry, std::string_view key) { return entry.name < key; });
    return (found != kFieldTable.end() && found->name == name) ? &*found : nullptr;
}

std::string LowerCase(const std::string& name) {
    std::string lower = name;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 can have as plain char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// What the field pass collects for the later steps.
struct FieldPass {
    // The maps from here to postLinks are keyed by field number. Being ordered, contentIDs also
    // fixes the ascending order in which the actions are built.
    std::map<std::uint32_t, std::string> contentIDs;
    std::map<std::uint32_t, std::string> actionTypes;
    std::map<std::uint32_t, std::string> actionScripts;
    std::map<std::uint32_t, std::string> preLinks;
    std::map<std::uint32_t, std::string> links;
    std::map<std::uint32_t, std::string> postLinks;
    // Turned round against the other maps, so that an action can find its description number by
    // its content ID; if two fields name the same ID, the later one read wins.
    std::map<std::string, std::uint32_t> descriptionNumbers;  // content ID -> description number
    std::optional<ActionDescription> sharedDescription;
    // Each entry is paired with the content ID it names, which is empty when it names none.
    std::map<std::uint32_t, std::pair<std::string, std::shared_ptr<ActionSettings>>> settings;
    std::map<std::uint32_t, std::pair<std::string, ActionSuccessCriteria>> criteria;
    std::optional<std::string> wizardDataStore;
    std::optional<std::string> wizardName;
    std::optional<std::string> wizardStartURL;
    std::optional<std::string> propertyIDSet;
    std::optional<std::string> componentsXML;
    std::string message;  // raw UTF-8
};

// The settings or success criteria entries of a Patchel, found for an action
// by key: an entry naming a content ID applies to the actions of that ID
// (compared without case), one naming none to the action of its own field
// number, and of the entries that apply the one of the highest field number
// wins.
template <typename Entry>
class EntriesByAction {
public:
    // Keeps pointers into the given map, so the map must outlive this object and must not lose
    // entries meanwhile.
    explicit EntriesByAction(const std::map<std::uint32_t, std::pair<std::string, Entry>>& entries) {
        for (const auto& [number, entry] : entries) {
            if (entry.first.empty())
                byNumber_.emplace(number, Numbered{number, &entry.second});
            else
                byContentID_[Folded(entry.first)] = Numbered{number, &entry.second};  // ascending: the last wins
        }
    }

    // Example: action 2 has the content ID "Action2", entry 2 names no ID and entry 5 names
    // "action2". Both apply and entry 5 wins, as 5 > 2. The two numbers are never equal, since an
    // entry goes into just one of the two maps. Null means that no entry applies.
    const Entry* Find(std::uint32_t number, const std::string& contentID) const {
        const Numbered* own = nullptr;
        if (auto found = byNumber_.find(number); found != byNumber_.end()) own = &found->second;
        const Numbered* named = nullptr;
        if (!byContentID_.empty()) {
            if (auto found = byContentID_.find(Folded(contentID)); found != byContentID_.end()) named = &found->second;
        }
        if (own == nullptr) return named == nullptr ? nullptr : named->entry;
        if (named == nullptr) return own->entry;
        return (named->number > own->number ? named : own)->entry;
    }

private:
    // ASCII letters folded, as EqualsIgnoringCase compares.
    static std::string Folded(const std::string& text) {
        // Both the stored key and the looked-up key must pass through here, or IDs that differ in
        // case would not meet.
        std::string folded = text;
        for (char& c : folded) c = AsciiLower(c);
        return folded;
    }
    struct Numbered {
        std::uint32_t number = 0;
        const Entry* entry = nullptr;
    };
    std::unordered_map<std::uint32_t, Numbered> byNumber_;
    std::unordered_map<std::string, Numbered> byContentID_;
};

}  // namespace

// Any other text, the empty one included, throws; called from the field pass, that abandons the
// whole Patchel.
PatchelKind ParsePatchelKind(ConstData text) {
    static constexpr std::pair<std::string_view, PatchelKind> kKinds[] = {
        {"Patchel", PatchelKind::Patchel},
        {"Task", PatchelKind::Task},
        {"Baseline", PatchelKind::Baseline},
        {"Analysis", PatchelKind::Analysis},
        {"ComputerGroup", PatchelKind::ComputerGroup},
    };
    for (const auto& [name, kind] : kKinds)
        if (EqualsIgnoringCase(text, name)) return kind;
    throw UnknownPatchelType();
}

// Written out because Settings is held by a unique pointer: the copy gets settings of its own, so
// changing one action leaves the other as it was.
PatchelAction::PatchelAction(const PatchelAction& other)
    : ContentID(other.ContentID),
      Description(other.Description),
      Type(other.Type),
      Script(other.Script),
      SuccessCriteria(other.SuccessCriteria),
      Settings(other.Settings ? std::make_unique<ActionSettings>(*other.Settings) : nullptr) {}

PatchelAction& PatchelAction::operator=(const PatchelAction& other) {
    // Copies first and then moves the copy in, so a copy that throws leaves this action unchanged.
    // The move assignment must stay declared, or this line would call itself.
    if (this != &other) *this = PatchelAction(other);
    return *this;
}

// For a "text/x-uri" action the script is itself the link target; any other action is linked by
// content ID, so "Action1" gives "cid:Action1". The type is compared with its case here.
std::string PatchelAction::GetLinkTarget() const { return Type == "text/x-uri" ? Script : "cid:" + ContentID; }

// Counts text lengths and the separately allocated settings, but not the action object itself,
// whose size VNTPatchel::EstimateHeapSize adds.
std::uint32_t PatchelAction::EstimateHeapSize() const {
    std::size_t bytes = ContentID.size() + Description.beforeLink.size() + Description.linkText.size() +
                        Description.afterLink.size() + Type.size() + Script.size();
    if (SuccessCriteria) bytes += sizeof(ActionSuccessCriteria) + SuccessCriteria->EstimateHeapUsage();
    if (Settings) bytes += sizeof(ActionSettings) + Settings->EstimateHeapUsage();
    return static_cast<std::uint32_t>(bytes);
}

// Orders by site, then analysis, then property. The IDs are compared as unsigned, so negative ones
// come after the positive: -3 counts as 4294967293.
bool RetrievedPropertyIDLess::operator()(const RetrievedPropertyID& a, const RetrievedPropertyID& b) const {
    auto key = [](const RetrievedPropertyID& id) {
        return std::make_tuple(static_cast<std::uint32_t>(id.SiteID), static_cast<std::uint32_t>(id.AnalysisID),
                               static_cast<std::uint32_t>(id.PropertyID));
    };
    return key(a) < key(b);
}

VNTPatchel::VNTPatchel() = default;

// Written out because baselineSettings_ is a unique pointer and needs a deep copy. A field added
// to the class must be added here too, or copies would silently lose its value.
VNTPatchel::VNTPatchel(const VNTPatchel& other)
    : smime_(other.smime_),
      targeting_(other.targeting_),
      siteID_(other.siteID_),
      id_(other.id_),
      kind_(other.kind_),
      analysisProperties_(other.analysisProperties_),
      analysisPropertyIDs_(other.analysisPropertyIDs_),
      actions_(other.actions_),
      defaultAction_(other.defaultAction_),
      name_(other.name_),
      category_(other.category_),
      source_(other.source_),
      sourceID_(other.sourceID_),
      sourceReleaseDate_(other.sourceReleaseDate_),
      sourceSeverity_(other.sourceSeverity_),
      downloadSize_(other.downloadSize_),
      mimeHeaders_(other.mimeHeaders_),
      body_(other.body_),
      message_(other.message_),
      footerHTML_(other.footerHTML_),
      siteBaseName_(other.siteBaseName_),
      declaredCharset_(other.declaredCharset_),
      digestFileName_(other.digestFileName_),
      relevance_(other.relevance_),
      parentRelevance_(other.parentRelevance_),
      baselineComponents_(other.baselineComponents_),
      baselineSettings_(other.baselineSettings_ ? std::make_unique<ActionSettings>(*other.baselineSettings_) : nullptr),
      wizardLink_(other.wizardLink_),
      flags_(other.flags_) {}

VNTPatchel& VNTPatchel::operator=(const VNTPatchel& other) {
    // As for PatchelAction: the copy is complete before anything in this object changes, and the
    // last step relies on the move assignment.
    if (this != &other) *this = VNTPatchel(other);
    return *this;
}

VNTPatchel::VNTPatchel(const DatabaseObject& row, const RetrievedPropertyIndex& propertyIndex)
    : smime_(row), targeting_(row), siteID_(row.GetSiteID()), id_(static_cast<std::int32_t>(row.ID)), name_(row.Name) {
    if (EqualsIgnoringCase(row.Sitename, kActionSiteName)) flags_ |= IsActionSiteFlag;
    // Parent 1 is where deleted objects are kept, so such a row still gives a Patchel, but a
    // flagged one.
    if (row.ParentID == 1) flags_ |= IsDeletedFlag;
    // Assumed at first and taken back below when the message turns out to be empty.
    flags_ |= HasMessageFieldFlag;

    FieldPass pass;
    for (const DatabaseField& field : row.Fields) {
        // Folding the name makes "Patchel Type" and "patchel type" the same field.
        const std::string name = LowerCase(field.Name);
        const std::string text = field.GetText();
        const FieldEntry* entry = FindField(name);
        if (entry == nullptr) {
            // Other unknown fields are ignored. A name such as "MIME_x-example" is kept under
            // "x-example", without its prefix and in lower case.
            if (name.compare(0, 5, "mime_") == 0) mimeHeaders_[name.substr(5)] = text;
            continue;
        }
        const std::uint32_t number = field.Number;
        switch (entry->rule) {
            // When a name and number occur twice, the later field replaces the earlier, here and
            // in the other numbered maps.
            case FieldRule::Relevance: relevance_[number] = text; break;
            case FieldRule::ParentRelevance: parentRelevance_[number] = text; break;
            case FieldRule::Body: body_ = text; break;
            case FieldRule::ContentID: pass.contentIDs[number] = text; break;
            case FieldRule::DownloadSize:
                // An empty text means that no size is given, which is kept apart from a size of 0.
                if (text.empty())
                    downloadSize_.reset();
                else
                    downloadSize_ = ParseByteSizeText(text);
                break;
            case FieldRule::Category: category_ = text; break;
            case FieldRule::Source: source_ = text; break;
            case FieldRule::SourceID: sourceID_ = text; break;
            case FieldRule::SourceReleaseDate: sourceReleaseDate_ = ParseSourceReleaseDate(text); break;
            case FieldRule::SourceSeverity: sourceSeverity_ = text; break;
            case FieldRule::DefaultAction: defaultAction_ = text; break;
            case FieldRule::PatchelType: kind_ = ParsePatchelKind(text); break;
            case FieldRule::WizardDataStore: pass.wizardDataStore = text; break;
            case FieldRule::WizardName: pass.wizardName = text; break;
            case FieldRule::WizardStartURL: pass.wizardStartURL = text; break;
            case FieldRule::PropertyIDSet: pass.propertyIDSet = text; break;
            // Takes the stored bytes, not the decoded text, because the message is kept as UTF-8.
            case FieldRule::Message: pass.message = field.Contents; break;
            case FieldRule::DeclaredCharset: declaredCharset_ = text; break;
            case FieldRule::DigestFileName: digestFileName_ = text; break;
            case FieldRule::EvaluateMembershipOnClient:
                // Any text other than "true" clears the flag, so the last such field decides.
                if (EqualsIgnoringCase(text, "true"))
                    flags_ |= EvaluateMembershipOnClientFlag;
                else
                    flags_ &= static_cast<std::uint8_t>(~EvaluateMembershipOnClientFlag);
                break;
            case FieldRule::BaselineSettings: baselineSettings_ = ParseBaselineSettings(field.Contents); break;
            case FieldRule::ComponentsXML: pass.componentsXML = field.Contents; break;
            case FieldRule::FooterHTML: footerHTML_ = text; break;
            // This field's number is not used: one description serves all actions of the Patchel
            // and goes before the other forms.
            case FieldRule::ActionDescription: pass.sharedDescription = SplitLinkText(text); break;
            case FieldRule::ActionDescriptionPreLink: pass.preLinks[number] = text; break;
            case FieldRule::ActionDescriptionLink: pass.links[number] = text; break;
            case FieldRule::ActionDescriptionPostLink: pass.postLinks[number] = text; break;
            case FieldRule::ActionScript: pass.actionScripts[number] = text; break;
            case FieldRule::ActionType: pass.actionTypes[number] = text; break;
            case FieldRule::ActionDescriptionContentID: pass.descriptionNumbers[text] = number; break;
            case FieldRule::ActionSettings: {
                auto [contentID, settings] = ParseActionSettingsWithContentID(field.Contents);
                pass.settings[number] = {contentID, std::shared_ptr<ActionSettings>(std::move(settings))};
                break;
            }
            case FieldRule::SuccessCriteria:
                pass.criteria[number] = ParseSuccessCriteriaWithContentID(field.Contents);
                break;
        }
    }

    // The actions, one per content ID in ascending field number, then in the
    // order of their description numbers.
    std::optional<ActionDescriptionIndex> bodyDescriptions;  // read once, when an action needs it
    // Built after the field pass, when the maps are complete; both lookups point into pass, which
    // lives to the end of the constructor.
    const EntriesByAction<std::shared_ptr<ActionSettings>> settingsByAction(pass.settings);
    const EntriesByAction<ActionSuccessCriteria> criteriaByAction(pass.criteria);
    std::vector<std::pair<std::uint32_t, PatchelAction>> numbered;
    for (const auto& [number, contentID] : pass.contentIDs) {
        PatchelAction action;
        action.ContentID = contentID;
        auto described = pass.descriptionNumbers.find(contentID);
        // An action without a description number gets 0 and therefore sorts before the numbered
        // ones.
        const std::uint32_t descriptionNumber = described == pass.descriptionNumbers.end() ? 0 : described->second;
        if (pass.sharedDescription) {
            action.Description = *pass.sharedDescription;
        } else if (pass.preLinks.count(descriptionNumber) && pass.links.count(descriptionNumber) &&
                   pass.postLinks.count(descriptionNumber)) {
            action.Description = ActionDescription{pass.preLinks[descriptionNumber], pass.links[descriptionNumber],
                                                   pass.postLinks[descriptionNumber]};
        } else {
            // Waits until an action needs it, as many Patchels may never do, and relies on body_
            // being final after the field pass.
            if (!bodyDescriptions) bodyDescriptions.emplace(body_);
            action.Description = bodyDescriptions->Describe(contentID);
        }
        // Type and script are found by the number of the content ID field, not by the description
        // number, which serves the description and the order.
        if (auto type = pass.actionTypes.find(number); type != pass.actionTypes.end()) action.Type = type->second;
        if (auto script = pass.actionScripts.find(number); script != pass.actionScripts.end())
            action.Script = script->second;
        if (const auto* criteria = criteriaByAction.Find(number, contentID)) action.SuccessCriteria = *criteria;
        if (const auto* settings = settingsByAction.Find(number, contentID))
            action.Settings = std::make_unique<ActionSettings>(**settings);
        numbered.emplace_back(descriptionNumber, std::move(action));
    }
    // Stable, so that actions with the same description number stay in field order. With content
    // IDs A (field 1) and B (field 2) and description numbers 2 for A and 1 for B, the result is
    // B, A.
    std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    actions_.reserve(numbered.size());
    for (auto& [number, action] : numbered) actions_.push_back(std::move(action));

    // A link needs all three fields to be present; with one missing, no link is made.
    if (pass.wizardDataStore && pass.wizardName && pass.wizardStartURL)
        wizardLink_ = WizardLink{*pass.wizardDataStore, *pass.wizardName, *pass.wizardStartURL, 0};
    // Plain ASCII is stored as an empty charset, the same as when none is declared.
    if (EqualsIgnoringCase(declaredCharset_, "us-ascii")) declaredCharset_.clear();

    // An empty message field counts as none: the message is then drawn from the body and the flag
    // tells the two cases apart.
    if (pass.message.empty()) {
        flags_ &= static_cast<std::uint8_t>(~HasMessageFieldFlag);
        message_ = CompressedCString::CompressedCStringFromText(ToUTF8Text(ExtractPatchelDescription(body_)));
    } else {
        message_ = CompressedCString::CompressedCStringFromText(pass.message);
    }

    // Must follow the field pass and the building of actions, as it needs both the final kind and
    // the actions in order.
    if (kind_ == PatchelKind::Analysis) {
        for (const PatchelAction& action : actions_) {
            if (!EqualsIgnoringCase(action.Type, kAnalysisTemplateType)) continue;
            ReadAnalysisTemplate(action.Script, analysisProperties_);
            for (const AnalysisPropertyDefinition& definition : analysisProperties_)
                analysisPropertyIDs_.insert(
                    RetrievedPropertyID{siteID_, id_, static_cast<std::int32_t>(definition.PropertyID)});
            // Just the first template action is read; later ones add no properties.
            break;
        }
        // Used when no template gave any property. The list holds numbers that each end in a tab:
        // in "12\t15\t" the first tab is at 2 and gives 12, then start moves to 3 and the tab at 5
        // gives 15. A number that the index does not know is left out.
        if (analysisPropertyIDs_.empty() && pass.propertyIDSet) {
            const std::string& list = *pass.propertyIDSet;
            std::size_t start = 0;
            for (std::size_t tab = list.find('\t'); tab != std::string::npos; tab = list.find('\t', start)) {
                const std::uint32_t number = ParseUInt32Numeral(ConstData(list.data() + start, tab - start));
                if (auto found = propertyIndex.find(number); found != propertyIndex.end())
                    analysisPropertyIDs_.insert(found->second);
                start = tab + 1;
            }
        }
    }

    if (pass.componentsXML && !pass.componentsXML->empty())
        baselineComponents_ = ParseBaselineComponentCollection(*pass.componentsXML);

    // Reduces a name such as "Updates__2" to "Updates", so the base name stays the same when the
    // site's number rises. For the action site it stays unset.
    if (!IsActionSite()) siteBaseName_ = SplitDecoratedSiteName(row.Sitename).first;
}

const AnalysisPropertyDefinitions& VNTPatchel::GetAnalysisProperties() const {
    // The caller must ask IsAnalysisTemplate first; an empty answer would otherwise hide that the
    // Patchel is of the wrong kind.
    REQUIREMENT(IsAnalysisTemplate());
    return analysisProperties_;
}

const RetrievedPropertyIDSet& VNTPatchel::GetAnalysisPropertyIDs() const {
    REQUIREMENT(IsAnalysisTemplate());
    return analysisPropertyIDs_;
}

// The name must be given in lower case and without "mime_", as the constructor stores it; nothing
// is folded here.
std::optional<std::string> VNTPatchel::GetMIMEHeader(const std::string& name) const {
    auto found = mimeHeaders_.find(name);
    if (found == mimeHeaders_.end()) return std::nullopt;
    return found->second;
}

// A rough figure: text lengths plus flat allowances for optional values and map entries, leaving
// out the object's own size. A category "Fix" adds 32 + 3 = 35 bytes.
std::uint32_t VNTPatchel::EstimateHeapSize() const {
    constexpr std::size_t kOptionalCost = 32;
    constexpr std::size_t kEntryCost = 48;
    std::size_t bytes = smime_.GetMemoryUsage() + targeting_.GetMemoryUsage() + defaultAction_.size() + name_.size() +
                        body_.size() + message_.GetStoredSize() + footerHTML_.size() + declaredCharset_.size() +
                        digestFileName_.size();
    for (const auto* text : {&category_, &source_, &sourceID_, &sourceSeverity_, &siteBaseName_})
        if (*text) bytes += kOptionalCost + (*text)->size();
    if (sourceReleaseDate_) bytes += kOptionalCost;
    if (downloadSize_) bytes += kOptionalCost;
    for (const auto& [header, value] : mimeHeaders_) bytes += kEntryCost + header.size() + value.size();
    for (const auto& [number, text] : relevance_) bytes += kEntryCost + text.size();
    for (const auto& [number, text] : parentRelevance_) bytes += kEntryCost + text.size();
    for (const PatchelAction& action : actions_) bytes += sizeof(PatchelAction) + action.EstimateHeapSize();
    for (const AnalysisPropertyDefinition& definition : analysisProperties_)
        bytes += sizeof(AnalysisPropertyDefinition) + definition.EstimateMemoryUse();
    bytes += analysisPropertyIDs_.size() * kEntryCost;
    // The leading :: is needed, as this method's own name hides the free function.
    bytes += ::EstimateHeapSize(baselineComponents_);
    if (baselineSettings_) bytes += sizeof(ActionSettings) + baselineSettings_->EstimateHeapUsage();
    if (wizardLink_)
        bytes +=
            kOptionalCost + wizardLink_->DataStore.size() + wizardLink_->Name.size() + wizardLink_->StartURL.size();
    return static_cast<std::uint32_t>(bytes);
}
