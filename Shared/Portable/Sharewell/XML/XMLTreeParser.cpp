#include "Sharewell/XML/XMLTreeParser.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/valid.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/XML/LibXml2Support.h"
#include "Sharewell/XML/XMLAttributeCounter.h"

namespace {

const char* AsChars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// The bound on entity expansion, as libxml2 sets it for the trees it builds
// itself: the text and attribute values a document gives may pass 1,000,000
// bytes only while they stay within five times the bytes of the document
// read so far. Without it, one large entity referenced many times makes a
// small document grow without limit (this push parser's callbacks replace
// the tree building that libxml2 would otherwise check).
constexpr std::uint64_t kAllowedExpansion = 1000000;
constexpr std::uint64_t kMaximumAmplification = 5;

}  // namespace

// The push parser and the stack of open elements. libxml2 passes the parser
// context to every callback; its _private field leads back here.
struct XMLTreeParserPL::Context {
    explicit Context(XMLTreeParserPL& owner);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    static Context& From(void* parserContext) {
        return *static_cast<Context*>(static_cast<xmlParserCtxtPtr>(parserContext)->_private);
    }

    static void StartElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                             int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                             const xmlChar** attributes);
    static void EndElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri);
    static void Characters(void* ctx, const xmlChar* text, int length);
    static void Reference(void* ctx, const xmlChar* name);
    static void EntityDeclaration(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                                  const xmlChar* systemId, xmlChar* content);
    static void AttributeDeclaration(void* ctx, const xmlChar* element, const xmlChar* name, int type, int def,
                                     const xmlChar* defaultValue, xmlEnumerationPtr values);
    static void Error(void* ctx, xmlErrorPtr error);

    void Feed(const char* data, std::size_t size, bool last);
    // Counts bytes the document gives; stops the parse with an error once
    // they outgrow the bound.
    bool Deliver(std::size_t bytes);
    // Records the reason as the document's error (unless one came first) and
    // stops the parse.
    void Refuse(const std::string& reason, int line = 0);

    XMLTreeParserPL& owner;
    xmlSAXHandler handler{};
    xmlParserCtxtPtr parser = nullptr;  // made once the first bytes are known
    std::string head;
    std::vector<XMLElementPL*> open;
    // The text bytes of each open element so far, beside `open`.
    std::vector<std::size_t> openText;
    bool ended = false;
    std::uint64_t bytesFed = 0;
    std::uint64_t bytesDelivered = 0;
    std::size_t elements = 0;
    // Counts the attributes of the start tags in the bytes before libxml2
    // sees them, and the attributes the document type declares.
    XMLAttributeCounter attributeCounter;
    std::size_t declaredAttributes = 0;
};

XMLTreeParserPL::Context::Context(XMLTreeParserPL& owner_)
    : owner(owner_), attributeCounter(owner_.limits_.attributes) {
    EnsureLibXml2Initialised();
    xmlSAXVersion(&handler, 2);
    handler.startElementNs = &Context::StartElement;
    handler.endElementNs = &Context::EndElement;
    handler.characters = &Context::Characters;
    handler.ignorableWhitespace = &Context::Characters;
    handler.cdataBlock = &Context::Characters;
    handler.reference = &Context::Reference;
    handler.entityDecl = &Context::EntityDeclaration;
    handler.attributeDecl = &Context::AttributeDeclaration;
    handler.unparsedEntityDecl = nullptr;
    // No external DTD subset is ever read, whatever the options say.
    handler.externalSubset = nullptr;
    handler.comment = nullptr;
    handler.processingInstruction = nullptr;
    // Errors go to the structured handler only, never to stderr.
    handler.serror = &Context::Error;
    handler.warning = nullptr;
    handler.error = nullptr;
    handler.fatalError = nullptr;
}

