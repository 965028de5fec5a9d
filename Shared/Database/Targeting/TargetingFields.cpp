/*
 * Translates an action's targeting between three forms: the field rows of a DatabaseObject, one
 * immutable TargetingData object held in data_, and the elements of a cache XML. The constructor
 * and ReadCache decide which kind is present and go through the setters, which replace data_ as a
 * whole; Write and WriteCache send the current kind out again. A null data_ stands for no
 * targeting, so code that needs a particular kind checks the method or the cast first.
 */
#include "Database/Targeting/TargetingFields.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/Pipeline/UTF8Text.h"
#include "Sharewell/XML/XMLNode.h"
#include "Sharewell/XML/XMLWriter.h"

namespace {

// Compared as a whole with a groups text, including the two line feeds at its end.
const char kCustomRelevanceMarker[] = "Custom VNTAPI relevance\n\n";

// The text of the last row of exactly that name; "" when none.
std::string LastFieldText(const DatabaseObject& object, const char* name) {
    std::string text;
    for (const DatabaseField& field : object.Fields) {
        // No early exit, so a later row of the same name replaces an earlier one.
        if (field.Name == name) text = field.GetText();
    }
    return text;
}

std::string ChildText(const XMLNode& element, const char* name) {
    const XMLNode* child = element.FindChild(name);
    return child ? FromUTF8Text(ConstData(child->GetText())) : std::string();
}

void WriteChild(XMLWriter& writer, const char* name, const std::string& ansi) {
    writer.StartElement(name);
    writer.WriteText(ConstData(ToUTF8Text(ConstData(ansi))));
    writer.EndElement();
}

// Gives the same CR LF form as the "TargetByListText" field, so ParseNameListText reads both.
std::string JoinNames(const ComputerNameSet& names) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) text += "\r\n";
        text += name;
    }
    return text;
}

}  // namespace

// The first pass looks for rows that belong to one particular kind, the second for a bare
// relevance. If rows of several kinds are present, the last one in field order wins, because each
// setter replaces the previous result. An error in the search definition's XML leaves the
// constructor as an exception.
TargetingFields::TargetingFields(const DatabaseObject& object) {
    for (const DatabaseField& field : object.Fields) {
        if (field.Name == "GroupSpecificationXML") {
            SearchFilter filter = SearchFilter::FromXML(ConstData(field.Contents));
            for (const DatabaseField& other : object.Fields) {
                // This row overrides the join attribute inside the XML. It is compared with
                // "True", capitalized, whereas the XML attribute uses "true".
                if (other.Name == "GroupJoinByIntersection") filter.JoinByIntersection = other.GetText() == "True";
            }
            // The relevance is looked up over the whole object, so it may stand before or after
            // the row that names the kind.
            SetAutoGroup(LastFieldText(object, "Relevance"), filter);
        } else if (field.Name == "SelectedComputerList") {
            SetComputerIDs(ParseIDListText(field.GetText()));
        } else if (field.Name == "SelectedGroups") {
            SetPropertyTargeting(LastFieldText(object, "TargetRelevance"), field.GetText());
        } else if (field.Name == "TargetByListText") {
            SetNames(ParseNameListText(field.GetText()));
        }
    }
    // A relevance row counts as custom targeting only when nothing more specific was found;
    // otherwise it would hide the list, groups or definition it accompanies.
    if (GetTargetingMethod() != Untargeted) return;
    for (const DatabaseField& field : object.Fields) {
        if (field.Name == "TargetRelevance" || field.Name == "Relevance") {
            // Here the first matching row decides, under either name, unlike LastFieldText.
            SetCustomRelevance(field.GetText());
            return;
        }
    }
}

const ComputerIDSet& TargetingFields::GetComputerIDs() const {
    // Static, so that a reference can be returned even when the targeting is of another kind.
    static const ComputerIDSet empty;
    REQUIREMENT(GetTargetingMethod() == ByComputerID);
    const auto ids = AsIDSet();
    // The local pointer goes away on return, but data_ still holds the object. The reference must
    // not be kept past the next setter or ReadCache call.
    return ids ? ids->GetComputerIDs() : empty;
}

const ComputerNameSet& TargetingFields::GetNames() const {
    static const ComputerNameSet empty;
    REQUIREMENT(GetTargetingMethod() == ByList);
    const auto names = AsNameSet();
    return names ? names->GetNames() : empty;
}

// This and the following casts give null for another kind or for no targeting. The result shares
// ownership, so it stays usable after this object is given new targeting.
std::shared_ptr<const IDSetTargetingData> TargetingFields::AsIDSet() const {
    return std::dynamic_pointer_cast<const IDSetTargetingData>(data_);
}
std::shared_ptr<const PropertyTargetingData> TargetingFields::AsProperty() const {
    return std::dynamic_pointer_cast<const PropertyTargetingData>(data_);
}
std::shared_ptr<const NameSetTargetingData> TargetingFields::AsNameSet() const {
    return std::dynamic_pointer_cast<const NameSetTargetingData>(data_);
}
std::shared_ptr<const CustomRelevanceTargetingData> TargetingFields::AsCustomRelevance() const {
    return std::dynamic_pointer_cast<const CustomRelevanceTargetingData>(data_);
}
std::shared_ptr<const AutoGroupTargetingData> TargetingFields::AsAutoGroup() const {
    return std::dynamic_pointer_cast<const AutoGroupTargetingData>(data_);
}

