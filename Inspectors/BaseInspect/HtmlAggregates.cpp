/*
 * Collects markup in a growable buffer while an aggregate goes through its elements, then copies
 * it out as one value. A start call empties the buffer and resets the flags, each add call
 * appends, and a last call makes the result; without the start, markup of an earlier run would
 * remain in front. Start and add calls end by throwing NoSuchObject, as they have no value to give
 * yet.
 */
#include "Inspectors/BaseInspect/HtmlAggregates.h"

#include "Inspectors/BaseInspect/Html.h"
#include "Inspectors/BaseInspect/Rope.h"
#include "Inspectors/Frame/InspectorHelpers.h"

void MarkupBuffer::AppendRope(const RopeNode& rope) {
    ForEachRopePiece(&rope, [this](ConstData piece) {
        Append(piece);
        return true;
    });
}

// The returned range points into the engine's copy, not into bytes_, so a later Clear does not
// touch it.
ConstData MarkupBuffer::CopyOut() const {
    const inspector_string copy = MakeInspectorString(bytes_.data(), bytes_.data() + bytes_.size());
    return TextOf(copy);
}

RopeNode* ConcatenationState::AppendElement(RopeNode*, const NoValue*, const RopeNode* element) {
    buffer_.AppendRope(*element);
    throw NoSuchObject();
}

RopeNode* ConcatenationState::AddWithTextSeparator(RopeNode*, const inspector_string* separator,
                                                   const RopeNode* element) {
    AddSeparated(PieceNode(TextOf(*separator)), *element);
    throw NoSuchObject();
}

RopeNode* ConcatenationState::AddEscapedText(RopeNode*, const RopeNode* separator, const inspector_string* element) {
    AddSeparated(*separator, PieceNode(TextOf(EscapeHtml(*element))));
    throw NoSuchObject();
}

RopeNode* ConcatenationState::AddWithHtmlSeparator(RopeNode*, const RopeNode* separator, const RopeNode* element) {
    AddSeparated(*separator, *element);
    throw NoSuchObject();
}

// The flag, not an empty buffer, tells whether an element came before: with separator "," the
// elements "" and "b" give ",b".
void ConcatenationState::AddSeparated(const RopeNode& separator, const RopeNode& element) {
    if (notFirst_) {
        buffer_.AppendRope(separator);
    } else {
        notFirst_ = true;
    }
    buffer_.AppendRope(element);
}

HtmlAttributeList* AttributeListState::Start(HtmlAttributeList*, const NoValue*, const InspectorTupleCell*) {
    buffer_.Clear();
    notFirst_ = false;
    throw NoSuchObject();
}

HtmlAttributeList* AttributeListState::Add(HtmlAttributeList*, const NoValue*, const InspectorTupleCell* pair) {
    if (notFirst_) {
        buffer_.Append(' ');
    } else {
        notFirst_ = true;
    }
    // The name goes in unescaped. The value is escaped, so a double quote in it cannot end the
    // quoted text early: the pair x and a&b gives x="a&amp;b".
    buffer_.Append(TextOf(TupleItem<inspector_string>(pair, 0)));
    buffer_.Append('=');
    buffer_.Append('"');
    buffer_.Append(TextOf(EscapeHtml(TupleItem<inspector_string>(pair, 1))));
    buffer_.Append('"');
    throw NoSuchObject();
}

HtmlAttributeList* AttributeListState::Result(HtmlAttributeList* result, const NoValue*, const InspectorTupleCell*) {
    const ConstData bytes = buffer_.CopyOut();
    *result = HtmlAttributeList{bytes.begin, bytes.end};
    return result;
}

HtmlListState::HtmlListState(const char* listTag, const char* firstItemTag, const char* secondItemTag)
    : listTag_(listTag), firstItemTag_(firstItemTag), secondItemTag_(secondItemTag), currentItemTag_(firstItemTag) {}

RopeNode HtmlListState::EscapedText(const inspector_string& text) { return PieceNode(TextOf(EscapeHtml(text))); }

void HtmlListState::Open(ConstData attributes) {
    buffer_.Append('<');
    buffer_.Append(ConstData(listTag_));
    if (!attributes.empty()) {
        buffer_.Append(' ');
        buffer_.Append(attributes);
    }
    buffer_.Append('>');
    started_ = true;
}

// The attributes count only on the first call, which opens the list; later calls ignore them.
void HtmlListState::AddItem(ConstData attributes, const RopeNode& element) {
    if (!started_) Open(attributes);
    const ConstData itemTag(currentItemTag_);
    buffer_.Append('<');
    buffer_.Append(itemTag);
    buffer_.Append('>');
    buffer_.AppendRope(element);
    buffer_.Append('<');
    buffer_.Append('/');
    buffer_.Append(itemTag);
    buffer_.Append('>');
    // Pointers are compared, not text. With dt and dd the tags alternate; where both are li,
    // either branch yields the same text.
    currentItemTag_ = currentItemTag_ == firstItemTag_ ? secondItemTag_ : firstItemTag_;
}

void HtmlListState::Finish(RopeNode* result, ConstData attributes) {
    // Without an earlier add call nothing has opened the list yet.
    if (!started_) Open(attributes);
    buffer_.Append('<');
    buffer_.Append('/');
    buffer_.Append(ConstData(listTag_));
    buffer_.Append('>');
    *result = PieceNode(buffer_.CopyOut());
}
