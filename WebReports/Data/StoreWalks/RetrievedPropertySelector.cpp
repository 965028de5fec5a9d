#include "WebReports/Data/StoreWalks/RetrievedPropertySelector.h"

#include <optional>
#include <utility>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Pipeline/URLCodec.h"
#include "Store/Patchel/PatchelStore.h"
#include "Store/Property/ReservedProperties.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Base/Text/TextDigests.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/AnalysisCursors.h"
#include "WebReports/Data/StoreWalks/RetrievedPropertySelectorInternal.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"

RetrievedPropertySelector::RetrievedPropertySelector(std::string propertyName) : name(std::move(propertyName)) {}

RetrievedPropertySelector::RetrievedPropertySelector(PropertyKind propertyKind, std::string propertyName,
                                                     std::string digest)
    : hasKind(true), kind(propertyKind), name(std::move(propertyName)), relevanceDigest(std::move(digest)) {}

RetrievedPropertySelector::RetrievedPropertySelector(const VNTPatchelID& analysis, std::uint32_t index,
                                                     std::string propertyName)
    : hasKind(true),
      kind(PropertyKind::Analysis),
      name(std::move(propertyName)),
      analysisID(analysis),
      propertyIndex(index) {}

PropertyKind RetrievedPropertySelector::GetKind() const {
    if (!hasKind) throw ExceptionPL("Retrieved property type undefined.");
    return kind;
}

RetrievedPropertySelector MakePropertySelector(WebReportsDataContext& context, const RetrievedProperty& property) {
    PropertyKind kind = property.GetKind();
    if (kind == PropertyKind::Analysis) {
        const RetrievedPropertyID& id = property.GetID();
        const VNTPatchelID analysis{id.SiteID, id.AnalysisID};
        const WebReportsDataContext::PatchelHandle found = context.FindPatchel(analysis);
        if (!found.AtEnd() && found->IsAnalysisTemplate() && found->GetAnalysisPropertyIDs().count(id) != 0)
            return RetrievedPropertySelector(analysis, static_cast<std::uint32_t>(id.PropertyID), property.GetName());
        kind = PropertyKind::Custom;
    }
    return RetrievedPropertySelector(kind, property.GetName(), TextDigest(property.GetQuestion()));
}

namespace {

bool IsDefaultOrCustom(PropertyKind kind) { return kind == PropertyKind::Default || kind == PropertyKind::Custom; }

std::optional<RetrievedPropertyID> FindByDigest(const RetrievedPropertySelector& selector,
                                                const RetrievedPropertyStore& store) {
    std::optional<RetrievedPropertyID> first;
    std::size_t count = 0;
    for (const auto& [id, property] : store.GetProperties()) {
        if (!IsDefaultOrCustom(property.GetKind()) || property.GetName() != selector.name) continue;
        if (++count == 1) first = id;
    }
    if (count <= 1) return first;
    for (const auto& [id, property] : store.GetProperties())
        if (IsDefaultOrCustom(property.GetKind()) && property.GetName() == selector.name &&
            TextDigest(property.GetQuestion()) == selector.relevanceDigest)
            return id;
    return first;
}

std::optional<RetrievedPropertyID> FindAnalysisProperty(const RetrievedPropertySelector& selector,
                                                        WebReportsSession& session) {
    const PatchelStore& patchels = session.GetPatchelStore();
    if (!patchels.HasPatchel(selector.analysisID)) return std::nullopt;
    const VNTPatchel& analysis = patchels.GetPatchel(selector.analysisID);
    if (!analysis.IsAnalysisTemplate()) return std::nullopt;
    const RetrievedPropertyStore& store = session.GetRetrievedPropertyStore();
    for (const RetrievedPropertyID& id : analysis.GetAnalysisPropertyIDs())
        if (store.HasProperty(id) && static_cast<std::uint32_t>(id.PropertyID) == selector.propertyIndex) return id;
    return std::nullopt;
}

RetrievedPropertyID FindByName(const RetrievedPropertySelector& selector, const RetrievedPropertyStore& store) {
    if (IsReservedPropertyName(selector.name))
        return store.GetReservedPropertyID(static_cast<std::uint32_t>(GetReservedPropertyKey(selector.name)));
    std::optional<RetrievedPropertyID> custom;
    std::optional<RetrievedPropertyID> other;
    for (const auto& [id, property] : store.GetProperties()) {
        if (property.GetName() != selector.name) continue;
        if (property.GetKind() == PropertyKind::Default) return id;
        (property.GetKind() == PropertyKind::Custom ? custom : other) = id;
    }
    if (custom) return *custom;
    if (other) return *other;
    throw NoSuchRetrievedPropertyID();
}

}  // namespace

RetrievedPropertyID FindRetrievedPropertyID(const RetrievedPropertySelector& selector, WebReportsSession& session) {
    const RetrievedPropertyStore& store = session.GetRetrievedPropertyStore();
    if (selector.hasKind) {
        std::optional<RetrievedPropertyID> found;
        switch (selector.kind) {
            case PropertyKind::Reserved: break;  // by name, below
            case PropertyKind::Default:
            case PropertyKind::Custom: found = FindByDigest(selector, store); break;
            case PropertyKind::Analysis: found = FindAnalysisProperty(selector, session); break;
        }
        if (found) return *found;
    }
    return FindByName(selector, store);
}

property_result_lookup_key RetrievedPropertySelection(WebReportsDataContext& context, const RetrievedProperty& property,
                                                      std::int32_t /*databaseID*/) {
    return property_result_lookup_key{MakePropertySelector(context, property), 0, ResultLoadFlags::LoadProperty};
}

// ---- Order ----

