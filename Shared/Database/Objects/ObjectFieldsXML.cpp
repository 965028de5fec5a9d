/*
 * Converts field rows to and from the XML text of the Fields column. Reading parses the whole text
 * into a tree and turns the matching root children into rows. Writing checks the name and contents
 * of each row before it emits them, so that the parser can read back whatever was written. The
 * check decodes UTF-8 by hand and then tests each code point against the XML character ranges.
 */
#include "Database/Objects/ObjectFieldsXML.h"

#include <algorithm>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/XML/XMLTreeParser.h"
#include "Sharewell/XML/XMLWriter.h"

namespace {

// The text of the last child of that name, or null.
const std::string* LastChildText(const XMLNode& parent, ConstData name) {
    const std::string* text = nullptr;
    for (const auto& child : parent.GetChildren()) {
        // No early exit: a later child of the same name replaces an earlier one. The pointer
        // refers into the tree, so it is valid only while the tree lives.
        if (child->NameIs(name)) text = &child->GetText();
    }
    return text;
}

bool IsAllowedXMLCharacter(std::uint32_t c) {
    if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
    if (c <= 0xD7FF) return true;
    // 0xD800 to 0xDFFF are surrogates, which are not characters; the next test leaves out 0xFFFE
    // and 0xFFFF.
    if (c < 0xE000) return false;
    if (c <= 0xFFFD) return true;
    return c >= 0x10000 && c <= 0x10FFFF;
}

}  // namespace

void ReadDatabaseFields(ConstData fieldsXML, std::vector<DatabaseField>& fields) {
    // An empty text is not a well-formed document, so it must not reach the parser.
    if (fieldsXML.empty()) return;
    const std::unique_ptr<XMLNode> root = ParseXMLTree(fieldsXML);
    const auto& children = root->GetChildren();
    fields.reserve(fields.size() + static_cast<std::size_t>(std::count_if(
                                       children.begin(), children.end(),
                                       [](const std::unique_ptr<XMLNode>& child) { return child->NameIs("Fields"); })));
    for (const auto& element : children) {
        if (!element->NameIs("Fields")) continue;
        DatabaseField field;
        if (const std::string* name = LastChildText(*element, "Name")) field.Name = *name;
        if (const std::string* number = LastChildText(*element, "Number")) {
            // A bad number throws here, and the rows appended before it stay in the caller's
            // vector.
            field.Number = ParseUInt32Field(ConstData(*number), "the number of the field \"" + field.Name + "\"");
        }
        if (const std::string* contents = LastChildText(*element, "Contents")) field.Contents = *contents;
        fields.push_back(std::move(field));
    }
}

std::vector<DatabaseField> ReadObjectFields(ConstData fieldsXML) {
    std::vector<DatabaseField> fields;
    ReadDatabaseFields(fieldsXML, fields);
    return fields;
}

FieldNotStorableAsXML::FieldNotStorableAsXML(const std::string& fieldName, std::uint32_t number)
    : ExceptionPL("The field \"" + fieldName + "\" (number " + FormatUnsignedDecimal(number) +
                  ") holds bytes that cannot be stored: only UTF-8 text without control characters can.") {}

bool IsStorableXMLText(ConstData text) {
    const unsigned char* p = text.bytes();
    const unsigned char* end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p;
        std::uint32_t c = 0;
        std::size_t length = 0;
        if (lead < 0x80) {
            c = lead;
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            c = lead & 0x1Fu;
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            c = lead & 0x0Fu;
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            c = lead & 0x07u;
            length = 4;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (static_cast<std::size_t>(end - p) < length) return false;
        for (std::size_t i = 1; i < length; ++i) {
            if ((p[i] & 0xC0u) != 0x80u) return false;
            // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends
            // as 0x20AC.
            c = (c << 6) | (p[i] & 0x3Fu);
        }
        // Overlong forms of three and four bytes.
        if ((length == 3 && c < 0x800) || (length == 4 && c < 0x10000)) return false;
        if (!IsAllowedXMLCharacter(c)) return false;
        p += length;
    }
    return true;
}

std::string SerializeObjectFields(const std::vector<DatabaseField>& fields) {
    std::string text;
    StringReceiver receiver(text);
    XMLWriter writer(receiver, 2);
    writer.WriteDeclaration(true);
    writer.StartElement("Object");
    for (const DatabaseField& field : fields) {
        // A refused row abandons the whole document; the partial text is local and never reaches
        // the caller.
        if (!IsStorableXMLText(ConstData(field.Name)) || !IsStorableXMLText(ConstData(field.Contents))) {
            throw FieldNotStorableAsXML(field.Name, field.Number);
        }
        writer.StartElement("Fields");
        writer.StartElement("Name");
        writer.WriteText(ConstData(field.Name));
        writer.EndElement();
        writer.StartElement("Number");
        writer.WriteText(ConstData(FormatUnsignedDecimal(field.Number)));
        writer.EndElement();
        writer.StartElement("Contents");
        writer.WriteText(ConstData(field.Contents));
        writer.EndElement();
        writer.EndElement();
    }
    // The root element is still open after the loop and is closed here, which also holds for an
    // empty list.
    writer.Finish();
    return text;
}
