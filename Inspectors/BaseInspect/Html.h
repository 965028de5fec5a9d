#pragma once
// The html value: escaping of strings, raw markup, concatenation and the
// builders of elements ("html tag" and one property per element name).

#include <cstddef>

#include "Inspectors/BaseInspect/BaseValues.h"
#include "Inspectors/BaseInspect/HtmlEscape.h"
#include "Inspectors/Frame/InspectorRegistrations.h"

// The markup "<tag attributes>content</tag>" ("<tag>content</tag>" without
// attributes) in one allocation; NoSuchObject for an empty tag.
void BuildElement(RopeNode* result, ConstData tag, ConstData attributes, const RopeNode& content);
// The markup "<tag attributes/>" ("<tag/>" without attributes).
void BuildEmptyElement(RopeNode* result, ConstData tag, ConstData attributes);

// Conversions and concatenation.
RopeNode* MakeRawHtml(RopeNode* result, const inspector_string* markup);
RopeNode* EscapeToHtml(RopeNode* result, const inspector_string* text);
RopeNode* CopyHtml(RopeNode* result, const RopeNode* html);
RopeNode* JoinHtmlString(RopeNode* result, const RopeNode* html, const inspector_string* text);
RopeNode* JoinStringHtml(RopeNode* result, const inspector_string* text, const RopeNode* html);

// "html tag": a tag specification (tag, one whitespace byte, attributes) as
// index, or a tuple of tag, attribute list and content.
RopeNode* TagFromSpecText(RopeNode* result, const inspector_string* tagSpecification, void* unused,
                          const inspector_string* text);
RopeNode* TagFromSpecHtml(RopeNode* result, const inspector_string* tagSpecification, void* unused,
                          const RopeNode* html);
RopeNode* TagOfText(RopeNode* result, const InspectorTupleCell* tagAndText);
RopeNode* TagOfHtml(RopeNode* result, const InspectorTupleCell* tagAndHtml);
RopeNode* TagWithAttributesOfText(RopeNode* result, const InspectorTupleCell* tagAttributesText);
RopeNode* TagWithAttributesOfHtml(RopeNode* result, const InspectorTupleCell* tagAttributesHtml);

// The element properties: name and plural as registered, the tag they write.
struct HtmlElementName {
    const char* singular;
    const char* plural;
    const char* tag;
    bool empty;  // no content ("br", "hr")
};

inline constexpr HtmlElementName kHtmlElements[] = {
    {"html", "htmls", "html", false},
    {"head", "heads", "head", false},
    {"title", "titles", "title", false},
    {"meta", "metas", "meta", false},
    {"body", "bodys", "body", false},
    {"div", "divs", "div", false},
    {"span", "spans", "span", false},
    {"address", "addresss", "address", false},
    {"h1", "h1s", "h1", false},
    {"h2", "h2s", "h2", false},
    {"h3", "h3s", "h3", false},
    {"h4", "h4s", "h4", false},
    {"h5", "h5s", "h5", false},
    {"h6", "h6s", "h6", false},
    {"em", "ems", "em", false},
    {"strong", "strongs", "strong", false},
    {"dfn", "dfns", "dfn", false},
    {"code", "codes", "code", false},
    {"samp", "samps", "samp", false},
    {"kbd", "kbds", "kbd", false},
    {"var", "vars", "var", false},
    {"cite", "cites", "cite", false},
    {"abbr", "abbrs", "abbr", false},
    {"acronym", "acronyms", "acronym", false},
    {"blockquote", "blockquotes", "blockquote", false},
    {"q", "qs", "q", false},
    {"sub", "subs", "sub", false},
    {"sup", "sups", "sup", false},
    {"p", "ps", "p", false},
    {"br", "brs", "br", true},
    {"pre", "pres", "pre", false},
    {"ins", "inss", "ins", false},
    {"del", "dels", "del", false},
    // The list aggregates are registered here, between "del" and "ul".
    {"ul", "uls", "ul", false},
    {"ol", "ols", "ol", false},
    {"li", "lis", "li", false},
    {"dt", "dts", "dt", false},
    {"dd", "dds", "dd", false},
    {"table", "tables", "table", false},
    {"caption", "captions", "caption", false},
    {"thead", "theads", "thead", false},
    {"tfoot", "tfoots", "tfoot", false},
    {"tbody", "tbodys", "tbody", false},
    {"colgroup", "colgroups", "colgroup", false},
    {"col", "cols", "col", false},
    {"tr", "trs", "tr", false},
    {"th", "ths", "th", false},
    {"td", "tds", "td", false},
    {"anchor", "anchors", "a", false},
    {"link", "links", "link", false},
    {"base", "bases", "base", false},
    {"tt", "tts", "tt", false},
    {"italic", "italics", "i", false},
    {"b", "bs", "b", false},
    {"big", "bigs", "big", false},
    {"small", "smalls", "small", false},
    {"hr", "hrs", "hr", true},
};

inline constexpr std::size_t kHtmlElementCount = sizeof(kHtmlElements) / sizeof(kHtmlElements[0]);
// The first element after the list aggregates.
inline constexpr std::size_t kFirstElementAfterLists = 33;

static_assert(kHtmlElementCount == 57 && kHtmlElements[kFirstElementAfterLists].tag[0] == 'u',
              "the lists come between \"del\" and \"ul\"");

// The four evaluators of an element with content and the two of an empty
// element; element (Element) is the element's position in kHtmlElements.
RopeNode* ElementOfTextAt(std::size_t element, RopeNode* result, const inspector_string* attributes,
                          const inspector_string* text);
RopeNode* ElementOfHtmlAt(std::size_t element, RopeNode* result, const inspector_string* attributes,
                          const RopeNode* html);
RopeNode* EmptyElementAt(std::size_t element, RopeNode* result, const inspector_string* attributes);

template <std::size_t Element>
RopeNode* ElementOfText(RopeNode* result, void*, const inspector_string* text) {
    return ElementOfTextAt(Element, result, nullptr, text);
}
template <std::size_t Element>
RopeNode* ElementOfHtml(RopeNode* result, void*, const RopeNode* html) {
    return ElementOfHtmlAt(Element, result, nullptr, html);
}
template <std::size_t Element>
RopeNode* ElementWithAttributesOfText(RopeNode* result, const inspector_string* attributes, void*,
                                      const inspector_string* text) {
    return ElementOfTextAt(Element, result, attributes, text);
}
template <std::size_t Element>
RopeNode* ElementWithAttributesOfHtml(RopeNode* result, const inspector_string* attributes, void*,
                                      const RopeNode* html) {
    return ElementOfHtmlAt(Element, result, attributes, html);
}
template <std::size_t Element>
RopeNode* EmptyElement(RopeNode* result) {
    return EmptyElementAt(Element, result, nullptr);
}
template <std::size_t Element>
RopeNode* EmptyElementWithAttributes(RopeNode* result, const inspector_string* attributes) {
    return EmptyElementAt(Element, result, attributes);
}
