#pragma once
// What names a retrieved property across databases. Each database session
// holds the same property (the computer's name, a custom property made in
// several deployments) under an ID of its own; a selector carries what the
// property is (its kind and name, the digest of its relevance for default
// and custom properties, the analysis and index for an analysis property)
// and each session resolves it to its own RetrievedPropertyID.
//
// The walks over one property's results in every database
// (WebReportsDataContext::BeginPropertyResults) take a
// property_result_lookup_key: a selector, the computer of a find and the
// fetch flags handed to the result store.
//
// Pages carry a selector in their parameters as its key text
// (GetPropertySelectorKey): "Reserved/<name>", "Default/<URL-encoded
// name>/<digest>", "Custom/..." the same, or "Override/<site display
// name>/<analysis ID>/<index>"; ParsePropertySelectorKey reads it back (or a
// bare property name).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Database/Objects/StoreIdentities.h"
#include "Store/Property/RetrievedProperty.h"
#include "Store/Property/RetrievedPropertyResultStore.h"

class WebReportsDataContext;
class WebReportsSession;

struct RetrievedPropertySelector {
    // No kind, no name.
    RetrievedPropertySelector() = default;
    // No kind: resolved by name alone.
    explicit RetrievedPropertySelector(std::string propertyName);
    RetrievedPropertySelector(PropertyKind propertyKind, std::string propertyName, std::string digest);
    // The property `index` (the third word of its ID) of the analysis.
    RetrievedPropertySelector(const VNTPatchelID& analysis, std::uint32_t index, std::string propertyName);

    // ExceptionPL "Retrieved property type undefined." without a kind.
    PropertyKind GetKind() const;

    bool hasKind = false;
    PropertyKind kind = PropertyKind::Reserved;
    std::string name;             // as the store holds it (exact case)
    std::string relevanceDigest;  // default and custom kinds: TextDigest of the relevance
    VNTPatchelID analysisID{-1, -1};
    std::uint32_t propertyIndex = 0;
    // Set by the property lists for a property that is universal in some
    // database (the pickers list it under "Global Properties").
    bool isGlobal = false;
};

// The order of selectors: kinds first (when both have one), an analysis's
// properties by analysis (Patchel ID, then site ID) and index, two default
// or custom selectors of one name by their digests, all others by name. A
// selector without a kind therefore equals every selector of its name.
bool operator<(const RetrievedPropertySelector& a, const RetrievedPropertySelector& b);
bool operator==(const RetrievedPropertySelector& a, const RetrievedPropertySelector& b);

// The key text of a selector in parameters and options (above);
// ExceptionPL "Retrieved property type undefined." without a kind.
std::string GetPropertySelectorKey(WebReportsDataContext& context, const RetrievedPropertySelector& selector);
// The selector of a key text or of a bare property name: a reserved name
// gives its reserved selector, a name of a universal default or custom
// property that property's selector, any other text a selector without a
// kind. An "Override" key whose analysis or index is not a decimal number
// raises NotANumeral (NumeralTooLarge beyond 32 bits), one whose site no
// session knows NoSuchSiteID.
RetrievedPropertySelector ParsePropertySelectorKey(WebReportsDataContext& context, std::string_view text);
// The text from `start` up to the next "/", and in `next` the position past
// that slash; "" (and `next` unchanged) when there is no slash after start
// or the slash is right at start.
std::string NextKeyToken(std::string_view text, std::size_t start, std::size_t& next);

// The text a page shows for one value of the named property: the values of
// "client settings" (any case) are URL-encoded setting texts and are shown
// decoded; every other value as it is.
std::string FormatPropertyValueText(std::string_view propertyName, std::string_view value);

// The selector of a store property: an analysis property whose analysis the
// data context shows (and lists the property) names the analysis and index;
// any other analysis property is taken as a custom one; every other kind
// keeps its kind, with the digest of the property's relevance.
RetrievedPropertySelector MakePropertySelector(WebReportsDataContext& context, const RetrievedProperty& property);

// The session's ID of the selector's property. A reserved selector names the
// reserved property; a default or custom one the default or custom property
// of its name (several: the one whose relevance has the digest, else the
// first); an analysis one the analysis's property of its index. When these
// find none, or the selector has no kind, the name decides: a reserved name
// its property, else a default property of the name, else the last custom
// one, else the last of any kind. NoSuchRetrievedPropertyID when nothing
// matches.
RetrievedPropertyID FindRetrievedPropertyID(const RetrievedPropertySelector& selector, WebReportsSession& session);

// What a walk over one property's results in every database is sought by.
struct property_result_lookup_key {
    RetrievedPropertySelector selector;
    ComputerID computer = 0;
    std::uint32_t fetchMode = ResultLoadFlags::LoadProperty;
};
