#include "WebReports/Web/Html/ForeignHtml.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/XML/LibXml2Support.h"

namespace {

// Elements kept, with the allowed attributes.
constexpr std::array kForeignKeptElements = {
    "a",      "abbr",       "acronym", "address", "article", "aside", "b",     "base",   "bdi",      "bdo",
    "big",    "blockquote", "br",      "caption", "center",  "cite",  "code",  "col",    "colgroup", "dd",
    "del",    "details",    "dfn",     "dir",     "div",     "dl",    "dt",    "em",     "fieldset", "figcaption",
    "figure", "font",       "footer",  "h1",      "h2",      "h3",    "h4",    "h5",     "h6",       "header",
    "hgroup", "hr",         "i",       "img",     "ins",     "kbd",   "label", "legend", "li",       "link",
    "main",   "mark",       "menu",    "nav",     "nobr",    "ol",    "p",     "pre",    "q",        "rp",
    "rt",     "ruby",       "s",       "samp",    "section", "small", "span",  "strike", "strong",   "style",
    "sub",    "summary",    "sup",     "table",   "tbody",   "td",    "tfoot", "th",     "thead",    "time",
    "tr",     "tt",         "u",       "ul",      "var",     "wbr"};

// Elements dropped with everything inside them: what runs, loads, embeds,
// takes input or is read by rules other than HTML's. Any other element not
// kept is left out while its content stays (a form's text, a noscript's
// fallback, the html, head and body of a whole document).
constexpr std::array kForeignDroppedElements = {
    "applet",   "audio",  "datalist", "fencedframe", "frame",  "frameset", "iframe",   "map",      "math",  "noembed",
    "noframes", "object", "portal",   "script",      "select", "svg",      "template", "textarea", "title", "video"};

// Attributes of any kept element: how it looks and what it is called, never
// an address, an event or a fetch.
constexpr std::array kForeignKeptAttributes = {
    "abbr",   "align",   "alt",      "bgcolor", "border",  "cellpadding", "cellspacing", "char", "charoff",
    "class",  "clear",   "color",    "cols",    "colspan", "compact",     "datetime",    "dir",  "face",
    "frame",  "headers", "height",   "hidden",  "hspace",  "id",          "lang",        "name", "noshade",
    "nowrap", "open",    "reversed", "rowspan", "rules",   "scope",       "size",        "span", "start",
    "style",  "summary", "title",    "type",    "valign",  "value",       "vspace",      "width"};

// HTML's elements without content. The parser does not know some of them
// (embed, source, wbr) and nests what follows inside: that is their
// siblings' markup, written after them.
constexpr std::array kForeignVoidElements = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                             "input", "link", "meta", "param", "source", "track", "wbr"};

template <std::size_t N>
bool ForeignListHolds(const std::array<const char*, N>& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(), [name](const char* entry) { return name == entry; });
}

std::string_view NameOf(const xmlChar* name) {
    return name == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(name));
}

std::string LowerForeignText(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

// The address as a browser reads it: tabs and line breaks anywhere dropped,
// blanks and control characters at either end too.
std::string CleanedAddress(std::string_view value) {
    std::string address;
    for (char c : value)
        if (c != '\t' && c != '\n' && c != '\r') address += c;
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!address.empty() && blank(address.back())) address.pop_back();
    std::size_t first = 0;
    while (first < address.size() && blank(address[first])) ++first;
    return address.substr(first);
}

// Whether the address leads to this server: relative without a host, or
// absolute under one of its origins (the whole origin, then the path, a
// query or a fragment); a picture's also a data: address.
bool IsOwnAddress(std::string_view value, const std::vector<std::string>& ownOrigins, bool dataAllowed) {
    const std::string address = CleanedAddress(value);
    const auto slash = [](char c) { return c == '/' || c == '\\'; };
    // "//host/..." (a browser reads "\" as "/") names a host.
    if (address.size() >= 2 && slash(address[0]) && slash(address[1])) return false;
    const std::size_t colon = address.find(':');
    const std::size_t delimiter = address.find_first_of("/\\?#");
    if (colon == std::string::npos || (delimiter != std::string::npos && delimiter < colon)) return true;
    const std::string lower = LowerForeignText(address);
    if (dataAllowed && lower.rfind("data:", 0) == 0) return true;
    for (const std::string& origin : ownOrigins) {
        std::string own = LowerForeignText(origin);
        while (!own.empty() && own.back() == '/') own.pop_back();
        if (own.empty() || lower.compare(0, own.size(), own) != 0) continue;
        if (lower.size() == own.size() || std::string_view("/\\?#").find(lower[own.size()]) != std::string::npos)
            return true;
    }
    return false;
}

