#include "Sharewell/XML/XMLNode.h"

#include <utility>

#include "Sharewell/XML/XMLErrors.h"

XMLNode::XMLNode(ConstData name, XMLAttributeList attributes)
    : name_(name.view()), attributes_(std::move(attributes)) {}

// Children are freed one level at a time through their own destructors; the
// trees the program reads are shallow enough for that recursion.
XMLNode::~XMLNode() = default;

bool XMLNode::HasAttribute(ConstData name) const { return FindAttribute(name) != nullptr; }

const std::string& XMLNode::GetAttribute(ConstData name) const {
    if (const std::string* value = FindAttribute(name)) return *value;
    throw NoSuchAttribute(name.ToString());
}

const std::string* XMLNode::FindAttribute(ConstData name) const {
    for (const XMLAttribute& attribute : attributes_) {
        if (attribute.name == name.view()) return &attribute.value;
    }
    return nullptr;
}

void XMLNode::AppendText(ConstData text) { text_.append(text.begin, text.size()); }

XMLNode& XMLNode::AddChild(std::unique_ptr<XMLNode> child) { return *children_.emplace_back(std::move(child)); }

const XMLNode* XMLNode::FindChild(ConstData name) const {
    for (const auto& child : children_) {
        if (child->NameIs(name)) return child.get();
    }
    return nullptr;
}

std::vector<const XMLNode*> XMLNode::FindChildren(ConstData name) const {
    std::vector<const XMLNode*> found;
    for (const auto& child : children_) {
        if (child->NameIs(name)) found.push_back(child.get());
    }
    return found;
}
