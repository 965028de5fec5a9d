#pragma once
// Checking a document against an XML Schema (XSD) file with libxml2.

#include <string>

#include "Sharewell/Base/ConstData.h"

struct XMLSchemaValidationOptions {
    // Load the document's external DTD and expand its entities, local files
    // only (never over the network). Off by default: a document from outside
    // must not be able to read files into itself.
    bool resolveExternals = false;
};

// Returns when the content is well-formed and valid against the schema file.
// Raises XMLSchemaError when the schema cannot be read or compiled, and
// XMLValidationError (reason, line, column, the line's text) for the first
// parse or validation error. The parsed document is discarded.
void ValidateXMLWithSchema(ConstData content, const std::string& schemaPath,
                           const XMLSchemaValidationOptions& options = {});
