#pragma once
// Aggregates that turn a set of values into one html value: concatenation
// (with or without a separator), attribute lists and the three HTML lists.
//
// Their states collect markup in a growable buffer. The engine gives a state
// back as soon as the result is taken, so results copy the collected bytes
// into the evaluation's memory.

#include <string>

#include "Inspectors/BaseInspect/BaseValues.h"
#include "Inspectors/Frame/InspectorRegistrations.h"

class MarkupBuffer {
public:
    void Clear() { bytes_.clear(); }
    bool IsEmpty() const { return bytes_.empty(); }
    void Append(ConstData bytes) { bytes_.append(bytes.begin, bytes.size()); }
    void Append(char byte) { bytes_.push_back(byte); }
    void AppendRope(const RopeNode& rope);
    // The collected bytes, copied into the evaluation's memory.
    ConstData CopyOut() const;

private:
    std::string bytes_;
};

class ConcatenationState {
public:
    template <typename Index, typename Element>
    RopeNode* StartBuffer(RopeNode*, const Index*, const Element*) {
        buffer_.Clear();
        notFirst_ = false;
        throw NoSuchObject();
    }
    // No separator: the elements one after the other.
    RopeNode* AppendElement(RopeNode* result, const NoValue* index, const RopeNode* element);
    // A string separator, written as it is, between html elements.
    RopeNode* AddWithTextSeparator(RopeNode* result, const inspector_string* separator, const RopeNode* element);
    // An html separator between string elements, which are escaped.
    RopeNode* AddEscapedText(RopeNode* result, const RopeNode* separator, const inspector_string* element);
    // An html separator between html elements.
    RopeNode* AddWithHtmlSeparator(RopeNode* result, const RopeNode* separator, const RopeNode* element);
    template <typename Index, typename Element>
    RopeNode* BufferToHtml(RopeNode* result, const Index*, const Element*) {
        *result = PieceNode(buffer_.CopyOut());
        return result;
    }

private:
    void AddSeparated(const RopeNode& separator, const RopeNode& element);

    MarkupBuffer buffer_;
    bool notFirst_ = false;
};

// "attr list" of (name, value) pairs: name="escaped value", separated by one
// space. An empty set gives an empty attribute list.
class AttributeListState {
public:
    HtmlAttributeList* Start(HtmlAttributeList* result, const NoValue* index, const InspectorTupleCell* pair);
    HtmlAttributeList* Add(HtmlAttributeList* result, const NoValue* index, const InspectorTupleCell* pair);
    HtmlAttributeList* Result(HtmlAttributeList* result, const NoValue* index, const InspectorTupleCell* pair);

private:
    MarkupBuffer buffer_;
    bool notFirst_ = false;
};

// "unordered list", "ordered list" and "definition list": each element
// becomes an item; definition lists alternate dt and dd, starting with dt.
// The index, when given, is the attribute text of the opening list tag. A
// list over no elements is the opening and closing list tags.
class HtmlListState {
public:
    template <typename Index, typename Element>
    RopeNode* StartList(RopeNode*, const Index*, const Element*) {
        buffer_.Clear();
        started_ = false;
        currentItemTag_ = firstItemTag_;
        throw NoSuchObject();
    }
    template <typename Index>
    RopeNode* AddText(RopeNode*, const Index* attributes, const inspector_string* element) {
        AddItem(AttributesOf(attributes), EscapedText(*element));
        throw NoSuchObject();
    }
    template <typename Index>
    RopeNode* AddHtml(RopeNode*, const Index* attributes, const RopeNode* element) {
        AddItem(AttributesOf(attributes), *element);
        throw NoSuchObject();
    }
    template <typename Index, typename Element>
    RopeNode* FinishList(RopeNode* result, const Index* attributes, const Element*) {
        Finish(result, AttributesOf(attributes));
        return result;
    }

protected:
    HtmlListState(const char* listTag, const char* firstItemTag, const char* secondItemTag);

private:
    static ConstData AttributesOf(const NoValue*) { return ConstData(); }
    static ConstData AttributesOf(const inspector_string* attributes) { return TextOf(*attributes); }
    static RopeNode EscapedText(const inspector_string& text);
    void Open(ConstData attributes);
    void AddItem(ConstData attributes, const RopeNode& element);
    void Finish(RopeNode* result, ConstData attributes);

    MarkupBuffer buffer_;
    bool started_ = false;
    const char* listTag_;
    const char* firstItemTag_;
    const char* secondItemTag_;
    const char* currentItemTag_;
};

class UnorderedListState : public HtmlListState {
public:
    UnorderedListState() : HtmlListState("ul", "li", "li") {}
};

class OrderedListState : public HtmlListState {
public:
    OrderedListState() : HtmlListState("ol", "li", "li") {}
};

class DefinitionListState : public HtmlListState {
public:
    DefinitionListState() : HtmlListState("dl", "dt", "dd") {}
};
