/*
 * Builds html values: escapes strings, takes markup as it is, joins pieces and writes whole
 * elements. The tag evaluators gather a tag, attribute text and content from their arguments, turn
 * string content into an escaped node, and pass all three to BuildElement or BuildEmptyElement,
 * which write into one block of evaluation memory. Html content counts as finished markup and is
 * not escaped again, while tags and attributes are copied as given. Results go back through the
 * caller's result node, which points at bytes and owns none.
 */
#include "Inspectors/BaseInspect/Html.h"

#include "Inspectors/BaseInspect/Rope.h"
#include "Inspectors/Frame/InspectorHelpers.h"
#include "Sharewell/Base/CharacterSet.h"
#include "Sharewell/Base/OutputRange.h"

namespace {

char* Allocate(std::size_t length) { return static_cast<char*>(Allocate_Inspector_Memory(length)); }

ConstData TextOfNullable(const inspector_string* s) { return s == nullptr ? ConstData() : TextOf(*s); }

// The node keeps a pointer to the bytes, not to the temporary string: they are either the bytes of
// text itself or evaluation memory, so the node stays usable after the return.
RopeNode EscapedNode(const inspector_string& text) { return PieceNode(TextOf(EscapeHtml(text))); }

// Splits a tag specification at its first whitespace byte.
void SplitTagSpecification(const inspector_string& tagSpecification, ConstData& tag, ConstData& attributes) {
    const char* const begin = tagSpecification.text;
    const char* const end = tagSpecification.text + tagSpecification.length;
    // The end is tested before the byte is read, so an empty specification gives an empty tag. "a
    // href=x" splits into tag "a" and attributes "href=x"; a leading blank gives an empty tag,
    // which BuildElement refuses.
    const char* position = begin;
    while (position != end && !WhitespaceCharacterSet().Contains(*position)) ++position;
    tag = ConstData(begin, position);
    // Only one whitespace byte is dropped: a second one stays at the front of the attributes.
    attributes = position == end ? ConstData() : ConstData(position + 1, end);
}

ConstData AttributesOf(const HtmlAttributeList& list) { return ConstData(list.begin, list.end); }

}  // namespace

void BuildElement(RopeNode* result, ConstData tag, ConstData attributes, const RopeNode& content) {
    if (tag.empty()) throw NoSuchObject();
    // The 6 counts two '<', two '>', the '/' and the blank before the attributes. Without
    // attributes one byte stays unused: tag "b" around "hi" reserves 2 + 0 + 2 + 6 = 10 bytes and
    // writes 9. The result therefore ends at output.begin, not at size.
    const std::size_t size = 2 * tag.size() + attributes.size() + RopeTextLength(content) + 6;
    char* bytes = Allocate(size);
    MutableData output(bytes, size);
    PutByte(output, '<');
    CopyIntoBuffer(output, tag);
    if (!attributes.empty()) {
        PutByte(output, ' ');
        CopyIntoBuffer(output, attributes);
    }
    PutByte(output, '>');
    CopyRopeText(output, content);
    PutByte(output, '<');
    PutByte(output, '/');
    CopyIntoBuffer(output, tag);
    PutByte(output, '>');
    *result = PieceNode(ConstData(bytes, output.begin));
}

void BuildEmptyElement(RopeNode* result, ConstData tag, ConstData attributes) {
    if (tag.empty()) throw NoSuchObject();
    // The 4 counts '<', '>', '/' and the blank; "br" without attributes reserves 6 bytes and uses
    // 5, so here too the written end bounds the result.
    const std::size_t size = tag.size() + attributes.size() + 4;
    char* bytes = Allocate(size);
    MutableData output(bytes, size);
    PutByte(output, '<');
    CopyIntoBuffer(output, tag);
    if (!attributes.empty()) {
        PutByte(output, ' ');
        CopyIntoBuffer(output, attributes);
    }
    PutByte(output, '/');
    PutByte(output, '>');
    *result = PieceNode(ConstData(bytes, output.begin));
}

