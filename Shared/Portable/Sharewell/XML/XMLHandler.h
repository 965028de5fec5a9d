#pragma once
// The event interface of the streaming XML readers, and the attribute list
// that readers and writers share.

#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"

// One attribute as (name, value); the value is plain text, entities decoded.
struct XMLAttribute {
    std::string name;
    std::string value;

    bool operator==(const XMLAttribute&) const = default;
};

// Attributes in document (or writing) order.
using XMLAttributeList = std::vector<XMLAttribute>;

// Receives the events of a streaming reader in document order, on the
// reading thread. Every operation defaults to doing nothing, so a handler
// overrides only what it needs.
class XMLHandler {
public:
    virtual ~XMLHandler();
    virtual void StartElement(ConstData name, const XMLAttributeList& attributes);
    virtual void EndElement(ConstData name);
    virtual void Characters(ConstData text);
    // A processing instruction (the XML declaration included): its target
    // and the text after it.
    virtual void ProcessingInstruction(ConstData target, ConstData data);
};
