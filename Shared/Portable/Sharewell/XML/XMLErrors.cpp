/*
 * Builds the message of each failure in its constructor, while the position and reason, where a
 * class has them, are also kept in fields so that callers need not parse the text.
 */
#include "Sharewell/XML/XMLErrors.h"

XMLSyntaxError::XMLSyntaxError(const std::string& problem, std::uint64_t offset)
    : ExceptionPL("XML syntax error at byte " + std::to_string(offset) + ": " + problem), offset_(offset) {}

XMLParseError::XMLParseError(const std::string& reason, int line, int column)
    : ExceptionPL("XML parse error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                  reason),
      reason_(reason),
      line_(line),
      column_(column) {}

// The source line is left out of the message and can be had only through GetSourceLine.
XMLValidationError::XMLValidationError(const std::string& reason, int line, int column, const std::string& sourceLine)
    : ExceptionPL("XML validation error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                  reason),
      reason_(reason),
      line_(line),
      column_(column),
      sourceLine_(sourceLine) {}

NoSuchAttribute::NoSuchAttribute(const std::string& name) : ExceptionPL("No such XML attribute: " + name) {}

// The quotes keep an empty or blank name visible: an empty one reads Invalid XML element name: "".
InvalidXMLElementName::InvalidXMLElementName(const std::string& name)
    : ExceptionPL("Invalid XML element name: \"" + name + "\"") {}

InvalidXMLAttributeName::InvalidXMLAttributeName(const std::string& name)
    : ExceptionPL("Invalid XML attribute name: \"" + name + "\"") {}
