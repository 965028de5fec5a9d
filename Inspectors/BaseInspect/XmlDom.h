#pragma once
// XML DOM inspectors: "xml document" of a string parses it; node properties
// navigate the tree, read names, types, values, text and markup, look up
// attributes and run XPath queries. Documents are libxml2 trees shared by the
// values that refer to them.

#include <libxml/tree.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Inspectors/BaseInspect/BaseValues.h"
#include "Inspectors/Frame/InspectorRegistrations.h"
#include "Sharewell/Base/Exceptions.h"

// A failing DOM call, with the result code the component interface of the
// original platform gave for it.
class XmlDomCallFailed : public DebuggableException {
public:
    XmlDomCallFailed(std::uint32_t code, std::string text) : code_(code), text_(std::move(text)) {}
    std::uint32_t GetCode() const noexcept { return code_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::uint32_t code_;
    std::string text_;
};

inline constexpr std::uint32_t kXmlDomInvalidPointer = 0x80004003;  // a collection that does not exist
inline constexpr std::uint32_t kXmlDomFailure = 0x80004005;         // a query that cannot run
inline constexpr std::uint32_t kXmlDomTypeMismatch = 0x80020005;    // a node value that is no text

// One parsed document and its query settings, alive while a value refers to
// it. Reference counts are atomic; the tree itself is only read.
class XmlDocumentShare {
public:
    // The document of a text (cut at its first NUL byte); null when the text
    // is not well-formed XML. Nothing outside the text is ever loaded.
    static XmlDocumentShare* Parse(ConstData text);

    XmlDocumentShare(const XmlDocumentShare&) = delete;
    XmlDocumentShare& operator=(const XmlDocumentShare&) = delete;

    void AddReference() noexcept { references_.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept;

    xmlDocPtr Document() const { return document_; }
    xmlNodePtr DocumentNode() const { return reinterpret_cast<xmlNodePtr>(document_); }

    // The settings the next query runs with; each query sets both.
    void SetSelectionLanguage(std::string language) { selectionLanguage_ = std::move(language); }
    void SetSelectionNamespaces(std::string declarations) { selectionNamespaces_ = std::move(declarations); }
    const std::string& GetSelectionLanguage() const { return selectionLanguage_; }
    const std::string& GetSelectionNamespaces() const { return selectionNamespaces_; }

private:
    explicit XmlDocumentShare(xmlDocPtr document) : document_(document) {}
    ~XmlDocumentShare();

    std::atomic<long> references_{1};
    xmlDocPtr document_;
    std::string selectionLanguage_ = "XSLPattern";
    std::string selectionNamespaces_;
};

// The value of "xml dom node": the document (one reference) and the node.
class XmlDomNode {
public:
    XmlDomNode() = default;
    // Takes a reference on the document; NoSuchObject for a null node.
    XmlDomNode(XmlDocumentShare* document, xmlNodePtr node);
    XmlDomNode(const XmlDomNode& other);
    XmlDomNode& operator=(const XmlDomNode& other);
    ~XmlDomNode();

    XmlDocumentShare* GetDocument() const { return document_; }
    xmlNodePtr GetNode() const { return node_; }

private:
    XmlDocumentShare* document_ = nullptr;
    xmlNodePtr node_ = nullptr;
};

// The value of "xml dom document", whose base type is "xml dom node": the
// document seen as a node, then the document once more.
class XmlDomDocument {
public:
    XmlDomDocument() = default;
    // Takes the caller's reference on the document and one more.
    explicit XmlDomDocument(XmlDocumentShare* document);
    XmlDomDocument(const XmlDomDocument& other);
    XmlDomDocument& operator=(const XmlDomDocument& other);
    ~XmlDomDocument();

    const XmlDomNode& AsNode() const { return node_; }

private:
    XmlDomNode node_;
    XmlDocumentShare* document_ = nullptr;
};

// The iteration state of "child nodes", "attributes", "selects" and "xpaths":
// the document (one reference), the collected nodes and the next position.
class XmlNodeListState {
public:
    XmlNodeListState() = default;
    XmlNodeListState(const XmlNodeListState&) = delete;
    XmlNodeListState& operator=(const XmlNodeListState&) = delete;
    ~XmlNodeListState();

    XmlDomNode* StartChildren(XmlDomNode* result, void* unused, const XmlDomNode* node);
    XmlDomNode* StartAttributes(XmlDomNode* result, void* unused, const XmlDomNode* node);
    XmlDomNode* StartSelect(XmlDomNode* result, const inspector_string* query, void* unused, const XmlDomNode* node);
    XmlDomNode* StartXPath(XmlDomNode* result, const inspector_string* query, void* unused, const XmlDomNode* node);
    XmlDomNode* StartXPathWithNamespaces(XmlDomNode* result, const InspectorTupleCell* namespacesAndQuery, void* unused,
                                         const XmlDomNode* node);
    XmlDomNode* NextNode(XmlDomNode* result, void* unused, const XmlDomNode* node);
    XmlDomNode* NextQueryNode(XmlDomNode* result, const inspector_string* query, void* unused, const XmlDomNode* node);
    XmlDomNode* NextQueryNodeWithNamespaces(XmlDomNode* result, const InspectorTupleCell* namespacesAndQuery,
                                            void* unused, const XmlDomNode* node);

private:
    void Keep(XmlDocumentShare* document, std::vector<xmlNodePtr> nodes);
    XmlDomNode* Step(XmlDomNode* result);

    XmlDocumentShare* document_ = nullptr;
    std::vector<xmlNodePtr> nodes_;
    std::size_t position_ = 0;
};

// Evaluators.
XmlDomDocument* XmlDocumentOf(XmlDomDocument* result, void* unused, const inspector_string* text);
inspector_string* NodeMarkup(inspector_string* result, const XmlDomNode* node);
inspector_string* NodeText(inspector_string* result, const XmlDomNode* node);
inspector_string* NodeName(inspector_string* result, void* unused, const XmlDomNode* node);
integer* NodeType(integer* result, void* unused, const XmlDomNode* node);
inspector_string* NodeValue(inspector_string* result, void* unused, const XmlDomNode* node);
XmlDomDocument* OwnerDocument(XmlDomDocument* result, void* unused, const XmlDomNode* node);
XmlDomNode* ParentNode(XmlDomNode* result, void* unused, const XmlDomNode* node);
XmlDomNode* FirstChild(XmlDomNode* result, void* unused, const XmlDomNode* node);
XmlDomNode* LastChild(XmlDomNode* result, void* unused, const XmlDomNode* node);
XmlDomNode* PreviousSibling(XmlDomNode* result, void* unused, const XmlDomNode* node);
XmlDomNode* NextSibling(XmlDomNode* result, void* unused, const XmlDomNode* node);
XmlDomNode* ChildNodeAt(XmlDomNode* result, const integer* position, void* unused, const XmlDomNode* node);
XmlDomNode* AttributeAt(XmlDomNode* result, const integer* position, void* unused, const XmlDomNode* node);
XmlDomNode* AttributeNamed(XmlDomNode* result, const inspector_string* name, void* unused, const XmlDomNode* node);
