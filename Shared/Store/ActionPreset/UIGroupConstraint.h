#pragma once
// One user-group condition of action settings: whose logged-on users count
// when the active-user type is "users of groups".

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"

class XMLNode;
class XMLWriter;

struct UIGroupConstraint {
    enum Kind : std::int32_t { Win9xGroup = 0, WinNTGroup = 1, LocalGroup = 2, DomainGroup = 3 };

    std::int32_t kind = Win9xGroup;
    std::string Name;  // LocalGroup and DomainGroup
    std::string Sid;   // DomainGroup

    bool operator==(const UIGroupConstraint&) const = default;
};

using UIGroupConstraintList = std::vector<UIGroupConstraint>;

// The list element: one child per constraint, in list order: an empty
// "Win9xGroup" or "WinNTGroup", a "LocalGroup" with "Name", a "DomainGroup"
// with "Name" and "Sid". A constraint of another kind is written as nothing
// (after a logged requirement failure). Texts are written as UTF-8.
void WriteUIGroupConstraints(XMLWriter& writer, ConstData elementName, const UIGroupConstraintList& list);

// Appends, for every child of every child of `parent` named `elementName`,
// the constraint it describes. A "LocalGroup" or "DomainGroup" without its
// attributes raises NoSuchAttribute; a child of another name is logged as a
// requirement failure and skipped.
void ReadUIGroupConstraints(const XMLNode& parent, ConstData elementName, UIGroupConstraintList& list);

// The list read from the children named "UIGroupConstraints" of the document
// element of an XML text; the XML parser's exception for text that is not XML.
UIGroupConstraintList ParseUIGroupConstraints(ConstData xmlText);