// Passes the markup on without escaping it, unlike EscapeToHtml.
RopeNode* MakeRawHtml(RopeNode* result, const inspector_string* markup) { return MakeRope(result, markup); }

RopeNode* EscapeToHtml(RopeNode* result, const inspector_string* text) {
    *result = EscapedNode(*text);
    return result;
}

// Copies the one node only; child nodes and bytes stay shared with html.
RopeNode* CopyHtml(RopeNode* result, const RopeNode* html) {
    *result = *html;
    return result;
}

// Only the string is escaped; escaping the html side again would turn its "&lt;" into "&amp;lt;".
RopeNode* JoinHtmlString(RopeNode* result, const RopeNode* html, const inspector_string* text) {
    const inspector_string escaped = EscapeHtml(*text);
    return JoinRopeString(result, html, &escaped);
}

RopeNode* JoinStringHtml(RopeNode* result, const inspector_string* text, const RopeNode* html) {
    const inspector_string escaped = EscapeHtml(*text);
    return JoinStringRope(result, &escaped, html);
}

RopeNode* TagFromSpecText(RopeNode* result, const inspector_string* tagSpecification, void*,
                          const inspector_string* text) {
    ConstData tag, attributes;
    SplitTagSpecification(*tagSpecification, tag, attributes);
    BuildElement(result, tag, attributes, EscapedNode(*text));
    return result;
}

RopeNode* TagFromSpecHtml(RopeNode* result, const inspector_string* tagSpecification, void*, const RopeNode* html) {
    ConstData tag, attributes;
    SplitTagSpecification(*tagSpecification, tag, attributes);
    BuildElement(result, tag, attributes, *html);
    return result;
}

// Cells are read by position and C++ type, so both must match the tuple type this evaluator is
// registered with.
RopeNode* TagOfText(RopeNode* result, const InspectorTupleCell* tagAndText) {
    BuildElement(result, TextOf(TupleItem<inspector_string>(tagAndText, 0)), ConstData(),
                 EscapedNode(TupleItem<inspector_string>(tagAndText, 1)));
    return result;
}

RopeNode* TagOfHtml(RopeNode* result, const InspectorTupleCell* tagAndHtml) {
    BuildElement(result, TextOf(TupleItem<inspector_string>(tagAndHtml, 0)), ConstData(),
                 TupleItem<RopeNode>(tagAndHtml, 1));
    return result;
}

RopeNode* TagWithAttributesOfText(RopeNode* result, const InspectorTupleCell* tagAttributesText) {
    BuildElement(result, TextOf(TupleItem<inspector_string>(tagAttributesText, 0)),
                 AttributesOf(TupleItem<HtmlAttributeList>(tagAttributesText, 1)),
                 EscapedNode(TupleItem<inspector_string>(tagAttributesText, 2)));
    return result;
}

RopeNode* TagWithAttributesOfHtml(RopeNode* result, const InspectorTupleCell* tagAttributesHtml) {
    BuildElement(result, TextOf(TupleItem<inspector_string>(tagAttributesHtml, 0)),
                 AttributesOf(TupleItem<HtmlAttributeList>(tagAttributesHtml, 1)),
                 TupleItem<RopeNode>(tagAttributesHtml, 2));
    return result;
}

// The position is not range-checked here; the templates in the header pass their constant. Null
// attributes mean none. The tag comes from the table, so "anchor" writes "a".
RopeNode* ElementOfTextAt(std::size_t element, RopeNode* result, const inspector_string* attributes,
                          const inspector_string* text) {
    BuildElement(result, ConstData(kHtmlElements[element].tag), TextOfNullable(attributes), EscapedNode(*text));
    return result;
}

RopeNode* ElementOfHtmlAt(std::size_t element, RopeNode* result, const inspector_string* attributes,
                          const RopeNode* html) {
    BuildElement(result, ConstData(kHtmlElements[element].tag), TextOfNullable(attributes), *html);
    return result;
}

RopeNode* EmptyElementAt(std::size_t element, RopeNode* result, const inspector_string* attributes) {
    BuildEmptyElement(result, ConstData(kHtmlElements[element].tag), TextOfNullable(attributes));
    return result;
}
