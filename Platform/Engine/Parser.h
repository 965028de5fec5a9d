#pragma once
// Turns an expression's text into a checked node tree (the language is
// described in GRAMMAR.md). Every registration the tree uses is looked up
// here, under the registry's shared lock; types are checked as the tree is
// built, and faults raise the parse exceptions of EngineErrors.h.

#include <cstddef>
#include <memory>
#include <string>

#include "Platform/Engine/Nodes.h"

struct ParsedExpression {
    NodePointer root;
    std::size_t slotCount = 0;  // bindings of "it"
};

ParsedExpression ParseExpression(const std::string& text);

// The tree converted to the named type: unchanged when it already is that
// type, else through the cast of that name, else through "string".
// OperationNotDefined or ConversionHasWrongType when there is no way; root
// is taken only on success.
NodePointer CoerceNode(NodePointer& root, const std::string& typeName, const std::string& displayName);

// A writer of the texts of the tree's values, or null when they have none.
std::unique_ptr<TextConverter> MakeTextConverter(const TypeHandle& type);
