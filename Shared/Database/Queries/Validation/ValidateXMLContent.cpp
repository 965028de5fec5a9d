/*
 * Checks XML content against a schema file and turns a validation failure into one message with
 * reason, position and source line. The schema file is looked up before the content is parsed.
 */
#include "Database/Queries/Validation/ValidateXMLContent.h"

#include "Database/Queries/Validation/ValidateXMLContentInternal.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/XML/XMLErrors.h"
#include "Sharewell/XML/XMLSchemaValidation.h"

void ValidateXMLContent(ConstData content, const FileLocation& schema) {
    FileItem item;
    if (!item.Find(schema) || !item.IsFile()) {
        throw ExceptionPL("XML schema file '" + schema.str() + "' does not exist.");
    }
    // Only XMLValidationError is translated; another exception, such as one for a schema that does
    // not compile, passes to the caller unchanged.
    try {
        XMLSchemaValidationOptions options;
        options.resolveExternals = false;
        ValidateXMLWithSchema(content, schema.GetSystemPath(), options);
    } catch (const XMLValidationError& error) {
        throw ExceptionPL("XML parsing error:\r\n  " + error.GetReason() + "  Line " + std::to_string(error.GetLine()) +
                          ", Character " + std::to_string(error.GetColumn()) + ":\r\n\r\n" + error.GetSourceLine());
    }
}
