/*
 * Describes a retrieved property in terms other than its plain ID, and turns such a description
 * back into an ID within one session. MakePropertySelector records either an analysis with a
 * property number, or a kind, a name and a digest of the question. FindRetrievedPropertyID runs
 * the search that fits the recorded kind and falls back to the name alone when that search finds
 * nothing. The kind-specific searches report a miss as an empty optional, so that only the last
 * step, by name, has to throw.
 */
#include "WebReports/Data/RetrievedPropertySelector.h"

#include <optional>
#include <utility>

#include "Sharewell/Base/Exceptions.h"
#include "Store/Patchel/PatchelStore.h"
#include "Store/Property/ReservedProperties.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreCursors.h"
#include "WebReports/Sessions/WebReportsSession.h"
#include "WebReports/Text/TextDigests.h"

// Leaves the kind open: GetKind throws for such a selector, and FindRetrievedPropertyID goes
// straight to the name.
RetrievedPropertySelector::RetrievedPropertySelector(std::string propertyName) : name(std::move(propertyName)) {}

RetrievedPropertySelector::RetrievedPropertySelector(PropertyKind propertyKind, std::string propertyName,
                                                     std::string digest)
    : hasKind(true), kind(propertyKind), name(std::move(propertyName)), relevanceDigest(std::move(digest)) {}

// The analysis and the number inside it decide the search; the name matters only when that search
// fails.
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
        // The ID must be among the template's own properties, because FindAnalysisProperty later
        // walks that same list and would find nothing for any other number.
        if (!found.AtEnd() && found->IsAnalysisTemplate() && found->GetAnalysisPropertyIDs().count(id) != 0)
            return RetrievedPropertySelector(analysis, static_cast<std::uint32_t>(id.PropertyID), property.GetName());
        // Without its analysis the property is described as a custom one. FindByDigest passes over
        // properties of the Analysis kind, so such a property is found again through FindByName,
        // provided no default or custom property bears its name.
        kind = PropertyKind::Custom;
    }
    return RetrievedPropertySelector(kind, property.GetName(), TextDigest(property.GetQuestion()));
}

namespace {

bool IsDefaultOrCustom(PropertyKind kind) { return kind == PropertyKind::Default || kind == PropertyKind::Custom; }

// Works in two passes so that digests are computed only when a name is ambiguous. The first pass
// counts the default and custom properties of the name, the second compares questions.
std::optional<RetrievedPropertyID> FindByDigest(const RetrievedPropertySelector& selector,
                                                const RetrievedPropertyStore& store) {
    std::optional<RetrievedPropertyID> first;
    std::size_t count = 0;
    for (const auto& [id, property] : store.GetProperties()) {
        if (!IsDefaultOrCustom(property.GetKind()) || property.GetName() != selector.name) continue;
        if (++count == 1) first = id;
    }
    // A single match is returned without a look at its digest, so a selector still finds a
    // property whose question has changed. With no match the optional is empty and the caller goes
    // on by name.
    if (count <= 1) return first;
    for (const auto& [id, property] : store.GetProperties())
        if (IsDefaultOrCustom(property.GetKind()) && property.GetName() == selector.name &&
            TextDigest(property.GetQuestion()) == selector.relevanceDigest)
            return id;
    // Several properties share the name and none has the digest: the first in store order is the
    // answer.
    return first;
}

std::optional<RetrievedPropertyID> FindAnalysisProperty(const RetrievedPropertySelector& selector,
                                                        WebReportsSession& session) {
    const PatchelStore& patchels = session.GetPatchelStore();
    if (!patchels.HasPatchel(selector.analysisID)) return std::nullopt;
    const VNTPatchel& analysis = patchels.GetPatchel(selector.analysisID);
    if (!analysis.IsAnalysisTemplate()) return std::nullopt;
    const RetrievedPropertyStore& store = session.GetRetrievedPropertyStore();
    // An analysis can list a property that the session's store does not hold; such an ID is
    // skipped, since callers expect an ID they can look up there.
    for (const RetrievedPropertyID& id : analysis.GetAnalysisPropertyIDs())
        if (store.HasProperty(id) && static_cast<std::uint32_t>(id.PropertyID) == selector.propertyIndex) return id;
    return std::nullopt;
}

// A reserved name is settled before the store is searched, so an ordinary property of the same
// name is not considered. Otherwise a default property wins at once, then a custom one, then any
// other kind.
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
    // Reached by selectors without a kind, by reserved ones and by those whose own search came
    // back empty.
    return FindByName(selector, store);
}

property_result_lookup_key RetrievedPropertySelection(WebReportsDataContext& context, const RetrievedProperty& property,
                                                      std::int32_t /*databaseID*/) {
    return property_result_lookup_key{MakePropertySelector(context, property), 0, ResultLoadFlags::LoadProperty};
}
