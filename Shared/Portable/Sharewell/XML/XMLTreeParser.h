#pragma once
// Building element trees with libxml2. Elements (and attributes) are named
// by their local names: namespace prefixes are dropped and namespace
// declarations are not attributes. Texts are UTF-8 as libxml2 delivers them,
// whatever the document's encoding; entities and character references are
// resolved. Internal entities a DTD declares are expanded within a bound;
// external entities, external DTD subsets and anything else outside the
// document are never loaded.
//
// A document is refused (as an XMLParseError) when it nests elements deeper
// than its limits allow, holds more elements than they allow, an element
// with more attributes or with more text: the tree is then never built past the bound, and a
// start tag past the attribute bound is refused before libxml2 reads it.

#include <cstddef>
#include <memory>
#include <optional>

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/XML/XMLErrors.h"
#include "Sharewell/XML/XMLLimits.h"
#include "Sharewell/XML/XMLNode.h"

// A parser fed with the bytes of one document in chunks of any size. It
// records the first error instead of raising it; after End the caller reads
// the root and can see whether elements were left open.
class XMLTreeParserPL : public DataReceiver {
public:
    explicit XMLTreeParserPL(XMLLimits limits = {});
    ~XMLTreeParserPL() override;
    XMLTreeParserPL(const XMLTreeParserPL&) = delete;
    XMLTreeParserPL& operator=(const XMLTreeParserPL&) = delete;

    // Starts a new document, dropping any previous one. Receive starts one
    // itself when none was begun.
    void Begin() override;
    void Receive(ConstData data) override;
    // Tells the parser that the document is complete.
    void End() override;

    bool HasError() const { return error_.has_value(); }
    // The first error, or null.
    const XMLParseError* GetError() const { return error_ ? &*error_ : nullptr; }
    void ThrowIfError() const;

    // True while some element has been started and not ended.
    bool HasOpenElements() const;
    // The document element, or null when none was started.
    const XMLElementPL* GetRoot() const { return root_.get(); }
    std::unique_ptr<XMLElementPL> TakeRoot() { return std::move(root_); }

    struct Context;  // the libxml2 side, for the callbacks

private:
    void Reset();

    XMLLimits limits_;
    std::unique_ptr<Context> context_;
    std::unique_ptr<XMLElementPL> root_;
    std::optional<XMLParseError> error_;
};

// Parses a whole document into its owned element tree; raises XMLParseError
// when the text is not well-formed (the empty text included) or passes the
// limits.
std::unique_ptr<XMLNode> ParseXMLTree(ConstData text, XMLLimits limits = {});
