/*
 * Turns search definitions from XML into SearchFilter objects and back. Reading parses the whole
 * document into a tree, checks the root, maps the type name to its number and builds one
 * SearchComponent per known child element; writing streams the same structure straight to a
 * string. ReadComponents and WriteComponents work on one already chosen element, so the same
 * component format can also live under a different parent. Texts change between UTF-8 and the ANSI
 * code page at this border, and the two name tables tie the stored numbers to the words in the
 * XML.
 */
#include "Database/Targeting/SearchFilter.h"

#include <array>

#include "Database/Targeting/SearchFilterInternal.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextUtilities.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Pipeline/UTF8Text.h"
#include "Sharewell/XML/XMLNode.h"
#include "Sharewell/XML/XMLTreeParser.h"
#include "Sharewell/XML/XMLWriter.h"

namespace {

// The position of a name is its number in SearchFilter::SearchType, so inserting or reordering
// entries changes the meaning of numbers already held.
constexpr std::array<const char*, 10> kSearchTypeNames = {
    "Computer Group",        "Action", "Computer",       "Patchel", "Task", "Analysis", "Baseline",
    "Computer Group Search", "User",   "Unmanaged Asset"};

// Indexed by SearchComparison, so both must keep the same order. Each component form accepts only
// a slice of the table: 0 to 3 for properties, 4 to 5 for relevance, 6 to 7 for groups.
constexpr std::array<const char*, 8> kComparisonNames = {"Contains", "DoesNotContain", "Equals",   "DoesNotEqual",
                                                         "IsTrue",   "IsFalse",        "IsMember", "IsNotMember"};

const char kComponent[] = "SearchComponent";
const char kRelevanceComponent[] = "SearchComponentRelevance";
const char kPropertyComponent[] = "SearchComponentPropertyReference";
const char kGroupComponent[] = "SearchComponentGroupReference";

// These two are compared as whole references when writing: an IntegerID of -9 with a nonzero
// SiteID does not count as kGroupCapability.
const SearchReference kGroupCapability = {-9, 0, 0, 0};
const SearchReference kNamedCapability = {-8, 0, 0, 0};

std::string Utf8(const std::string& ansi) { return ToUTF8Text(ConstData(ansi)); }
std::string Ansi(const std::string& utf8) { return FromUTF8Text(ConstData(utf8)); }

std::string AttributeOrEmpty(const XMLNode& element, const char* name) {
    const std::string* value = element.FindAttribute(name);
    return value ? *value : std::string();
}

std::string ChildTextOrEmpty(const XMLNode& element, const char* name) {
    const XMLNode* child = element.FindChild(name);
    return child ? child->GetText() : std::string();
}

// The comparison whose name is given among codes [first, last]; `fallback`
// for any other name.
std::int32_t ComparisonByName(const std::string& name, std::int32_t first, std::int32_t last, std::int32_t fallback) {
    // The range is inclusive at both ends and must lie within the table. Limiting it keeps a name
    // of another form out: "IsMember" on a property component yields the fallback, not 6.
    for (std::int32_t code = first; code <= last; ++code) {
        if (name == kComparisonNames[static_cast<std::size_t>(code)]) return code;
    }
    return fallback;
}

std::int32_t SignedAttribute(const XMLNode& element, const char* name) {
    const std::string text = AttributeOrEmpty(element, name);
    // Parsed as 64 bits first, so that a number outside the 32-bit range is noticed and becomes 0
    // instead of wrapping to some other ID.
    const std::int64_t value = ParseInt64NumeralWithDefault(ConstData(text), 0);
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<std::int32_t>(value);
}

std::int32_t UnsignedAttribute(const XMLNode& element, const char* name) {
    return static_cast<std::int32_t>(ParseUInt32NumeralWithDefault(ConstData(AttributeOrEmpty(element, name)), 0));
}

SearchReference ReadCapability(const XMLNode* capability) {
    // A missing element gives {0, 0, 0, 0}, which differs from None() with its -4, so the
    // component is still written as a "SearchComponent".
    if (capability == nullptr) return SearchReference{};
    const std::int32_t integerID = SignedAttribute(*capability, "IntegerID");
    // Only -10 and -11 carry further IDs. For other values the extra attributes are dropped, which
    // keeps references equal when they differ only in IDs that have no use there.
    if (integerID == -10) {
        return {integerID, UnsignedAttribute(*capability, "SiteID"), UnsignedAttribute(*capability, "AnalysisID"),
                UnsignedAttribute(*capability, "PropertyID")};
    }
    if (integerID == -11) return {-11, 0, UnsignedAttribute(*capability, "AnalysisID"), 0};
    return {integerID, 0, 0, 0};
}

// Reads the texts the same way for each form, a missing one becoming empty, and then lets the
// element name decide the reference, the comparison and the kind.
SearchComponent ReadComponent(const XMLNode& element) {
    SearchComponent component;
    const std::string capabilityID = AttributeOrEmpty(element, "CapabilityID");
    const std::string comparisonID = AttributeOrEmpty(element, "ComparisonID");
    const std::string comparison = AttributeOrEmpty(element, "Comparison");
    component.PropertyName = Ansi(AttributeOrEmpty(element, "PropertyName"));
    component.GroupName = Ansi(AttributeOrEmpty(element, "GroupName"));
    component.CapabilityName = Ansi(AttributeOrEmpty(element, "CapabilityName"));
    component.SearchText = Ansi(ChildTextOrEmpty(element, "SearchText"));
    // Line breaks become spaces, a CR LF pair giving just one, so "a\r\nb" is held as "a b".
    component.Relevance = FlattenLineBreaks(Ansi(ChildTextOrEmpty(element, "Relevance")));
    if (element.NameIs(kComponent)) {
        // The reference comes in two forms: a "Capability" child element or a single
        // "CapabilityID" number. The attribute wins when it is not empty; WriteComponent produces
        // only the child element.
        if (capabilityID.empty()) {
            component.Reference = ReadCapability(element.FindChild("Capability"));
        } else {
            const std::uint32_t value = ParseUInt32NumeralWithDefault(ConstData(capabilityID), 0);
            // The top twelve unsigned values are the negative IDs -12 to -1 in 32 bits; anything
            // lower is an AnalysisID. So 12 gives {-11, 0, 12, 0}, while 4294967292 is 2^32 - 4
            // and gives {-4, 0, 0, 0}, equal to None().
            component.Reference = value < 4294967284u ? SearchReference{-11, 0, static_cast<std::int32_t>(value), 0}
                                                      : SearchReference{static_cast<std::int32_t>(value), 0, 0, 0};
        }
        // Taken as a plain number without a range check, unlike the named comparisons below, so a
        // value such as 9 is kept and written back.
        component.Comparison = static_cast<std::int32_t>(ParseUInt32NumeralWithDefault(ConstData(comparisonID), 0));
        // Derived from SearchText, not stored in the XML: "42" gives 42, and a text that is no
        // number gives 0.
        component.SearchNumber = ParseUInt32NumeralWithDefault(ConstData(component.SearchText), 0);
        component.Kind = kRelevanceOrCapability;
    } else if (element.NameIs(kRelevanceComponent)) {
        component.Reference = SearchReference::None();
        component.Comparison = ComparisonByName(comparison, kIsTrue, kIsFalse, 0);
        component.Kind = kRelevanceOrCapability;
    } else if (element.NameIs(kPropertyComponent)) {
        component.Comparison = ComparisonByName(comparison, kContains, kDoesNotEqual, 0);
        component.Kind = kPropertyReference;
    } else {
        // Reached for any remaining name. ReadComponents passes on just the four known element
        // names, so here it is the group form.
        component.Comparison = ComparisonByName(comparison, kIsMember, kIsNotMember, 0);
        component.Kind = kGroupReference;
    }
    return component;
}

// A relevance condition and a capability condition share one kind; the None() reference alone
// tells them apart. A "SearchComponent" read with the ID -4 is therefore written as
// "SearchComponentRelevance".
const char* ElementName(const SearchComponent& component) {
    if (component.Kind == kPropertyReference) return kPropertyComponent;
    if (component.Kind == kGroupReference) return kGroupComponent;
    return component.Reference.IsNone() ? kRelevanceComponent : kComponent;
}

void WriteComparisonName(XMLWriter& writer, std::int32_t comparison, std::int32_t first, std::int32_t last) {
    // A comparison outside the slice leaves the attribute out instead of failing. Reading then
    // falls back to 0, so a relevance component with comparison 0 survives the round trip.
    if (comparison >= first && comparison <= last) {
        writer.WriteAttributeText("Comparison", kComparisonNames[static_cast<std::size_t>(comparison)]);
    }
}

void WriteTextElement(XMLWriter& writer, const char* name, const std::string& text) {
    writer.StartElement(name);
    writer.WriteText(ConstData(Utf8(text)));
    writer.EndElement();
}

// Attributes have to come before the first child element, because they belong to the start tag
// that is still open. That is why the names and the comparison are written ahead of the texts.
void WriteComponent(XMLWriter& writer, const SearchComponent& component) {
    const SearchReference& reference = component.Reference;
    writer.StartElement(ElementName(component));
    if (component.Kind == kPropertyReference) {
        writer.WriteAttributeText("PropertyName", ConstData(Utf8(component.PropertyName)));
        WriteComparisonName(writer, component.Comparison, kContains, kDoesNotEqual);
    } else if (component.Kind == kGroupReference) {
        writer.WriteAttributeText("GroupName", ConstData(Utf8(component.GroupName)));
        WriteComparisonName(writer, component.Comparison, kIsMember, kIsNotMember);
    } else if (component.Kind == kRelevanceOrCapability) {
        if (!reference.IsNone()) {
            writer.WriteAttributeText("ComparisonID",
                                      NumeralFormatter::NumeralFormatterInt64(component.Comparison).GetData());
        } else {
            WriteComparisonName(writer, component.Comparison, kIsTrue, kIsFalse);
        }
        const std::int32_t id = reference.IntegerID;
        // Names are written only for the references listed here. With another ID, such as -5, a
        // PropertyName held in memory does not reach the XML.
        if (id == -10 || id == -8 || id == -11) {
            writer.WriteAttributeText("PropertyName", ConstData(Utf8(component.PropertyName)));
        } else if (reference == kGroupCapability) {
            writer.WriteAttributeText("GroupName", ConstData(Utf8(component.GroupName)));
        }
        if (reference == kGroupCapability || reference == kNamedCapability) {
            writer.WriteAttributeText("CapabilityName", ConstData(Utf8(component.CapabilityName)));
        }
    }
    // A group component consists of attributes alone; its SearchText and Relevance are not
    // written.
    if (component.Kind != kGroupReference) {
        // A property component normally has the default reference {0, 0, 0, 0}, which is not
        // None(), so its search text is written too.
        if (!reference.IsNone()) WriteTextElement(writer, "SearchText", component.SearchText);
        if (component.Kind == kRelevanceOrCapability && !reference.IsNone()) {
            const auto number = [](std::int32_t value) { return NumeralFormatter::NumeralFormatterInt64(value); };
            writer.StartElement("Capability");
            writer.WriteAttributeText("IntegerID", number(reference.IntegerID).GetData());
            if (reference.IntegerID == -10) {
                writer.WriteAttributeText("SiteID", number(reference.SiteID).GetData());
                writer.WriteAttributeText("AnalysisID", number(reference.AnalysisID).GetData());
                writer.WriteAttributeText("PropertyID", number(reference.PropertyID).GetData());
            } else if (reference.IntegerID == -11) {
                writer.WriteAttributeText("AnalysisID", number(reference.AnalysisID).GetData());
            }
            writer.EndElement();
        }
        WriteTextElement(writer, "Relevance", component.Relevance);
    }
    writer.EndElement();
}

}  // namespace

