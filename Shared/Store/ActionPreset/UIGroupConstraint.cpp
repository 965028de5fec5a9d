#include "Store/ActionPreset/UIGroupConstraint.h"

#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/Pipeline/UTF8Text.h"
#include "Sharewell/XML/XMLNode.h"
#include "Sharewell/XML/XMLTreeParser.h"
#include "Sharewell/XML/XMLWriter.h"

void WriteUIGroupConstraints(XMLWriter& writer, ConstData elementName, const UIGroupConstraintList& list) {
    writer.StartElement(elementName);
    for (const UIGroupConstraint& constraint : list) {
        switch (constraint.kind) {
            case UIGroupConstraint::Win9xGroup:
                writer.StartElement("Win9xGroup");
                writer.EndElement();
                break;
            case UIGroupConstraint::WinNTGroup:
                writer.StartElement("WinNTGroup");
                writer.EndElement();
                break;
            case UIGroupConstraint::LocalGroup:
                writer.StartElement("LocalGroup");
                writer.WriteAttributeText("Name", ToUTF8Text(constraint.Name));
                writer.EndElement();
                break;
            case UIGroupConstraint::DomainGroup:
                writer.StartElement("DomainGroup");
                writer.WriteAttributeText("Name", ToUTF8Text(constraint.Name));
                writer.WriteAttributeText("Sid", ToUTF8Text(constraint.Sid));
                writer.EndElement();
                break;
            default: REQUIREMENT(false); break;
        }
    }
    writer.EndElement();
}

void ReadUIGroupConstraints(const XMLNode& parent, ConstData elementName, UIGroupConstraintList& list) {
    for (const XMLNode* element : parent.FindChildren(elementName)) {
        for (const auto& child : element->GetChildren()) {
            UIGroupConstraint constraint;
            if (child->NameIs("Win9xGroup")) {
                constraint.kind = UIGroupConstraint::Win9xGroup;
            } else if (child->NameIs("WinNTGroup")) {
                constraint.kind = UIGroupConstraint::WinNTGroup;
            } else if (child->NameIs("LocalGroup")) {
                constraint.kind = UIGroupConstraint::LocalGroup;
                constraint.Name = FromUTF8Text(child->GetAttribute("Name"));
            } else if (child->NameIs("DomainGroup")) {
                constraint.kind = UIGroupConstraint::DomainGroup;
                constraint.Name = FromUTF8Text(child->GetAttribute("Name"));
                constraint.Sid = FromUTF8Text(child->GetAttribute("Sid"));
            } else {
                REQUIREMENT(false);
                continue;
            }
            list.push_back(std::move(constraint));
        }
    }
}

UIGroupConstraintList ParseUIGroupConstraints(ConstData xmlText) {
    std::unique_ptr<XMLNode> root = ParseXMLTree(xmlText);
    UIGroupConstraintList list;
    ReadUIGroupConstraints(*root, "UIGroupConstraints", list);
    return list;
}
