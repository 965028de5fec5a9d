#pragma once
// One element of a parsed XML tree, owning its children.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/XML/XMLHandler.h"

// An element: its name, its attributes in document order, its character data
// (the text directly inside it, joined) and its child elements in document
// order. Names are compared exactly, case included. Freeing a node frees its
// subtree, without recursion, so a tree of any depth can be freed.
class XMLNode {
public:
    explicit XMLNode(ConstData name, XMLAttributeList attributes = {});
    XMLNode(const XMLNode&) = delete;
    XMLNode& operator=(const XMLNode&) = delete;
    ~XMLNode();

    const std::string& GetName() const { return name_; }
    bool NameIs(ConstData name) const { return name_ == name.view(); }

    const XMLAttributeList& GetAttributes() const { return attributes_; }
    bool HasAttribute(ConstData name) const;
    // The value of the first attribute of that name; NoSuchAttribute when absent.
    const std::string& GetAttribute(ConstData name) const;
    // The value, or null when absent.
    const std::string* FindAttribute(ConstData name) const;

    const std::string& GetText() const { return text_; }
    void AppendText(ConstData text);

    // Adds a child at the end and keeps it; returns it.
    XMLNode& AddChild(std::unique_ptr<XMLNode> child);
    const std::vector<std::unique_ptr<XMLNode>>& GetChildren() const { return children_; }
    std::size_t GetChildCount() const { return children_.size(); }
    // The child at `index`; std::out_of_range past the last.
    const XMLNode& GetChild(std::size_t index) const { return *children_.at(index); }
    // The first child of that name, or null.
    const XMLNode* FindChild(ConstData name) const;
    // Every child of that name, in document order.
    std::vector<const XMLNode*> FindChildren(ConstData name) const;

private:
    std::string name_;
    XMLAttributeList attributes_;
    std::string text_;
    std::vector<std::unique_ptr<XMLNode>> children_;
};

// The element type of XMLTreeParserPL: the same record.
using XMLElementPL = XMLNode;
