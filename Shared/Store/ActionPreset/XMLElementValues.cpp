/*
 * Converts members of store records to and from XML child elements, with overloads picked by the
 * member's type. Ordinary texts pass through the UTF-8 conversion, while numbers, dates and
 * booleans are written as plain ASCII. The simple readers hand a small function to ForEachChild,
 * which overwrites the target at each match; settings and criteria are built in a fresh record
 * first and then replace the target. The writer and reader of a type must agree on encoding and
 * number form, or a saved record changes when it is loaded again.
 */
#include "Store/ActionPreset/XMLElementValues.h"

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Pipeline/UTF8Text.h"
#include "Sharewell/Time/XMLTime.h"
#include "Sharewell/XML/XMLNode.h"
#include "Sharewell/XML/XMLWriter.h"
#include "Store/ActionPreset/ActionSettings.h"
#include "Store/ActionPreset/ActionSettingsXML.h"
#include "Store/ActionPreset/ActionSuccessCriteria.h"

namespace {

// Makes no UTF-8 conversion, so it suits ASCII text only: its callers pass true or false,
// formatted dates and decimal numbers.
void WritePlainElement(XMLWriter& writer, ConstData name, ConstData text) {
    writer.StartElement(name);
    writer.WriteText(text);
    writer.EndElement();
}

// Applies `read` to every child of the name, in document order.
template <typename Read>
void ForEachChild(const XMLNode& parent, ConstData name, Read read) {
    // Visits direct children only. When a later child raises, the target keeps the value of the
    // earlier one: with 5 and then x under one numeric name, it holds 5 as the exception leaves.
    for (const auto& child : parent.GetChildren())
        if (child->NameIs(name)) read(*child);
}

}  // namespace

void WriteActionScriptElement(XMLWriter& writer, const MIMETypedText& script) {
    // The attribute has to come before the text, because an XML start tag is closed once content
    // follows. The caller opens and ends the element.
    writer.WriteAttributeText("MIMEType", ToUTF8Text(script.mimeType));
    writer.WriteTextAuto(ToUTF8Text(script.text));
}

void ReadActionScriptElement(const XMLNode& element, MIMETypedText& script) {
    const std::string* type = element.FindAttribute("MIMEType");
    // The default replaces only an absent attribute; one that is present but empty gives an empty
    // type.
    script.mimeType = type ? FromUTF8Text(*type) : std::string(kDefaultActionScriptType);
    script.text = FromUTF8Text(element.GetText());
}

void WriteTextElement(XMLWriter& writer, ConstData elementName, ConstData text) {
    writer.StartElement(elementName);
    writer.WriteTextAuto(ToUTF8Text(text));
    writer.EndElement();
}

// The comparison is exact, so an empty text, "False" or a 0 with a space beside it reads as true.
bool ReadXMLBoolean(ConstData text) { return !(text.view() == "0" || text.view() == "false"); }

void WriteXMLElementValue(XMLWriter& writer, ConstData name, const std::string& text) {
    WriteTextElement(writer, name, text);
}
// Without this overload a string literal would pick the bool one, because pointer to bool is a
// standard conversion and beats the one to std::string; "abc" would then be written as true.
void WriteXMLElementValue(XMLWriter& writer, ConstData name, const char* text) {
    WriteTextElement(writer, name, ConstData(text));
}
void WriteXMLElementValue(XMLWriter& writer, ConstData name, bool value) {
    WritePlainElement(writer, name, value ? "true" : "false");
}
void WriteXMLElementValue(XMLWriter& writer, ConstData name, const Date& date) {
    WritePlainElement(writer, name, FormatXMLDate(date));
}
void WriteXMLElementValue(XMLWriter& writer, ConstData name, const CompressedCString& text) {
    // The holder keeps UTF-8 already. Signed texts hold carriage returns,
    // which the reader would see as "&#13;" when escaped: a CDATA section
    // keeps them, so the signature verifies again after a reload.
    const std::string raw = text.GetRawText();
    writer.StartElement(name);
    // A CDATA section ends at the first "]]>", so a text holding that goes to WriteTextAuto even
    // when it has carriage returns.
    if (raw.find('\r') != std::string::npos && raw.find("]]>") == std::string::npos)
        writer.WriteCDATA(raw);
    else
        writer.WriteTextAuto(raw);
    writer.EndElement();
}
void WriteXMLElementValue(XMLWriter& writer, ConstData name, std::uint32_t value) {
    WritePlainElement(writer, name, FormatUnsignedDecimal(value));
}
void WriteXMLElementValue(XMLWriter& writer, ConstData name, std::int32_t value) {
    // A negative value is written as its 32-bit pattern: -1 becomes 4294967295, which the signed
    // reader casts back to -1.
    WritePlainElement(writer, name, FormatUnsignedDecimal(static_cast<std::uint32_t>(value)));
}
void WriteXMLElementValue(XMLWriter& writer, ConstData name, std::uint64_t value) {
    WritePlainElement(writer, name, FormatUnsignedDecimal(value));
}
void WriteXMLElementValue(XMLWriter& writer, ConstData name, const MIMETypedText& script) {
    writer.StartElement(name);
    WriteActionScriptElement(writer, script);
    writer.EndElement();
}
void WriteXMLElementValue(XMLWriter& writer, ConstData name, const std::unique_ptr<ActionSettings>& settings) {
    // A null pointer writes no element, and the reader leaves its target alone when it finds none,
    // so null read into a null target stays null.
    if (settings) WriteActionSettingsXML(writer, name, *settings);
}
void WriteXMLElementValue(XMLWriter& writer, ConstData name, const ActionSuccessCriteria& criteria) {
    WriteSuccessCriteriaXML(writer, name, criteria);
}
void WriteXMLElementValue(XMLWriter& writer, ConstData name, const std::optional<ActionSuccessCriteria>& criteria) {
    if (criteria) WriteSuccessCriteriaXML(writer, name, *criteria);
}