// libxml2 detects the encoding (UTF-16, say) only from bytes given when the
// push parser is made, so the first four bytes are held back until then.
void XMLTreeParserPL::Context::Feed(const char* data, std::size_t size, bool last) {
    if (size > 0 && !attributeCounter.Scan(ConstData(data, size))) {
        Refuse(attributeCounter.GetReason(), attributeCounter.GetLine());
        return;
    }
    if (!parser) {
        if (size > 0) head.append(data, size);
        if (head.size() < 4 && !last) return;
        parser = xmlCreatePushParserCtxt(&handler, nullptr, head.data(), static_cast<int>(head.size()), nullptr);
        if (!parser) throw std::bad_alloc();
        parser->_private = this;
        // Entities are expanded into the text; external ones are never declared.
        xmlCtxtUseOptions(parser, XML_PARSE_NONET | XML_PARSE_NOENT);
        bytesFed = head.size();
        data = nullptr;
        size = 0;
    }
    // libxml2 takes an int length, so large ranges go in slices.
    do {
        const std::size_t slice = std::min<std::size_t>(size, INT_MAX / 2);
        bytesFed += slice;
        xmlParseChunk(parser, data, static_cast<int>(slice), last && slice == size ? 1 : 0);
        data += slice;
        size -= slice;
    } while (size > 0 && !owner.error_);
}

bool XMLTreeParserPL::Context::Deliver(std::size_t bytes) {
    bytesDelivered += bytes;
    if (bytesDelivered <= kAllowedExpansion || bytesDelivered <= kMaximumAmplification * bytesFed) return true;
    Refuse("Maximum entity amplification factor exceeded");
    return false;
}

void XMLTreeParserPL::Context::Refuse(const std::string& reason, int line) {
    if (!owner.error_) {
        if (line == 0) line = parser ? xmlSAX2GetLineNumber(parser) : 1;
        owner.error_.emplace(reason, line, 0);
    }
    if (parser) xmlStopParser(parser);
}

XMLTreeParserPL::Context::~Context() {
    if (!parser) return;
    // The standard callbacks of the document type build a scratch document.
    if (parser->myDoc) xmlFreeDoc(parser->myDoc);
    xmlFreeParserCtxt(parser);
}

void XMLTreeParserPL::Context::StartElement(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*, int,
                                            const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
    Context& self = From(ctx);
    if (self.owner.error_) return;
    const XMLLimits& limits = self.owner.limits_;
    if (self.open.size() >= limits.depth) {
        self.Refuse("Elements nested deeper than " + std::to_string(limits.depth) + " levels");
        return;
    }
    if (self.elements >= limits.elements) {
        self.Refuse("More than " + std::to_string(limits.elements) + " elements in the document");
        return;
    }
    ++self.elements;
    XMLAttributeList list;
    list.reserve(static_cast<std::size_t>(attributeCount));
    // Five entries per attribute: local name, prefix, URI, value start, value end.
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** attribute = attributes + 5 * i;
        if (!self.Deliver(static_cast<std::size_t>(attribute[4] - attribute[3]))) return;
        list.push_back({AsChars(attribute[0]), std::string(AsChars(attribute[3]), AsChars(attribute[4]))});
    }
    auto element = std::make_unique<XMLElementPL>(ConstData(AsChars(localName)), std::move(list));
    XMLElementPL* added = element.get();
    if (self.open.empty()) {
        self.owner.root_ = std::move(element);
    } else {
        self.open.back()->AddChild(std::move(element));
    }
    self.open.push_back(added);
    self.openText.push_back(0);
}

void XMLTreeParserPL::Context::EndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    Context& self = From(ctx);
    if (!self.open.empty()) {
        self.open.pop_back();
        self.openText.pop_back();
    }
}

void XMLTreeParserPL::Context::Characters(void* ctx, const xmlChar* text, int length) {
    Context& self = From(ctx);
    if (self.owner.error_ || !self.Deliver(static_cast<std::size_t>(length))) return;
    if (self.open.empty()) return;
    std::size_t& held = self.openText.back();
    held += static_cast<std::size_t>(length);
    if (held > self.owner.limits_.text) {
        self.Refuse("More than " + std::to_string(self.owner.limits_.text) + " bytes of text in one element");
        return;
    }
    self.open.back()->AppendText(ConstData(AsChars(text), static_cast<std::size_t>(length)));
}