std::uint32_t SearchTypeFromName(ConstData name) {
    for (std::size_t type = 0; type < kSearchTypeNames.size(); ++type) {
        // The match is exact, including case: "user" is refused where "User" gives 8.
        if (name.view() == kSearchTypeNames[type]) return static_cast<std::uint32_t>(type);
    }
    throw InvalidSearchFilterType();
}

std::string SearchTypeName(std::uint32_t type) {
    if (type >= kSearchTypeNames.size()) throw InvalidSearchFilterType();
    return kSearchTypeNames[type];
}

SearchFilter SearchFilter::FromXML(ConstData bytes) {
    const std::unique_ptr<XMLNode> root = ParseXMLTree(bytes);
    // Checked before the attribute is read, so a foreign document is reported as such and not as
    // one lacking "SearchType".
    if (!root->NameIs("SearchFilter")) throw InvalidSearchDefinitionXML();
    SearchFilter filter;
    filter.SearchType = SearchTypeFromName(ConstData(root->GetAttribute("SearchType")));
    filter.ReadComponents(*root);
    return filter;
}

std::string SearchFilter::ToXML() const {
    std::string text;
    StringReceiver receiver(text);
    XMLWriter writer(receiver, 2);
    writer.WriteDeclaration(true);
    writer.StartElement("SearchFilter");
    writer.WriteAttributeText("SearchType", ConstData(SearchTypeName(SearchType)));
    WriteComponents(writer);
    // Closes the root element, which has no EndElement of its own, so the text is complete only
    // after this call.
    writer.Finish();
    return text;
}

