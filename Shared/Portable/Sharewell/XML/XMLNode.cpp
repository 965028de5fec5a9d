#include "Sharewell/XML/XMLNode.h"

#include <utility>

#include "Sharewell/XML/XMLErrors.h"

XMLNode::XMLNode(ConstData name, XMLAttributeList attributes)
    : name_(name.view()), attributes_(std::move(attributes)) {}

// Frees the subtree without recursion: each node's children move onto one
// work list before the node goes, so every node is freed with no children
// left and a tree of any depth needs no more stack than a flat one.
XMLNode::~XMLNode() {
    std::vector<std::unique_ptr<XMLNode>> pending = std::move(children_);
    while (!pending.empty()) {
        std::unique_ptr<XMLNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children_) pending.push_back(std::move(child));
        node->children_.clear();
    }
}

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
