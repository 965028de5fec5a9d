/*
 * Library set-up, error text and entity filtering for libxml2-based readers, each a free function
 * over libxml2's own calls.
 */
#include "Sharewell/XML/LibXml2Support.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>

#include <mutex>

void EnsureLibXml2Initialised() {
    static std::once_flag once;
    // A concurrent first caller waits here until xmlInitParser has returned.
    std::call_once(once, [] { xmlInitParser(); });
}

std::string DescribeLibXml2Error(const xmlError& error) {
    std::string text = error.message ? error.message : "unknown XML error";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

void DeclareInternalEntitiesOnly(void* parserContext, const xmlChar* name, int type, const xmlChar* publicId,
                                 const xmlChar* systemId, xmlChar* content) {
    // Entities of other types are dropped without an error here, so they stay undeclared.
    if (type == XML_INTERNAL_GENERAL_ENTITY || type == XML_INTERNAL_PARAMETER_ENTITY)
        xmlSAX2EntityDecl(parserContext, name, type, publicId, systemId, content);
}