void ReadXMLChildValues(const XMLNode& parent, ConstData name, std::string& text) {
    ForEachChild(parent, name, [&](const XMLNode& child) { text = FromUTF8Text(child.GetText()); });
}
void ReadXMLChildValues(const XMLNode& parent, ConstData name, bool& value) {
    ForEachChild(parent, name, [&](const XMLNode& child) { value = ReadXMLBoolean(child.GetText()); });
}
void ReadXMLChildValues(const XMLNode& parent, ConstData name, Date& date) {
    ForEachChild(parent, name, [&](const XMLNode& child) { date = ParseXMLDate(child.GetText()); });
}
void ReadXMLChildValues(const XMLNode& parent, ConstData name, CompressedCString& text) {
    // The element's text is handed over as UTF-8 without FromUTF8Text, matching the writer, which
    // puts out the raw text unconverted.
    ForEachChild(parent, name,
                 [&](const XMLNode& child) { text = CompressedCString::CompressedCStringFromText(child.GetText()); });
}
void ReadXMLChildValues(const XMLNode& parent, ConstData name, std::uint32_t& value) {
    ForEachChild(parent, name, [&](const XMLNode& child) { value = ParseUInt32Numeral(child.GetText()); });
}
void ReadXMLChildValues(const XMLNode& parent, ConstData name, std::int32_t& value) {
    ForEachChild(parent, name,
                 [&](const XMLNode& child) { value = static_cast<std::int32_t>(ParseUInt32Numeral(child.GetText())); });
}
void ReadXMLChildValues(const XMLNode& parent, ConstData name, std::uint64_t& value) {
    ForEachChild(parent, name, [&](const XMLNode& child) { value = ParseUInt64Numeral(child.GetText()); });
}
void ReadXMLChildValues(const XMLNode& parent, ConstData name, MIMETypedText& script) {
    // Both fields are set at each match, so a later child without a type gets the default type and
    // not that of the child before it.
    ForEachChild(parent, name, [&](const XMLNode& child) { ReadActionScriptElement(child, script); });
}
void ReadXMLChildValues(const XMLNode& parent, ConstData name, std::unique_ptr<ActionSettings>& settings) {
    // Without this check a missing element would replace the caller's settings with a default
    // record.
    if (parent.FindChild(name) == nullptr) return;
    auto fresh = std::make_unique<ActionSettings>();
    ReadActionSettingsXML(parent, name, *fresh);
    // Reached only when the reading did not raise, so a failed read keeps the old settings.
    settings = std::move(fresh);
}
void ReadXMLChildValues(const XMLNode& parent, ConstData name, ActionSuccessCriteria& criteria) {
    const XMLNode* first = parent.FindChild(name);
    if (first == nullptr) return;
    ActionSuccessCriteria fresh;
    ReadSuccessCriteriaElement(*first, fresh);
    // This reads from the parent, not from the element found above, and must fill the fresh record
    // before it is copied to the target.
    ReadSuccessCriteriaLock(parent, fresh);
    criteria = fresh;
}
void ReadXMLChildValues(const XMLNode& parent, ConstData name, std::optional<ActionSuccessCriteria>& criteria) {
    if (parent.FindChild(name) == nullptr) {
        // A missing element clears the target here, where the other readers keep it, so an old
        // value cannot outlive its element.
        criteria.reset();
        return;
    }
    ActionSuccessCriteria fresh;
    ReadXMLChildValues(parent, name, fresh);
    criteria = fresh;
}