void TargetingFields::SetCustomRelevance(const std::string& relevance) {
    data_ = std::make_shared<const CustomRelevanceTargetingData>(relevance);
}

void TargetingFields::SetPropertyTargeting(const std::string& relevance, const std::string& groups) {
    // The marker in place of groups means that the relevance was entered by hand. The kind becomes
    // ByCustomRelevance and the marker itself is not kept.
    if (groups == kCustomRelevanceMarker) {
        SetCustomRelevance(relevance);
    } else {
        data_ = std::make_shared<const PropertyTargetingData>(relevance, groups);
    }
}

void TargetingFields::SetComputerIDs(const ComputerIDSet& ids) {
    data_ = std::make_shared<const IDSetTargetingData>(ids);
}

void TargetingFields::SetNames(const ComputerNameSet& names) {
    data_ = std::make_shared<const NameSetTargetingData>(names);
}

void TargetingFields::SetAutoGroup(const std::string& relevance, const SearchFilter& filter) {
    data_ = std::make_shared<const AutoGroupTargetingData>(relevance, filter);
}

void TargetingFields::Write(DatabaseObject& object) const {
    if (data_) data_->WriteFields(object);
}

std::string TargetingFields::GetTargetRelevance() const {
    // The check also guards the dereference below, as data_ is null when untargeted.
    if (!REQUIREMENT(GetTargetingMethod() != Untargeted)) return std::string();
    return data_->GetRelevance();
}

// Writes the method number and then the elements of that kind, under the names ReadCache looks
// for. The casts are used without a null check because each class passes its own method number to
// the base, so method and class agree.
void TargetingFields::WriteCache(XMLWriter& writer) const {
    const std::int32_t method = GetTargetingMethod();
    writer.StartElement("TargetingMethod");
    writer.WriteText(NumeralFormatter::NumeralFormatterInt64(method).GetData());
    writer.EndElement();
    switch (method) {
        case Untargeted: break;
        // An empty set is written as an empty text, which ParseIDListText turns back into an empty
        // set, so the method survives without any IDs.
        case ByComputerID: WriteChild(writer, "tl", AsIDSet()->MakeListText()); break;
        case ByProperty:
            WriteChild(writer, "tr", AsProperty()->GetRelevanceText());
            WriteChild(writer, "tg", AsProperty()->GetSelectedGroups());
            break;
        case ByList: WriteChild(writer, "tblt", JoinNames(AsNameSet()->GetNames())); break;
        case ByCustomRelevance: WriteChild(writer, "tr", data_->GetRelevance()); break;
        case ByAutoGroup:
            WriteChild(writer, "tr", data_->GetRelevance());
            // Holds the join attribute and component elements here, but plain text for ByProperty;
            // the method number tells a reader which to expect. SearchType is not part of it.
            writer.StartElement("tg");
            AsAutoGroup()->GetSearchFilter().WriteComponents(writer);
            writer.EndElement();
            break;
    }
}

void TargetingFields::ReadCache(const XMLNode& element) {
    // Done first, so that an element without a method, or with an unknown one, ends up untargeted
    // instead of keeping the old state.
    data_.reset();
    const XMLNode* methodElement = element.FindChild("TargetingMethod");
    if (methodElement == nullptr) return;
    const std::uint32_t method = ParseUInt32Field(ConstData(methodElement->GetText()), "the field \"TargetingMethod\"");
    switch (method) {
        case Untargeted: break;
        case ByComputerID: SetComputerIDs(ParseIDListText(ChildText(element, "tl"))); break;
        case ByProperty:
            // Built directly, not through SetPropertyTargeting: the cached method number already
            // settles the kind, so the groups text is not compared with the marker.
            data_ = std::make_shared<const PropertyTargetingData>(ChildText(element, "tr"), ChildText(element, "tg"));
            break;
        case ByList: SetNames(ParseNameListText(ChildText(element, "tblt"))); break;
        case ByCustomRelevance: SetCustomRelevance(ChildText(element, "tr")); break;
        case ByAutoGroup: {
            SearchFilter filter;
            // Without this element the filter stays at its defaults: no components and no join by
            // intersection.
            if (const XMLNode* groups = element.FindChild("tg")) filter.ReadComponents(*groups);
            SetAutoGroup(ChildText(element, "tr"), filter);
            break;
        }
        // An unknown number is reported and leaves data_ null.
        default: REQUIREMENT(false); break;
    }
}

// The two line feeds belong to the text, as they do in kCustomRelevanceMarker.
std::string AllComputersTargetText() { return "All Computers\n\n"; }
