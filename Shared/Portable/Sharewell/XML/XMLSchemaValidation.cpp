/*
 * Checks a document in a fixed order: load the schema, count the attributes in the start tags,
 * parse the content into a tree, then validate that tree. The libxml2 stages report into a
 * FirstError, which keeps the earliest error, and a failure is thrown with that error's text.
 * Parsing and validation share one FirstError, which works because validation starts only if
 * parsing recorded nothing. Since the schema is loaded first, a bad schema is reported even when
 * the content is bad too.
 */
#include "Sharewell/XML/XMLSchemaValidation.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <climits>
#include <memory>
#include <optional>
#include <string_view>

#include "Sharewell/XML/LibXml2Support.h"
#include "Sharewell/XML/XMLAttributeCounter.h"
#include "Sharewell/XML/XMLErrors.h"
#include "Sharewell/XML/XMLLimits.h"

namespace {

// The first error libxml2 reports through a structured error callback.
struct FirstError {
    std::optional<xmlError> record;
    std::string message;

    static void Collect(void* self, xmlErrorPtr error) {
        auto& first = *static_cast<FirstError*>(self);
        if (!error || !IsLibXml2Error(*error) || first.record) return;
        first.record = *error;  // only the plain fields are read later
        // Built from the original error, before the pointers in the copy are cleared. libxml2 owns
        // those strings and may free them when it resets the error, so the copy must not keep
        // them.
        first.message = DescribeLibXml2Error(*error);
        first.record->message = nullptr;
        first.record->file = nullptr;
        first.record->str1 = first.record->str2 = first.record->str3 = nullptr;
        first.record->ctxt = first.record->node = nullptr;
    }
};

// Routes the calling thread's libxml2 errors to a FirstError while it lives
// (a parser without a handler of its own reports there, not to stderr).
class ThreadErrorHandler {
public:
    // The initialisers save the current handler and its context before the body replaces them, so
    // these objects can nest. The FirstError must outlive this object.
    explicit ThreadErrorHandler(FirstError* first)
        : previous_(xmlStructuredError), previousContext_(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(first, &FirstError::Collect);
    }
    ~ThreadErrorHandler() { xmlSetStructuredErrorFunc(previousContext_, previous_); }
    ThreadErrorHandler(const ThreadErrorHandler&) = delete;
    ThreadErrorHandler& operator=(const ThreadErrorHandler&) = delete;

private:
    xmlStructuredErrorFunc previous_;
    void* previousContext_;
};

struct SchemaParserDeleter {
    void operator()(xmlSchemaParserCtxtPtr p) const { xmlSchemaFreeParserCtxt(p); }
};
struct SchemaDeleter {
    void operator()(xmlSchemaPtr p) const { xmlSchemaFree(p); }
};
struct ValidatorDeleter {
    void operator()(xmlSchemaValidCtxtPtr p) const { xmlSchemaFreeValidCtxt(p); }
};
struct ParserDeleter {
    void operator()(xmlParserCtxtPtr p) const { xmlFreeParserCtxt(p); }
};
// Freeing a parser context does not free the tree it returned, so the document has an owner of its
// own.
struct DocumentDeleter {
    void operator()(xmlDocPtr p) const { xmlFreeDoc(p); }
};

// Line `line` (counted from 1) of the content, without its line end.
std::string SourceLine(ConstData content, int line) {
    if (line < 1) return {};
    std::string_view rest = content.view();
    for (int i = 1; i < line; ++i) {
        const std::size_t lf = rest.find('\n');
        if (lf == std::string_view::npos) return {};
        rest.remove_prefix(lf + 1);
    }
    rest = rest.substr(0, rest.find('\n'));
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    return std::string(rest);
}

// The fallback is used when libxml2 failed without reporting anything; line and column are then 0
// and the source line is empty. For parse errors libxml2 keeps the column in int2.
[[noreturn]] void ThrowValidationError(const FirstError& first, ConstData content, const char* fallback) {
    const int line = first.record ? first.record->line : 0;
    const int column = first.record ? first.record->int2 : 0;
    throw XMLValidationError(first.record ? first.message : fallback, line, column, SourceLine(content, line));
}

std::unique_ptr<xmlSchema, SchemaDeleter> LoadSchema(const std::string& schemaPath) {
    std::unique_ptr<xmlSchemaParserCtxt, SchemaParserDeleter> parser(xmlSchemaNewParserCtxt(schemaPath.c_str()));
    if (!parser) throw std::bad_alloc();
    FirstError first;
    // Schema errors arrive through this handler and XML errors in the schema file through the
    // thread's handler. Both fill the same FirstError, so whichever comes first is reported.
    xmlSchemaSetParserStructuredErrors(parser.get(), &FirstError::Collect, &first);
    std::unique_ptr<xmlSchema, SchemaDeleter> schema;
    {
        const ThreadErrorHandler collect(&first);  // the schema file's own parse errors
        schema.reset(xmlSchemaParse(parser.get()));
    }
    if (!schema) {
        throw XMLSchemaError("XML schema file '" + schemaPath + "' could not be loaded" +
                             (first.record ? ": " + first.message : std::string()));
    }
    return schema;
}

}  // namespace

