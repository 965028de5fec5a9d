#pragma once
// The failures of the XML readers and writers, one class per kind.

#include <cstdint>
#include <string>

#include "Sharewell/Base/Exceptions.h"

// SimpleXMLParserPL: bytes that cannot be split into XML tokens (a bad
// name, a broken tag, markup cut off by the end of the document).
class XMLSyntaxError : public ExceptionPL {
public:
    XMLSyntaxError(const std::string& problem, std::uint64_t offset);

    // Offset of the first byte of the token in error.
    std::uint64_t GetOffset() const { return offset_; }

private:
    std::uint64_t offset_;
};

// The libxml2-based readers: text that is not well-formed XML. The message
// names the line, the column and libxml2's reason.
class XMLParseError : public ExceptionPL {
public:
    XMLParseError(const std::string& reason, int line, int column);

    const std::string& GetReason() const { return reason_; }
    int GetLine() const { return line_; }
    int GetColumn() const { return column_; }

private:
    std::string reason_;
    int line_;
    int column_;
};

// Schema validation: the schema file could not be read or compiled.
class XMLSchemaError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// Schema validation: the content is not well-formed or breaks the schema.
// Carries the parts a caller needs to word its own message.
class XMLValidationError : public ExceptionPL {
public:
    XMLValidationError(const std::string& reason, int line, int column, const std::string& sourceLine);

    const std::string& GetReason() const { return reason_; }
    int GetLine() const { return line_; }
    int GetColumn() const { return column_; }
    // The text of the content's line in error (empty when unknown).
    const std::string& GetSourceLine() const { return sourceLine_; }

private:
    std::string reason_;
    int line_;
    int column_;
    std::string sourceLine_;
};

// XMLNode::GetAttribute of a name the element does not carry.
class NoSuchAttribute : public ExceptionPL {
public:
    explicit NoSuchAttribute(const std::string& name);
};

// The writers' name checks.
class InvalidXMLElementName : public ExceptionPL {
public:
    explicit InvalidXMLElementName(const std::string& name);
};

class InvalidXMLAttributeName : public ExceptionPL {
public:
    explicit InvalidXMLAttributeName(const std::string& name);
};

// A writer asked to end an element when none is open.
VNT_DECLARE_EXCEPTION(NoOpenXMLElement, DebuggableException);
// XMLWriter asked for an attribute when no start tag is open for one.
VNT_DECLARE_EXCEPTION(NoOpenXMLStartTag, DebuggableException);
