/*
 * Converts one GraphViewNode to XML text and back. Writing streams elements through an XMLWriter
 * into a string, while reading parses the whole text into a tree first and copies what it finds
 * onto a default-built node. Both directions name the elements as literals, so a field added or
 * renamed has to change in both functions, or reading leaves its default in place.
 */
#include "AdminTool/Replication/Model/NodeSettingsXML.h"

#include <boost/lexical_cast.hpp>
#include <sstream>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/XML/XMLTreeParser.h"
#include "Sharewell/XML/XMLWriter.h"

namespace {

// Seven significant digits in the default format, without trailing zeros: 120.0f gives "120", and
// 0.1f gives "0.1" where ten digits would show "0.1000000015".
std::string FloatText(float value) {
    std::ostringstream text;
    text.precision(7);
    text << value;
    return text.str();
}

void WriteElement(XMLWriter& writer, const char* name, const std::string& text) {
    writer.StartElement(ConstData(name));
    writer.WriteText(ConstData(text));
    writer.EndElement();
}

// Masking each shifted byte drops the alpha: 0xFFFF8000 is written as Red 255, Green 128, Blue 0.
void WriteColour(XMLWriter& writer, const char* name, std::uint32_t colour) {
    writer.StartElement(ConstData(name));
    WriteElement(writer, "Red", FormatUnsigned64Decimal((colour >> 16) & 0xFF));
    WriteElement(writer, "Green", FormatUnsigned64Decimal((colour >> 8) & 0xFF));
    WriteElement(writer, "Blue", FormatUnsigned64Decimal(colour & 0xFF));
    writer.EndElement();
}

// The comparison is exact, so "FALSE" and an empty text both read as true.
bool ReadFlag(const std::string& text) { return text != "0" && text != "false"; }

std::uint32_t ReadChannel(const std::string& text) {
    const std::uint64_t value = ParseUInt64Numeral(ConstData(text));
    // Checked before narrowing and shifting: 256 shifted by 8 for green would set the lowest bit
    // of red.
    if (value > 255) throw NumeralTooLarge();
    return static_cast<std::uint32_t>(value);
}

void ReadColour(const XMLNode& element, std::uint32_t& colour) {
    struct Channel {
        const char* name;
        int shift;
    };
    for (const Channel channel : {Channel{"Red", 16}, Channel{"Green", 8}, Channel{"Blue", 0}}) {
        for (const XMLNode* value : element.FindChildren(ConstData(channel.name))) {
            // The channel's byte is cleared before the new value goes in, so the others survive:
            // 0xFF102030 with Green 255 becomes 0xFF10FF30.
            colour = (colour & ~(0xFFu << channel.shift)) | (ReadChannel(value->GetText()) << channel.shift);
        }
    }
    // The text carries no alpha, so it is set here even when no channel element was present.
    colour |= 0xFF000000;
}

}  // namespace

std::string NodeSettingsToXML(const GraphViewNode& node) {
    std::string text;
    StringReceiver receiver(text);
    XMLWriter writer(receiver, 0);
    writer.WriteDeclaration(true);
    writer.StartElement(ConstData("GraphViewNode"));
    writer.StartElement(ConstData("Node"));
    WriteElement(writer, "XPosition", FloatText(node.XPosition));
    WriteElement(writer, "YPosition", FloatText(node.YPosition));
    WriteElement(writer, "Width", FloatText(node.Width));
    WriteElement(writer, "Height", FloatText(node.Height));
    WriteColour(writer, "Color", node.Color);
    WriteElement(writer, "CanSelect", node.CanSelect ? "true" : "false");
    WriteElement(writer, "PositionLocked", node.PositionLocked ? "true" : "false");
    WriteElement(writer, "IsVisible", node.IsVisible ? "true" : "false");
    WriteElement(writer, "Text", node.Text);
    WriteColour(writer, "TextColor", node.TextColor);
    writer.EndElement();
    writer.EndElement();
    // The text arrives in the string through the receiver, so the writer is finished before the
    // string is returned.
    writer.Finish();
    return text;
}

GraphViewNode NodeSettingsFromXML(const std::string& text) {
    const std::unique_ptr<XMLNode> root = ParseXMLTree(ConstData(text));
    if (!root->NameIs(ConstData("GraphViewNode")) || root->GetChildCount() == 0 ||
        root->FindChild(ConstData("Node")) == nullptr)
        throw ExceptionPL("Failed to parse node settings.");
    GraphViewNode node;
    for (const XMLNode* element : root->FindChildren(ConstData("Node"))) {
        // Runs a reader on the children of one name. The readers fill the single node declared
        // outside the loop, so a later "Node" overlays only the fields it has: Width 10 and Height
        // 20 followed by Width 30 alone give 30 and 20.
        auto each = [&](const char* name, auto&& read) {
            for (const XMLNode* child : element->FindChildren(ConstData(name))) read(*child);
        };
        each("XPosition", [&](const XMLNode& e) { node.XPosition = boost::lexical_cast<float>(e.GetText()); });
        each("YPosition", [&](const XMLNode& e) { node.YPosition = boost::lexical_cast<float>(e.GetText()); });
        each("Width", [&](const XMLNode& e) { node.Width = boost::lexical_cast<float>(e.GetText()); });
        each("Height", [&](const XMLNode& e) { node.Height = boost::lexical_cast<float>(e.GetText()); });
        each("Color", [&](const XMLNode& e) { ReadColour(e, node.Color); });
        each("CanSelect", [&](const XMLNode& e) { node.CanSelect = ReadFlag(e.GetText()); });
        each("PositionLocked", [&](const XMLNode& e) { node.PositionLocked = ReadFlag(e.GetText()); });
        each("IsVisible", [&](const XMLNode& e) { node.IsVisible = ReadFlag(e.GetText()); });
        each("Text", [&](const XMLNode& e) { node.Text = e.GetText(); });
        each("TextColor", [&](const XMLNode& e) { ReadColour(e, node.TextColor); });
    }
    // A loaded node starts unselected, since the document says nothing about selection.
    node.selected = false;
    return node;
}