namespace {

bool PatchelIDLess(const VNTPatchelID& a, const VNTPatchelID& b) {
    const auto key = [](const VNTPatchelID& id) {
        return std::pair(static_cast<std::uint32_t>(id.ID), static_cast<std::uint32_t>(id.Site));
    };
    return key(a) < key(b);
}

}  // namespace

bool operator<(const RetrievedPropertySelector& a, const RetrievedPropertySelector& b) {
    if (a.hasKind && b.hasKind) {
        if (a.kind != b.kind) return static_cast<std::int32_t>(a.kind) < static_cast<std::int32_t>(b.kind);
        if (a.kind == PropertyKind::Analysis) {
            if (a.analysisID == b.analysisID) return a.propertyIndex < b.propertyIndex;
            return PatchelIDLess(a.analysisID, b.analysisID);
        }
        if (a.kind != PropertyKind::Reserved && a.name == b.name) return a.relevanceDigest < b.relevanceDigest;
    }
    return a.name < b.name;
}

bool operator==(const RetrievedPropertySelector& a, const RetrievedPropertySelector& b) { return !(a < b) && !(b < a); }

// ---- Key texts ----

std::string GetPropertySelectorKey(WebReportsDataContext& context, const RetrievedPropertySelector& selector) {
    const auto encodedName = [&]() {
        return URLEncodeToString(ConstData(selector.name), GetURLUnreservedCharacters());
    };
    switch (selector.GetKind()) {
        case PropertyKind::Reserved: return "Reserved/" + selector.name;
        case PropertyKind::Analysis:
            return "Override/" + context.GetSiteDisplayName(selector.analysisID.Site) + "/" +
                   std::to_string(static_cast<std::uint32_t>(selector.analysisID.ID)) + "/" +
                   std::to_string(selector.propertyIndex);
        case PropertyKind::Default: return "Default/" + encodedName() + "/" + selector.relevanceDigest;
        case PropertyKind::Custom: return "Custom/" + encodedName() + "/" + selector.relevanceDigest;
    }
    return "Unknown/" + encodedName() + "/" + selector.relevanceDigest;
}

std::string NextKeyToken(std::string_view text, std::size_t start, std::size_t& next) {
    if (start >= text.size()) return std::string();
    const std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos || slash == start) return std::string();
    next = slash + 1;
    return std::string(text.substr(start, slash - start));
}

namespace {

// The rest of the text after position `from` (empty beyond its end).
std::string_view RestOf(std::string_view text, std::size_t from) {
    return from >= text.size() ? std::string_view() : text.substr(from);
}

std::optional<RetrievedPropertySelector> ParseOverrideKey(WebReportsDataContext& context, std::string_view text,
                                                          std::size_t afterWord) {
    std::size_t afterSite = afterWord;
    const std::string site = NextKeyToken(text, afterWord, afterSite);
    std::size_t afterPatchel = afterSite;
    const std::string patchel = site.empty() ? std::string() : NextKeyToken(text, afterSite, afterPatchel);
    if (site.empty() || patchel.empty()) return std::nullopt;
    const std::uint32_t patchelID = ParseUInt32Numeral(ConstData(patchel));
    const std::optional<std::int32_t> siteID = context.FindSiteByDisplayName(site);
    if (!siteID) throw NoSuchSiteID();
    const std::uint32_t index = ParseUInt32Numeral(ConstData(RestOf(text, afterPatchel)));
    const VNTPatchelID analysis{*siteID, static_cast<std::int32_t>(patchelID)};
    std::string name;
    const WebReportsDataContext::PatchelHandle found = context.FindPatchel(analysis);
    if (!found.AtEnd()) {
        const RetrievedPropertyID id{analysis.Site, analysis.ID, static_cast<std::int32_t>(index)};
        RetrievedProperty property;
        if (found->GetAnalysisPropertyIDs().count(id) != 0 &&
            context.GetRetrievedProperty(found.GetDatabaseID(), id, property))
            name = property.GetName();
    }
    return RetrievedPropertySelector(analysis, index, std::move(name));
}

}  // namespace

RetrievedPropertySelector ParsePropertySelectorKey(WebReportsDataContext& context, std::string_view text) {
    std::size_t afterWord = 0;
    const std::string word = NextKeyToken(text, 0, afterWord);
    if (word == "Reserved")
        return RetrievedPropertySelector(PropertyKind::Reserved, std::string(RestOf(text, afterWord)), "");
    if (word == "Override") {
        if (std::optional<RetrievedPropertySelector> selector = ParseOverrideKey(context, text, afterWord))
            return *selector;
    } else if (word == "Default" || word == "Custom") {
        std::size_t afterName = afterWord;
        const std::string encoded = NextKeyToken(text, afterWord, afterName);
        std::string name = URLDecodeToString(ConstData(encoded));
        if (!name.empty())
            return RetrievedPropertySelector(word == "Default" ? PropertyKind::Default : PropertyKind::Custom,
                                             std::move(name), std::string(RestOf(text, afterName)));
    } else {
        const std::string name(text);
        if (IsReservedPropertyName(name)) return RetrievedPropertySelector(PropertyKind::Reserved, name, "");
        for (WebReportsDataContext::PropertyHandle property = context.BeginUniversalProperties(); !property.AtEnd();
             ++property) {
            const RetrievedProperty& found = property->second;
            if (found.GetName() == name && IsDefaultOrCustom(found.GetKind()))
                return RetrievedPropertySelector(found.GetKind(), name, TextDigest(found.GetQuestion()));
        }
    }
    return RetrievedPropertySelector(std::string(text));
}

std::string FormatPropertyValueText(std::string_view propertyName, std::string_view value) {
    if (CompareIgnoringCase(ConstData(propertyName), ConstData("client settings")) == 0)
        return URLDecodeToString(ConstData(value));
    return std::string(value);
}
