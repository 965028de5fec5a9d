// Fuzz target of a Patchel record as the web-reports server builds it from a
// site object it reads back: the first byte chooses the form of the rest,
// the row's site and whether it is deleted. In the stored form the rest is
// the object's Fields column, read as the server reads it (and written
// again it must read back the same rows); in the row form it is the field
// rows themselves, each a byte naming one of the fields the record gives a
// meaning (or a name up to a NUL), a byte for its number and the contents
// up to a NUL, so that the settings, success criteria, baseline components,
// analysis template, link texts and dates reach their readers as written.
// A record is refused only for the fields whose readers may refuse it; a
// record built is read whole and copied; its settings and success criteria
// written again read back as what was written, its release date written
// again reads back the same, and the shared link text joined again splits
// the same.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Objects/DatabaseObject.h"
#include "Database/Objects/ObjectFieldsXML.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/XML/XMLWriter.h"
#include "Store/ActionPreset/ActionSettingsXML.h"
#include "Store/Patchel/USDateText.h"
#include "Store/Patchel/VNTPatchel.h"
#include "Store/Site/TextHelpers.h"

namespace {

// The names the record reads, as the site loader stores them.
constexpr const char* kFieldNames[] = {
    "__DeclaredCharset",
    "ActionDescription",
    "ActionDescriptionContentID",
    "ActionDescriptionLink",
    "ActionDescriptionPostLink",
    "ActionDescriptionPreLink",
    "ActionScript",
    "ActionSettings",
    "ActionType",
    "BaselineSettings",
    "Body",
    "Category",
    "ComponentsXML",
    "content-id",
    "Default Action",
    "Digest File Name",
    "Download Size",
    "EvaluateMembershipOnClient",
    "FooterHTML",
    "Message",
    "Parent Relevance",
    "Patchel Type",
    "PropertyIDSet",
    "Relevance",
    "Settings",
    "Source",
    "Source ID",
    "Source Release Date",
    "Source Severity",
    "SuccessCriteria",
    "WizardDataStore",
    "WizardName",
    "WizardStartURL",
    "MIME_x-patchel-cve",
    "Name",
};
constexpr std::size_t kNameCount = sizeof kFieldNames / sizeof kFieldNames[0];

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

std::vector<DatabaseField> TakeRows(FuzzInput& input) {
    std::vector<DatabaseField> rows;
    while (input.Remaining() > 0) {
        const std::size_t choice = input.TakeByte();
        std::string name = choice < kNameCount ? kFieldNames[choice] : std::string(input.TakeField());
        const std::uint32_t number = input.TakeByte();
        rows.emplace_back(std::move(name), number, ConstData(input.TakeField()));
    }
    return rows;
}

void CheckStoredRows(const std::vector<DatabaseField>& rows) {
    std::vector<DatabaseField> again;
    try {
        again = ReadObjectFields(ConstData(SerializeObjectFields(rows)));
    } catch (const std::exception&) {
        __builtin_trap();  // rows read from a column must be written and read again
    }
    if (again != rows) __builtin_trap();
}

template <typename Write>
std::string Document(const char* root, Write&& write) {
    std::string text;
    StringReceiver receiver(text);
    XMLWriter writer(receiver, 2);
    writer.StartElement(ConstData(root));
    write(writer);
    writer.Finish();
    return text;
}

std::string WriteSettings(const ActionSettings& settings) {
    return Document("ActionSettings",
                    [&](XMLWriter& writer) { WriteActionSettingsXML(writer, ConstData("Settings"), settings); });
}

std::string WriteCriteria(const ActionSuccessCriteria& criteria) {
    return Document("ActionSuccessCriteria", [&](XMLWriter& writer) {
        WriteSuccessCriteriaXML(writer, ConstData("SuccessCriteria"), criteria);
    });
}

// The writer leaves out what a flag turns off (a time range's times without
// the range, say), so a record read back holds the defaults there: from the
// first read of what was written on, writing and reading keep the record.
void CheckSettings(const ActionSettings& settings) {
    const std::string written = WriteSettings(settings);
    std::unique_ptr<ActionSettings> again;
    std::unique_ptr<ActionSettings> third;
    try {
        again = ParseActionSettingsWithContentID(ConstData(written)).second;
        third = ParseActionSettingsWithContentID(ConstData(WriteSettings(*again))).second;
    } catch (const std::exception&) {
        __builtin_trap();  // settings the program wrote must read
    }
    if (WriteSettings(*again) != written) __builtin_trap();
    ActionSettingsValues expected = again->Values();
    expected.BaseTime = third->GetBaseTime();
    if (!(third->Values() == expected) || third->GetLocks() != again->GetLocks()) __builtin_trap();
}

void CheckCriteria(const ActionSuccessCriteria& criteria) {
    const std::string written = WriteCriteria(criteria);
    try {
        const ActionSuccessCriteria again = ParseSuccessCriteriaWithContentID(ConstData(written)).second;
        if (WriteCriteria(again) != written) __builtin_trap();
        if (!(ParseSuccessCriteriaWithContentID(ConstData(WriteCriteria(again))).second == again)) __builtin_trap();
    } catch (const std::exception&) {
        __builtin_trap();  // criteria the program wrote must read
    }
}

void CheckDate(const Date& date) {
    const std::string year = std::to_string(date.year);
    const std::string numeric = std::string(4 - std::min<std::size_t>(year.size(), 4), '0') + year + "-" +
                                std::to_string(date.month) + "-" + std::to_string(date.day);
    const std::string written = std::string(kMonths[date.month - 1]) + " " + std::to_string(date.day) + ", " + year;
    if (ParseSourceReleaseDate(ConstData(numeric)) != date || ParseSourceReleaseDate(ConstData(written)) != date)
        __builtin_trap();
}

void CheckLinkTexts(const std::vector<DatabaseField>& rows) {
    for (const DatabaseField& row : rows) {
        if (!EqualsIgnoringCase(ConstData(row.Name), ConstData("ActionDescription"))) continue;
        const LinkText parts = SplitLinkText(ConstData(row.GetText()));
        const std::string joined = parts.beforeLink + "_" + parts.linkText + "_" + parts.afterLink;
        if (!(SplitLinkText(ConstData(joined)) == parts)) __builtin_trap();
    }
}

// Only these make a record fail: a kind, settings, criteria, components,
// property set or analysis template its reader refuses, an issuing time,
// signature or "GroupSpecificationXML" row (the action site's, which the
// issuing and targeting fields read), or a site name whose decoration is no
// number. An unreadable date or download size and every other field are
// no failure.
bool MayRefuse(const DatabaseObject& object) {
    if (object.Sitename == "Updates__x") return true;
    for (const DatabaseField& field : object.Fields) {
        for (const char* refusing :
             {"patchel type", "baselinesettings", "actionsettings", "settings", "successcriteria", "componentsxml",
              "propertyidset", "actionscript", "timeissued", "smime", "groupspecificationxml"})
            if (EqualsIgnoringCase(ConstData(field.Name), ConstData(refusing))) return true;
    }
    return false;
}

void ReadRecord(const VNTPatchel& patchel) {
    std::size_t bytes = patchel.GetMessage().GetText().size() + patchel.GetName().size();
    for (const PatchelAction& action : patchel.GetActions()) {
        bytes += action.GetLinkTarget().size() + action.Description.linkText.size();
        if (action.Settings) CheckSettings(*action.Settings);
        if (action.SuccessCriteria) CheckCriteria(*action.SuccessCriteria);
    }
    if (patchel.GetBaselineSettings()) CheckSettings(*patchel.GetBaselineSettings());
    if (const auto& date = patchel.GetSourceReleaseDate()) {
        if (!date->IsValid()) __builtin_trap();
        CheckDate(*date);
    }
    for (const BaselineComponentGroup& group : patchel.GetBaselineComponents())
        for (const BaselineComponent& component : group.GetComponents()) {
            bytes += component.GetRelevance().size();
            if (const BaselineComponentAction* action = component.GetAction()) {
                bytes += action->ActionScript.text.size();
                if (action->SuccessCriteria) CheckCriteria(*action->SuccessCriteria);
            }
        }
    if (patchel.IsAnalysisTemplate())
        bytes += patchel.GetAnalysisProperties().size() + patchel.GetAnalysisPropertyIDs().size();
    const VNTPatchel copy(patchel);
    if (copy.EstimateHeapSize() != patchel.EstimateHeapSize() ||
        copy.GetActions().size() != patchel.GetActions().size())
        __builtin_trap();
    static_cast<void>(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const RetrievedPropertyIndex kProperties = {{1, RetrievedPropertyID{7, 100, 1}},
                                                       {2, RetrievedPropertyID{7, 100, 2}}};
    static constexpr const char* kSites[] = {"Updates__3", "ActionSite", "actionsite", "Updates__x"};
    FuzzInput input(data, size);
    const std::uint8_t choice = input.TakeByte();
    const bool rowForm = (choice & 1) != 0;
    DatabaseObject object;
    object.SetSiteID(7);
    object.Sitename = kSites[(choice >> 1) & 3];
    object.ID = 40;
    object.IsPatchel = true;
    object.ParentID = (choice & 8) != 0 ? 1 : 0;
    object.Name = "Fuzzed";
    if (rowForm) {
        object.Fields = TakeRows(input);
    } else {
        try {
            object.Fields = ReadObjectFields(ConstData(input.TakeRest()));
        } catch (const std::exception&) {
            return 0;
        }
        CheckStoredRows(object.Fields);
    }
    CheckLinkTexts(object.Fields);
    std::optional<VNTPatchel> patchel;
    try {
        patchel.emplace(object, kProperties);
    } catch (const std::exception&) {
        if (!MayRefuse(object)) __builtin_trap();
        return 0;
    }
    ReadRecord(*patchel);
    return 0;
}