// The attribute that holds an address on this element, if any, and whether
// a data: address is allowed there.
struct AddressAttribute {
    std::string_view name;
    bool dataAllowed = false;
};

AddressAttribute AddressAttributeOf(std::string_view element) {
    if (element == "a" || element == "link" || element == "base") return {"href", false};
    if (element == "img") return {"src", true};
    if (element == "table" || element == "td" || element == "th" || element == "tr") return {"background", true};
    return {};
}

struct ForeignTextDeleter {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

class ForeignMarkupWriter {
public:
    explicit ForeignMarkupWriter(const std::vector<std::string>& ownOrigins) : ownOrigins_(ownOrigins) {}

    void WriteChildren(xmlNode* parent) {
        // The parser bounds how deep elements nest; this bounds the walk's
        // own stack whatever it lets through.
        if (depth_ >= kDeepestForeignNesting) return;
        ++depth_;
        for (xmlNode* node = parent->children; node != nullptr; node = node->next) WriteNode(node);
        --depth_;
    }

    std::string Take() { return std::move(output_); }

private:
    void WriteNode(xmlNode* node) {
        switch (node->type) {
            case XML_ELEMENT_NODE: WriteElement(node); break;
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE: AppendEscaped(node->content, false); break;
            default:
                // Comments, processing instructions, document types.
                break;
        }
    }

    void WriteElement(xmlNode* element) {
        const std::string name = LowerForeignText(NameOf(element->name));
        if (ForeignListHolds(kForeignDroppedElements, name)) return;
        const bool isVoid = ForeignListHolds(kForeignVoidElements, name);
        if (!ForeignListHolds(kForeignKeptElements, name) || (name == "link" && !IsStyleSheetLink(element))) {
            WriteChildren(element);
            return;
        }
        const AddressAttribute address = AddressAttributeOf(name);
        if (name == "base" && !HasOwnAddress(element, address)) {
            WriteChildren(element);
            return;
        }
        output_ += '<';
        output_ += name;
        std::string elsewhere;
        for (xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
            const std::string attributeName = LowerForeignText(NameOf(attribute->name));
            const std::string value = ValueOf(element, attribute);
            if (!address.name.empty() && attributeName == address.name) {
                if (IsOwnAddress(value, ownOrigins_, address.dataAllowed))
                    WriteAttribute(attributeName, value);
                else if (name == "a")
                    elsewhere = value;
                continue;
            }
            if (name == "link" && (attributeName == "rel" || attributeName == "media")) {
                WriteAttribute(attributeName, value);
                continue;
            }
            if (ForeignListHolds(kForeignKeptAttributes, attributeName) && !(name == "a" && attributeName == "title"))
                WriteAttribute(attributeName, value);
        }
        // A link elsewhere shows where it led, and leads nowhere.
        if (name == "a") {
            const std::string title = elsewhere.empty() ? TitleOf(element) : elsewhere;
            if (!title.empty()) WriteAttribute("title", title);
        }
        output_ += '>';
        if (isVoid) {
            WriteChildren(element);
            return;
        }
        if (name == "style")
            WriteStyleText(element);
        else
            WriteChildren(element);
        output_ += "</";
        output_ += name;
        output_ += '>';
    }

    static std::string ValueOf(xmlNode* element, xmlAttr* attribute) {
        const std::unique_ptr<xmlChar, ForeignTextDeleter> value(
            xmlNodeListGetString(element->doc, attribute->children, 1));
        return value ? std::string(NameOf(value.get())) : std::string();
    }

    static std::string TitleOf(xmlNode* element) {
        for (xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next)
            if (LowerForeignText(NameOf(attribute->name)) == "title") return ValueOf(element, attribute);
        return std::string();
    }

    // A style sheet of this server, and nothing more: "rel" holds exactly
    // "stylesheet", since each further word (preconnect, prefetch) is a hint
    // of its own.
    bool IsStyleSheetLink(xmlNode* element) const {
        bool styleSheet = false;
        for (xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
            if (LowerForeignText(NameOf(attribute->name)) != "rel") continue;
            std::string rel = LowerForeignText(CleanedAddress(ValueOf(element, attribute)));
            styleSheet = rel == "stylesheet";
        }
        return styleSheet && HasOwnAddress(element, {"href", false});
    }

