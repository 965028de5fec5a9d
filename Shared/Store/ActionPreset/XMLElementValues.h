#pragma once
// The XML forms of the members of store records: each member is one child
// element named after it. WriteXMLElementValue writes one; ReadXMLChildValues
// reads every child of that exact name (case included) in document order into
// the target, so the last one wins, and leaves the target as it was when there
// is none, so the record's default stands for a missing member.
//
// Texts are kept in the program's ANSI form and written as UTF-8; a
// CompressedCString keeps UTF-8 and is written as it is. Booleans
// are written "true"/"false" and read as false only for "0" or "false".
// Dates are year-month-day. Numbers are decimal; a reader raises NotANumeral
// or NumeralTooLarge for a text that is not one that fits.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Sharewell/Base/CompressedCString.h"
#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Time/Date.h"

class ActionSettings;
class ActionSuccessCriteria;
class XMLNode;
class XMLWriter;

// A text with its MIME type: an action script, a typed content element.
struct MIMETypedText {
    std::string mimeType;
    std::string text;

    bool operator==(const MIMETypedText&) const = default;
};

// The MIME type of an action script element that names none.
inline constexpr const char* kDefaultActionScriptType = "application/x-Patchel-Windows-Shell";

// Into an open element: the attribute "MIMEType" with the type, then the
// script as text (both as UTF-8).
void WriteActionScriptElement(XMLWriter& writer, const MIMETypedText& script);
// From an element: its "MIMEType" (or kDefaultActionScriptType when absent)
// and its text, both converted from UTF-8.
void ReadActionScriptElement(const XMLNode& element, MIMETypedText& script);

// An element holding the text as UTF-8, as a CDATA section when the text
// holds "<", "&" or ">" and no "]]>", escaped otherwise.
void WriteTextElement(XMLWriter& writer, ConstData elementName, ConstData text);

void WriteXMLElementValue(XMLWriter& writer, ConstData name, const std::string& text);
void WriteXMLElementValue(XMLWriter& writer, ConstData name, const char* text);
void WriteXMLElementValue(XMLWriter& writer, ConstData name, bool value);
void WriteXMLElementValue(XMLWriter& writer, ConstData name, const Date& date);
void WriteXMLElementValue(XMLWriter& writer, ConstData name, const CompressedCString& text);
void WriteXMLElementValue(XMLWriter& writer, ConstData name, std::uint32_t value);
void WriteXMLElementValue(XMLWriter& writer, ConstData name, std::int32_t value);
void WriteXMLElementValue(XMLWriter& writer, ConstData name, std::uint64_t value);
void WriteXMLElementValue(XMLWriter& writer, ConstData name, const MIMETypedText& script);
// Optional settings: nothing when absent.
void WriteXMLElementValue(XMLWriter& writer, ConstData name, const std::unique_ptr<ActionSettings>& settings);
void WriteXMLElementValue(XMLWriter& writer, ConstData name, const ActionSuccessCriteria& criteria);
void WriteXMLElementValue(XMLWriter& writer, ConstData name, const std::optional<ActionSuccessCriteria>& criteria);

void ReadXMLChildValues(const XMLNode& parent, ConstData name, std::string& text);
void ReadXMLChildValues(const XMLNode& parent, ConstData name, bool& value);
void ReadXMLChildValues(const XMLNode& parent, ConstData name, Date& date);
void ReadXMLChildValues(const XMLNode& parent, ConstData name, CompressedCString& text);
void ReadXMLChildValues(const XMLNode& parent, ConstData name, std::uint32_t& value);
// A signed member written as a 32-bit decimal.
void ReadXMLChildValues(const XMLNode& parent, ConstData name, std::int32_t& value);
void ReadXMLChildValues(const XMLNode& parent, ConstData name, std::uint64_t& value);
void ReadXMLChildValues(const XMLNode& parent, ConstData name, MIMETypedText& script);
// Optional settings: each matching child read into a fresh record that
// replaces the target's; none leaves the target as it was.
void ReadXMLChildValues(const XMLNode& parent, ConstData name, std::unique_ptr<ActionSettings>& settings);
// Success criteria: only the first matching child, into a fresh record that
// replaces the target's. For the optional form, no matching child makes the
// target absent; for the plain form it leaves the defaults.
void ReadXMLChildValues(const XMLNode& parent, ConstData name, ActionSuccessCriteria& criteria);
void ReadXMLChildValues(const XMLNode& parent, ConstData name, std::optional<ActionSuccessCriteria>& criteria);

// The boolean reading of an element's text.
bool ReadXMLBoolean(ConstData text);