void SearchFilter::ReadComponents(const XMLNode& element) {
    const std::string* join = element.FindAttribute("JoinByIntersection");
    JoinByIntersection = join != nullptr && *join == "true";
    // Replaces earlier components instead of adding to them. SearchType is left as it was; the
    // caller sets it.
    Components.clear();
    for (const auto& child : element.GetChildren()) {
        if (child->NameIs(kComponent) || child->NameIs(kRelevanceComponent) || child->NameIs(kPropertyComponent) ||
            child->NameIs(kGroupComponent)) {
            Components.push_back(ReadComponent(*child));
        }
    }
}

// Call this right after starting the parent element and writing its own attributes, since the
// first thing written is another attribute.
void SearchFilter::WriteComponents(XMLWriter& writer) const {
    writer.WriteAttributeText("JoinByIntersection", JoinByIntersection ? "true" : "false");
    for (const SearchComponent& component : Components) WriteComponent(writer, component);
}

std::size_t SearchFilter::GetMemoryUsage() const {
    std::size_t total = 0;
    for (const SearchComponent& component : Components) {
        // Counts capacities, not lengths, plus a fixed 108 per component: five strings of capacity
        // 15 give 5 * 15 + 108 = 183.
        total += component.SearchText.capacity() + component.Relevance.capacity() +
                 component.CapabilityName.capacity() + component.PropertyName.capacity() +
                 component.GroupName.capacity() + 108;
    }
    return total;
}
