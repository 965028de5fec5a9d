#pragma once
// The parts of ValidateXMLContent that only its own file and its tests use; not for
// other production code.

#include "Database/Queries/Validation/ValidateXMLContent.h"

// Returns when the content is well-formed and valid against the schema file.
// Raises ExceptionPL "XML schema file '<path>' does not exist." before reading
// the content when the schema is missing; "XML parsing error:" CR LF, two
// blanks, the reason, two blanks, "Line <line>, Character <column>:", two
// CR LF and the line in error, for content that does not parse or is not
// valid; and XMLSchemaError for a schema that cannot be compiled.
void ValidateXMLContent(ConstData content, const FileLocation& schema);
