#pragma once
// What the libxml2-based readers share: one-time library set-up and the
// reading of libxml2's error records.

#include <libxml/xmlerror.h>

#include <string>

// Initialises libxml2 once per process, before the first parse.
void EnsureLibXml2Initialised();

// An entity-declaration callback that registers internal entities only.
// With entity substitution on, a reference to an external entity then fails
// as undeclared instead of reading a file into the document.
void DeclareInternalEntitiesOnly(void* parserContext, const xmlChar* name, int type, const xmlChar* publicId,
                                 const xmlChar* systemId, xmlChar* content);

// libxml2's message without its trailing line end.
std::string DescribeLibXml2Error(const xmlError& error);

// True for a record that is an error (not a warning).
inline bool IsLibXml2Error(const xmlError& error) { return error.level >= XML_ERR_ERROR; }
