#include "Inspectors/BaseInspect/XmlDom.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>

#include "Inspectors/Frame/InspectorHelpers.h"
#include "Sharewell/SystemError/Error.h"
#include "Sharewell/XML/LibXml2Support.h"
#include "Sharewell/XML/XMLAttributeCounter.h"
#include "Sharewell/XML/XMLLimits.h"

static_assert(std::is_standard_layout_v<XmlDomNode> && std::is_standard_layout_v<XmlDomDocument>,
              "a document value must be readable as a node value");

namespace {

struct ParserDeleter {
    void operator()(xmlParserCtxtPtr parser) const { xmlFreeParserCtxt(parser); }
};
struct XPathContextDeleter {
    void operator()(xmlXPathContextPtr context) const { xmlXPathFreeContext(context); }
};
struct XPathObjectDeleter {
    void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};
struct BufferDeleter {
    void operator()(xmlBufferPtr buffer) const { xmlBufferFree(buffer); }
};
struct XmlTextDeleter {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlText = std::unique_ptr<xmlChar, XmlTextDeleter>;

// The text up to its first NUL byte, as libxml2 reads strings.
ConstData UpToNul(ConstData text) {
    const void* nul = std::memchr(text.begin, 0, text.size());
    return nul == nullptr ? text : ConstData(text.begin, static_cast<const char*>(nul));
}

std::string StringOf(const inspector_string& text) { return UpToNul(TextOf(text)).ToString(); }

inspector_string EngineString(std::string_view text) {
    return MakeInspectorString(text.data(), text.data() + text.size());
}

inspector_string EngineString(const XmlText& text) {
    if (!text) return inspector_string{"", 0};
    return EngineString(std::string_view(reinterpret_cast<const char*>(text.get())));
}

const xmlChar* XmlString(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

std::string_view View(const xmlChar* text) {
    return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

[[noreturn]] void ThrowNoCollection() {
    throw XmlDomCallFailed(kXmlDomInvalidPointer, "XML DOM error 0x80004003: the node has no such collection.");
}

bool IsDocument(xmlNodePtr node) { return node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE; }

// The name with its namespace prefix, for elements and attributes.
std::string QualifiedName(xmlNodePtr node) {
    const xmlNs* ns = node->type == XML_ATTRIBUTE_NODE ? reinterpret_cast<xmlAttrPtr>(node)->ns : node->ns;
    std::string name;
    if (ns != nullptr && ns->prefix != nullptr) {
        name = View(ns->prefix);
        name += ':';
    }
    name += View(node->name);
    return name;
}

// The nodes of a collection, in order.
std::vector<xmlNodePtr> ChildrenOf(xmlNodePtr node) {
    std::vector<xmlNodePtr> nodes;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) nodes.push_back(child);
    return nodes;
}

// The attributes of an element; other nodes have no attribute collection.
std::vector<xmlNodePtr> AttributesOf(xmlNodePtr node) {
    if (node->type != XML_ELEMENT_NODE) ThrowNoCollection();
    std::vector<xmlNodePtr> nodes;
    for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next)
        nodes.push_back(reinterpret_cast<xmlNodePtr>(attribute));
    return nodes;
}

// A position of a collection: 0 to 2147483647, else no node.
xmlNodePtr ItemAt(const std::vector<xmlNodePtr>& nodes, integer position) {
    if (position < 0 || position > INT_MAX || static_cast<std::size_t>(position) >= nodes.size()) throw NoSuchObject();
    return nodes[static_cast<std::size_t>(position)];
}

void IgnoreXPathError(void*, xmlErrorPtr) {}

// Declarations written as attributes: xmlns:prefix='uri' (or "uri"),
// separated by whitespace. A default declaration (xmlns='uri') names no
// prefix that XPath could use and is passed over.
void RegisterNamespaces(xmlXPathContextPtr context, const std::string& declarations) {
    const auto fail = [&]() {
        throw XmlDomCallFailed(kXmlDomFailure, "XML DOM error 0x80004005: the namespace declarations \"" +
                                                   declarations + "\" are not valid.");
    };
    std::size_t i = 0;
    const std::size_t n = declarations.size();
    auto skipBlanks = [&] {
        while (i < n && (declarations[i] == ' ' || declarations[i] == '\t' || declarations[i] == '\r' ||
                         declarations[i] == '\n'))
            ++i;
    };
    for (skipBlanks(); i < n; skipBlanks()) {
        if (declarations.compare(i, 5, "xmlns") != 0) fail();
        i += 5;
        std::string prefix;
        if (i < n && declarations[i] == ':') {
            const std::size_t start = ++i;
            while (i < n && declarations[i] != '=') ++i;
            prefix = declarations.substr(start, i - start);
            if (prefix.empty()) fail();
        }
        if (i >= n || declarations[i] != '=') fail();
        ++i;
        if (i >= n || (declarations[i] != '\'' && declarations[i] != '"')) fail();
        const char quote = declarations[i++];
        const std::size_t start = i;
        while (i < n && declarations[i] != quote) ++i;
        if (i >= n) fail();
        const std::string uri = declarations.substr(start, i - start);
        ++i;
        if (!prefix.empty() && xmlXPathRegisterNs(context, XmlString(prefix), XmlString(uri)) != 0) fail();
    }
}

// The nodes a query selects from a context node, in document order, with the
// document's current settings. Namespace nodes are not DOM nodes and are left
// out. A prefix the query uses without a declaration selects nothing.
std::vector<xmlNodePtr> RunQuery(const XmlDocumentShare& document, xmlNodePtr node, const std::string& query) {
    std::unique_ptr<xmlXPathContext, XPathContextDeleter> context(xmlXPathNewContext(document.Document()));
    if (!context) throw std::bad_alloc();
    context->node = node;
    context->error = &IgnoreXPathError;
    RegisterNamespaces(context.get(), document.GetSelectionNamespaces());
    std::unique_ptr<xmlXPathObject, XPathObjectDeleter> result(xmlXPathEval(XmlString(query), context.get()));
    std::vector<xmlNodePtr> nodes;
    if (!result) {
        // A prefix without a declaration names no node of the document.
        if (context->lastError.code == XML_XPATH_UNDEF_PREFIX_ERROR) return nodes;
        throw XmlDomCallFailed(kXmlDomFailure, "XML DOM error 0x80004005: the query \"" + query + "\" cannot be run.");
    }
    if (result->type != XPATH_NODESET)
        throw XmlDomCallFailed(kXmlDomFailure,
                               "XML DOM error 0x80004005: the query \"" + query + "\" does not select nodes.");
    if (result->nodesetval != nullptr) {
        for (int k = 0; k < result->nodesetval->nodeNr; ++k) {
            xmlNodePtr found = result->nodesetval->nodeTab[k];
            if (found->type != XML_NAMESPACE_DECL) nodes.push_back(found);
        }
    }
    return nodes;
}

std::string Dump(xmlDocPtr document, xmlNodePtr node) {
    std::unique_ptr<xmlBuffer, BufferDeleter> buffer(xmlBufferCreate());
    if (!buffer) throw std::bad_alloc();
    xmlNodeDump(buffer.get(), document, node, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     static_cast<std::size_t>(xmlBufferLength(buffer.get())));
    // An attribute is written with the blank that separates it in a tag.
    if (node->type == XML_ATTRIBUTE_NODE && !text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

XmlDomNode* MakeNode(XmlDomNode* result, const XmlDomNode& from, xmlNodePtr node) {
    *result = XmlDomNode(from.GetDocument(), node);
    return result;
}

}  // namespace

XmlDocumentShare* XmlDocumentShare::Parse(ConstData text) {
    text = UpToNul(text);
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
    // libxml2's time for one start tag grows with the square of its
    // attributes; a tag past the readers' bound makes no document.
    XMLAttributeCounter attributes(XMLLimits::kDefaultAttributes);
    if (!attributes.Scan(text)) return nullptr;
    EnsureLibXml2Initialised();
    std::unique_ptr<xmlParserCtxt, ParserDeleter> parser(xmlNewParserCtxt());
    if (!parser) throw std::bad_alloc();
    // Internal entities are expanded; external ones are never declared, so
    // nothing outside the text is read.
    parser->sax->entityDecl = &DeclareInternalEntitiesOnly;
    parser->sax->unparsedEntityDecl = nullptr;
    const int options =
        XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr document =
        xmlCtxtReadMemory(parser.get(), text.begin, static_cast<int>(text.size()), nullptr, nullptr, options);
    if (document == nullptr) return nullptr;
    if (!parser->wellFormed) {
        xmlFreeDoc(document);
        return nullptr;
    }
    return new XmlDocumentShare(document);
}

XmlDocumentShare::~XmlDocumentShare() { xmlFreeDoc(document_); }

void XmlDocumentShare::Release() noexcept {
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

XmlDomNode::XmlDomNode(XmlDocumentShare* document, xmlNodePtr node) : document_(document), node_(node) {
    if (node == nullptr) throw NoSuchObject();
    document_->AddReference();
}

XmlDomNode::XmlDomNode(const XmlDomNode& other) : document_(other.document_), node_(other.node_) {
    if (document_ != nullptr) document_->AddReference();
}

XmlDomNode& XmlDomNode::operator=(const XmlDomNode& other) {
    if (other.document_ != nullptr) other.document_->AddReference();
    if (document_ != nullptr) document_->Release();
    document_ = other.document_;
    node_ = other.node_;
    return *this;
}

XmlDomNode::~XmlDomNode() {
    if (document_ != nullptr) document_->Release();
}

XmlDomDocument::XmlDomDocument(XmlDocumentShare* document)
    : node_(document, document->DocumentNode()), document_(document) {}

XmlDomDocument::XmlDomDocument(const XmlDomDocument& other) : node_(other.node_), document_(other.document_) {
    if (document_ != nullptr) document_->AddReference();
}

XmlDomDocument& XmlDomDocument::operator=(const XmlDomDocument& other) {
    if (other.document_ != nullptr) other.document_->AddReference();
    if (document_ != nullptr) document_->Release();
    node_ = other.node_;
    document_ = other.document_;
    return *this;
}

XmlDomDocument::~XmlDomDocument() {
    if (document_ != nullptr) document_->Release();
}

XmlNodeListState::~XmlNodeListState() {
    if (document_ != nullptr) document_->Release();
}

void XmlNodeListState::Keep(XmlDocumentShare* document, std::vector<xmlNodePtr> nodes) {
    document->AddReference();
    if (document_ != nullptr) document_->Release();
    document_ = document;
    nodes_ = std::move(nodes);
    position_ = 0;
}

XmlDomNode* XmlNodeListState::Step(XmlDomNode* result) {
    if (document_ == nullptr || position_ >= nodes_.size()) throw NoSuchObject();
    *result = XmlDomNode(document_, nodes_[position_++]);
    return result;
}

XmlDomNode* XmlNodeListState::StartChildren(XmlDomNode* result, void*, const XmlDomNode* node) {
    Keep(node->GetDocument(), ChildrenOf(node->GetNode()));
    return Step(result);
}

XmlDomNode* XmlNodeListState::StartAttributes(XmlDomNode* result, void*, const XmlDomNode* node) {
    Keep(node->GetDocument(), AttributesOf(node->GetNode()));
    return Step(result);
}

XmlDomNode* XmlNodeListState::StartSelect(XmlDomNode* result, const inspector_string* query, void*,
                                          const XmlDomNode* node) {
    XmlDocumentShare& document = *node->GetDocument();
    document.SetSelectionLanguage("XSLPattern");
    document.SetSelectionNamespaces(std::string());
    Keep(&document, RunQuery(document, node->GetNode(), StringOf(*query)));
    return Step(result);
}

XmlDomNode* XmlNodeListState::StartXPath(XmlDomNode* result, const inspector_string* query, void*,
                                         const XmlDomNode* node) {
    XmlDocumentShare& document = *node->GetDocument();
    document.SetSelectionLanguage("XPath");
    document.SetSelectionNamespaces(std::string());
    Keep(&document, RunQuery(document, node->GetNode(), StringOf(*query)));
    return Step(result);
}

XmlDomNode* XmlNodeListState::StartXPathWithNamespaces(XmlDomNode* result, const InspectorTupleCell* namespacesAndQuery,
                                                       void*, const XmlDomNode* node) {
    XmlDocumentShare& document = *node->GetDocument();
    document.SetSelectionLanguage("XPath");
    document.SetSelectionNamespaces(StringOf(TupleItem<inspector_string>(namespacesAndQuery, 0)));
    Keep(&document, RunQuery(document, node->GetNode(), StringOf(TupleItem<inspector_string>(namespacesAndQuery, 1))));
    return Step(result);
}

XmlDomNode* XmlNodeListState::NextNode(XmlDomNode* result, void*, const XmlDomNode*) { return Step(result); }

XmlDomNode* XmlNodeListState::NextQueryNode(XmlDomNode* result, const inspector_string*, void*, const XmlDomNode*) {
    return Step(result);
}

XmlDomNode* XmlNodeListState::NextQueryNodeWithNamespaces(XmlDomNode* result, const InspectorTupleCell*, void*,
                                                          const XmlDomNode*) {
    return Step(result);
}

XmlDomDocument* XmlDocumentOf(XmlDomDocument* result, void*, const inspector_string* text) {
    XmlDocumentShare* document = XmlDocumentShare::Parse(TextOf(*text));
    if (document == nullptr) throw NoSuchObject();
    try {
        *result = XmlDomDocument(document);
    } catch (...) {
        document->Release();
        throw;
    }
    return result;
}

inspector_string* NodeMarkup(inspector_string* result, const XmlDomNode* node) {
    xmlNodePtr target = node->GetNode();
    xmlDocPtr document = node->GetDocument()->Document();
    std::string markup;
    if (IsDocument(target)) {
        // The document's top-level nodes, one per line.
        for (xmlNodePtr child = target->children; child != nullptr; child = child->next) {
            if (!markup.empty()) markup += '\n';
            markup += Dump(document, child);
        }
    } else {
        markup = Dump(document, target);
    }
    *result = EngineString(markup);
    return result;
}

inspector_string* NodeText(inspector_string* result, const XmlDomNode* node) {
    *result = EngineString(XmlText(xmlNodeGetContent(node->GetNode())));
    return result;
}

inspector_string* NodeName(inspector_string* result, void*, const XmlDomNode* node) {
    xmlNodePtr target = node->GetNode();
    switch (target->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE: *result = EngineString(QualifiedName(target)); break;
        case XML_TEXT_NODE: *result = EngineString("#text"); break;
        case XML_CDATA_SECTION_NODE: *result = EngineString("#cdata-section"); break;
        case XML_COMMENT_NODE: *result = EngineString("#comment"); break;
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE: *result = EngineString("#document"); break;
        case XML_DOCUMENT_FRAG_NODE: *result = EngineString("#document-fragment"); break;
        default: *result = EngineString(View(target->name)); break;
    }
    return result;
}

integer* NodeType(integer* result, void*, const XmlDomNode* node) {
    // DOM numbering: libxml2 agrees for 1 to 12 and has numbers of its own
    // for HTML documents and document type declarations.
    switch (const xmlElementType type = node->GetNode()->type) {
        case XML_HTML_DOCUMENT_NODE: *result = 9; break;
        case XML_DTD_NODE: *result = 10; break;
        case XML_ENTITY_DECL: *result = 6; break;
        default: *result = static_cast<integer>(type); break;
    }
    return result;
}

inspector_string* NodeValue(inspector_string* result, void*, const XmlDomNode* node) {
    xmlNodePtr target = node->GetNode();
    const bool hasText = target->type == XML_ATTRIBUTE_NODE || target->type == XML_TEXT_NODE ||
                         target->type == XML_CDATA_SECTION_NODE || target->type == XML_COMMENT_NODE ||
                         target->type == XML_PI_NODE;
    // Other nodes have the null value, which is no text.
    if (!hasText) ThrowIfWindowsError(Windows::Error(kXmlDomTypeMismatch, "Type mismatch."));
    *result = EngineString(XmlText(xmlNodeGetContent(target)));
    return result;
}

XmlDomDocument* OwnerDocument(XmlDomDocument* result, void*, const XmlDomNode* node) {
    if (IsDocument(node->GetNode())) throw NoSuchObject();
    XmlDocumentShare* document = node->GetDocument();
    document->AddReference();
    try {
        *result = XmlDomDocument(document);
    } catch (...) {
        document->Release();
        throw;
    }
    return result;
}

XmlDomNode* ParentNode(XmlDomNode* result, void*, const XmlDomNode* node) {
    xmlNodePtr target = node->GetNode();
    // As in the DOM, an attribute has no parent.
    if (target->type == XML_ATTRIBUTE_NODE) throw NoSuchObject();
    return MakeNode(result, *node, target->parent);
}

XmlDomNode* FirstChild(XmlDomNode* result, void*, const XmlDomNode* node) {
    return MakeNode(result, *node, node->GetNode()->children);
}

XmlDomNode* LastChild(XmlDomNode* result, void*, const XmlDomNode* node) {
    return MakeNode(result, *node, node->GetNode()->last);
}

XmlDomNode* PreviousSibling(XmlDomNode* result, void*, const XmlDomNode* node) {
    xmlNodePtr target = node->GetNode();
    // As in the DOM, attributes have no siblings.
    if (target->type == XML_ATTRIBUTE_NODE) throw NoSuchObject();
    return MakeNode(result, *node, target->prev);
}

XmlDomNode* NextSibling(XmlDomNode* result, void*, const XmlDomNode* node) {
    xmlNodePtr target = node->GetNode();
    if (target->type == XML_ATTRIBUTE_NODE) throw NoSuchObject();
    return MakeNode(result, *node, target->next);
}

XmlDomNode* ChildNodeAt(XmlDomNode* result, const integer* position, void*, const XmlDomNode* node) {
    if (*position < 0 || *position > INT_MAX) throw NoSuchObject();
    return MakeNode(result, *node, ItemAt(ChildrenOf(node->GetNode()), *position));
}

XmlDomNode* AttributeAt(XmlDomNode* result, const integer* position, void*, const XmlDomNode* node) {
    if (*position < 0 || *position > INT_MAX) throw NoSuchObject();
    return MakeNode(result, *node, ItemAt(AttributesOf(node->GetNode()), *position));
}

XmlDomNode* AttributeNamed(XmlDomNode* result, const inspector_string* name, void*, const XmlDomNode* node) {
    const std::string wanted = StringOf(*name);
    for (xmlNodePtr attribute : AttributesOf(node->GetNode())) {
        if (QualifiedName(attribute) == wanted) return MakeNode(result, *node, attribute);
    }
    throw NoSuchObject();
}