    bool HasOwnAddress(xmlNode* element, const AddressAttribute& address) const {
        for (xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next)
            if (LowerForeignText(NameOf(attribute->name)) == address.name)
                return IsOwnAddress(ValueOf(element, attribute), ownOrigins_, address.dataAllowed);
        return false;
    }

    void WriteAttribute(std::string_view name, const std::string& value) {
        output_ += ' ';
        output_ += name;
        output_ += "=\"";
        AppendEscaped(reinterpret_cast<const xmlChar*>(value.c_str()), true);
        output_ += '"';
    }

    // A style element's rules as they are, but that "<" (which could end
    // the element in the browser) is written as its CSS escape.
    void WriteStyleText(xmlNode* element) {
        std::string rules;
        for (xmlNode* node = element->children; node != nullptr; node = node->next)
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) rules += NameOf(node->content);
        for (std::size_t at = 0; at < rules.size();) {
            const std::uint32_t c = NextCodePoint(rules, at);
            if (c == '<') {
                output_ += "\\3c ";
            } else if (c < 0x100) {
                output_ += static_cast<char>(c);
            } else {
                output_ += "\\" + Hexadecimal(c) + " ";
            }
        }
    }

    // The parser's UTF-8 back into the bytes it read (each below 256), a
    // character beyond as a numeric reference; markup characters escaped.
    void AppendEscaped(const xmlChar* text, bool attribute) {
        if (text == nullptr) return;
        const std::string_view utf8 = NameOf(text);
        for (std::size_t at = 0; at < utf8.size();) {
            const std::uint32_t c = NextCodePoint(utf8, at);
            switch (c) {
                case '&': output_ += "&amp;"; break;
                case '<': output_ += "&lt;"; break;
                case '>': output_ += "&gt;"; break;
                case '"': output_ += attribute ? "&quot;" : "\""; break;
                default:
                    if (c < 0x100)
                        output_ += static_cast<char>(c);
                    else
                        output_ += "&#" + std::to_string(c) + ";";
            }
        }
    }

    static std::string Hexadecimal(std::uint32_t value) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string digits;
        do {
            digits.insert(digits.begin(), kDigits[value % 16]);
            value /= 16;
        } while (value != 0);
        return digits;
    }

    // One character of the parser's UTF-8 (which it made itself, so valid).
    static std::uint32_t NextCodePoint(std::string_view utf8, std::size_t& at) {
        const auto byte = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i]));
        };
        const std::uint32_t lead = byte(at);
        std::size_t length = 1;
        std::uint32_t c = lead;
        if (lead >= 0xF0) {
            length = 4;
            c = lead & 0x07;
        } else if (lead >= 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xC0) {
            length = 2;
            c = lead & 0x1F;
        }
        if (at + length > utf8.size()) {
            at = utf8.size();
            return 0xFFFD;
        }
        for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(at + i) & 0x3F);
        at += length;
        return c;
    }

    static constexpr int kDeepestForeignNesting = 1024;

    const std::vector<std::string>& ownOrigins_;
    std::string output_;
    int depth_ = 0;
};

struct ForeignDocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

}  // namespace

std::string SanitizeForeignHtml(std::string_view html, const std::vector<std::string>& ownOrigins) {
    if (html.empty() || html.size() > static_cast<std::size_t>(INT_MAX / 2)) return std::string();
    EnsureLibXml2Initialised();
    // Read inside a body, as the frame's document holds it: text comes
    // without the paragraph the parser implies at a document's start, and
    // a whole document's head elements stay where they stand.
    const std::string markup = "<body>" + std::string(html);
    // Byte for byte as ISO-8859-1, whatever a meta element of the content
    // says; no network, no messages on standard error.
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                        HTML_PARSE_NODEFDTD | HTML_PARSE_IGNORE_ENC;
    const std::unique_ptr<xmlDoc, ForeignDocumentDeleter> document(
        htmlReadMemory(markup.data(), static_cast<int>(markup.size()), nullptr, "ISO-8859-1", options));
    if (!document) return std::string();
    ForeignMarkupWriter writer(ownOrigins);
    writer.WriteChildren(reinterpret_cast<xmlNode*>(document.get()));
    return writer.Take();
}