void ValidateXMLWithSchema(ConstData content, const std::string& schemaPath,
                           const XMLSchemaValidationOptions& options) {
    EnsureLibXml2Initialised();
    const auto schema = LoadSchema(schemaPath);

    // xmlCtxtReadMemory takes the length as an int, so the size is checked before the cast below.
    if (content.size() > static_cast<std::size_t>(INT_MAX))
        throw XMLValidationError("the content is too large", 0, 0, std::string());
    // libxml2's time for one start tag grows with the square of its
    // attributes, so a tag past the bound is refused before it reads it.
    XMLAttributeCounter attributes(XMLLimits::kDefaultAttributes);
    if (!attributes.Scan(content))
        throw XMLValidationError(attributes.GetReason(), attributes.GetLine(), 0,
                                 SourceLine(content, attributes.GetLine()));
    std::unique_ptr<xmlParserCtxt, ParserDeleter> parser(xmlNewParserCtxt());
    if (!parser) throw std::bad_alloc();
    // The schema validator cannot walk entity references, so entities are
    // always expanded; external ones are declared only when asked for.
    int parseOptions = XML_PARSE_NONET | XML_PARSE_NOENT;
    if (options.resolveExternals) {
        parseOptions |= XML_PARSE_DTDLOAD;
    } else {
        // The handler table belongs to this parser context, so the change affects no other parser.
        // It must be made before the read, which declares entities as it meets them.
        parser->sax->entityDecl = &DeclareInternalEntitiesOnly;
        parser->sax->unparsedEntityDecl = nullptr;
    }
    FirstError first;
    std::unique_ptr<xmlDoc, DocumentDeleter> document;
    {
        const ThreadErrorHandler collect(&first);
        document.reset(xmlCtxtReadMemory(parser.get(), content.begin, static_cast<int>(content.size()), nullptr,
                                         nullptr, parseOptions));
    }
    // Both are tested because libxml2 can still return a tree after an error that it does not
    // treat as fatal.
    if (!document || first.record) ThrowValidationError(first, content, "the content is not well-formed XML");

    // Declared after the schema and the document, so it is freed before them; it refers to the
    // schema while it lives.
    std::unique_ptr<xmlSchemaValidCtxt, ValidatorDeleter> validator(xmlSchemaNewValidCtxt(schema.get()));
    if (!validator) throw std::bad_alloc();
    xmlSchemaSetValidStructuredErrors(validator.get(), &FirstError::Collect, &first);
    // The result is positive for an invalid document and -1 for an internal failure; both are
    // refused.
    if (xmlSchemaValidateDoc(validator.get(), document.get()) != 0)
        ThrowValidationError(first, content, "the content does not match the schema");
}