// A reference to an entity that only a DTD defines: left out of the text.
void XMLTreeParserPL::Context::Reference(void*, const xmlChar*) {}

// The replacement text of an internal entity becomes part of the document
// wherever the entity is referenced, so its start tags are counted too.
void XMLTreeParserPL::Context::EntityDeclaration(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                                                 const xmlChar* systemId, xmlChar* content) {
    Context& self = From(ctx);
    if (self.owner.error_) return;
    if (content) {
        XMLAttributeCounter counter(self.owner.limits_.attributes);
        if (!counter.Scan(ConstData(AsChars(content)))) {
            self.Refuse(counter.GetReason() + " (in the entity " + AsChars(name) + ")");
            return;
        }
    }
    DeclareInternalEntitiesOnly(ctx, name, type, publicId, systemId, content);
}

// Attributes with a default value are added to every start tag of their
// element, each compared with the tag's own, so their number is bounded too.
void XMLTreeParserPL::Context::AttributeDeclaration(void* ctx, const xmlChar* element, const xmlChar* name, int type,
                                                    int def, const xmlChar* defaultValue, xmlEnumerationPtr values) {
    Context& self = From(ctx);
    if (self.owner.error_ || ++self.declaredAttributes > self.owner.limits_.attributes) {
        xmlFreeEnumeration(values);
        self.Refuse("More than " + std::to_string(self.owner.limits_.attributes) +
                    " attributes declared in the document type");
        return;
    }
    xmlSAX2AttributeDecl(ctx, element, name, type, def, defaultValue, values);
}

void XMLTreeParserPL::Context::Error(void* ctx, xmlErrorPtr error) {
    if (!static_cast<xmlParserCtxtPtr>(ctx)->_private) return;  // while the parser is being made
    Context& self = From(ctx);
    if (!error || !IsLibXml2Error(*error) || self.owner.error_) return;
    self.owner.error_.emplace(DescribeLibXml2Error(*error), error->line, error->int2);
}

XMLTreeParserPL::XMLTreeParserPL(XMLLimits limits) : limits_(limits) {}

XMLTreeParserPL::~XMLTreeParserPL() = default;

void XMLTreeParserPL::Reset() {
    context_.reset();
    root_.reset();
    error_.reset();
}

void XMLTreeParserPL::Begin() {
    Reset();
    context_ = std::make_unique<Context>(*this);
}

void XMLTreeParserPL::Receive(ConstData data) {
    if (!context_ || context_->ended) Begin();
    if (error_ || data.empty()) return;
    context_->Feed(data.begin, data.size(), false);
}

void XMLTreeParserPL::End() {
    if (!context_ || context_->ended) Begin();
    context_->ended = true;
    if (error_) return;
    context_->Feed(nullptr, 0, true);
    // libxml2 marks some failures only in the context, without a callback.
    if (!error_ && !context_->parser->wellFormed) {
        const xmlError& last = context_->parser->lastError;
        error_.emplace(last.message ? DescribeLibXml2Error(last) : "the document is not well-formed", last.line,
                       last.int2);
    }
}

void XMLTreeParserPL::ThrowIfError() const {
    if (error_) throw *error_;
}

bool XMLTreeParserPL::HasOpenElements() const { return context_ && !context_->open.empty(); }

std::unique_ptr<XMLNode> ParseXMLTree(ConstData text, XMLLimits limits) {
    XMLTreeParserPL parser(limits);
    parser.Begin();
    parser.Receive(text);
    parser.End();
    parser.ThrowIfError();
    if (!parser.GetRoot()) throw XMLParseError("the document has no root element", 1, 0);
    return parser.TakeRoot();
}
