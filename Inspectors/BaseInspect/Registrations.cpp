// Every registration of the core inspector library, in the order they are
// made when the library is loaded; static destruction undoes them in reverse
// order when it is unloaded. Some registrations name a type registered only
// further down ("html" in the concatenations, "xml dom node" as the base of
// "xml dom document").

#include "Inspectors/BaseInspect/Aggregates.h"
#include "Inspectors/BaseInspect/Html.h"
#include "Inspectors/BaseInspect/HtmlAggregates.h"
#include "Inspectors/BaseInspect/Rope.h"
#include "Inspectors/BaseInspect/XmlDom.h"
#include "Inspectors/Frame/InspectorHelpers.h"
#include "Inspectors/Frame/InspectorRegistrations.h"
#include "Platform/Engine/ModuleVersionNote.h"

VNT_MODULE_VERSION_NOTE("7.0.9.110", "libBaseInspect.so");

namespace {

// These names tie a registration to its types by text, beside the C++ template arguments. The
// compiler cannot tell whether the two agree, so they have to be changed together.
constexpr char kBoolean[] = "boolean";
constexpr char kInteger[] = "integer";
constexpr char kFloatingPoint[] = "floating point";
constexpr char kString[] = "string";
// Ropes and html share the C++ type RopeNode, and only the type names keep them apart. Swapping
// kRope and kHtml in a registration still compiles but changes which operands it accepts.
constexpr char kRope[] = "rope";
constexpr char kHtml[] = "html";
constexpr char kAttributeList[] = "html attribute list";
constexpr char kXmlDomNode[] = "xml dom node";
constexpr char kXmlDomDocument[] = "xml dom document";
// Fills the index or operand place of a property that has none. The matching template argument is
// NoValue or is left off.
constexpr char kNone[] = "";

using string = inspector_string;
using Tuple = InspectorTupleCell;

// The properties of one element: four shapes for an element with content,
// two for an empty one.
template <std::size_t N, bool Empty = kHtmlElements[N].empty>
class ElementProperties;

// Chosen through the default argument Empty, read from the table: N = 5, "div", has empty set to
// false and lands here. Members are built in declaration order, so the element is registered for
// string content, then html content, then the same pair again with a string index for the
// attributes.
template <std::size_t N>
class ElementProperties<N, false> {
    static constexpr const HtmlElementName& kName = kHtmlElements[N];
    // There is no index, so the evaluator ignores its index pointer and passes null attributes on.
    // String content is escaped.
    PropertyRegistration<RopeNode, NoValue, string> ofText_{kName.singular, kName.plural, kNone,
                                                            kString,        kHtml,        &ElementOfText<N>};
    // Has the same names as the member above and is told apart by the operand type; html content
    // goes in unescaped.
    PropertyRegistration<RopeNode, NoValue, RopeNode> ofHtml_{kName.singular, kName.plural, kNone,
                                                              kHtml,          kHtml,        &ElementOfHtml<N>};
    // The string index is attribute text, copied into the opening tag as it is.
    PropertyRegistration<RopeNode, string, string> withAttributesOfText_{
        kName.singular, kName.plural, kString, kString, kHtml, &ElementWithAttributesOfText<N>};
    PropertyRegistration<RopeNode, string, RopeNode> withAttributesOfHtml_{
        kName.singular, kName.plural, kString, kHtml, kHtml, &ElementWithAttributesOfHtml<N>};
};

// Chosen for N = 29, "br", and N = 56, "hr". With no operand there is no content to escape, and
// only the presence of an index separates the two shapes.
template <std::size_t N>
class ElementProperties<N, true> {
    static constexpr const HtmlElementName& kName = kHtmlElements[N];
    PropertyRegistration<RopeNode> bare_{kName.singular, kName.plural, kNone, kNone, kHtml, &EmptyElement<N>};
    PropertyRegistration<RopeNode, string> withAttributes_{
        kName.singular, kName.plural, kString, kNone, kHtml, &EmptyElementWithAttributes<N>};
};

// The elements [First, Last) in order: base classes are built in the order
// they are listed and destroyed in reverse.
template <std::size_t First, std::size_t Last>
class ElementRange : ElementProperties<First>, ElementRange<First + 1, Last> {};

// Ends the recursion: ElementRange<0, 33> inherits the properties of element 0 and ElementRange<1,
// 33>, and so on until First equals Last. First must not start above Last, or the recursion would
// run past the end of the table.
template <std::size_t Last>
class ElementRange<Last, Last> {};

// Aggregates over booleans and numbers.
AggregatePropertyRegistration<TruthAggregateState, bool, NoValue, bool> gConjunction{
    "conjunction", "conjunctions",
    kNone,         kBoolean,
    kBoolean,      &TruthAggregateState::StartConjunction,
    nullptr,       &TruthAggregateState::Add,
    nullptr,       &TruthAggregateState::Result,
    nullptr};
// Shares the state class, Add and Result with the conjunction; only the start routine sets the two
// apart.
AggregatePropertyRegistration<TruthAggregateState, bool, NoValue, bool> gDisjunction{
    "disjunction", "disjunctions",
    kNone,         kBoolean,
    kBoolean,      &TruthAggregateState::StartDisjunction,
    nullptr,       &TruthAggregateState::Add,
    nullptr,       &TruthAggregateState::Result,
    nullptr};
// Elements and result are both integers, whereas the means below give floating point for either
// element type.
AggregatePropertyRegistration<ProductState, integer, NoValue, integer> gProduct{"product", "products",
                                                                                kNone,     kInteger,
                                                                                kInteger,  &ProductState::Start,
                                                                                nullptr,   &ProductState::Add,
                                                                                nullptr,   &ProductState::Result,
                                                                                nullptr};
// The element type is stated as a template argument, as a type name and in each of the three
// routines; all of them have to agree.
AggregatePropertyRegistration<MeanState, floating_point, NoValue, floating_point> gMeanOfFloatingPoints{
    "mean",         "means",
    kNone,          kFloatingPoint,
    kFloatingPoint, &MeanState::Start<floating_point>,
    nullptr,        &MeanState::Add<floating_point>,
    nullptr,        &MeanState::Result<floating_point>,
    nullptr};
// Same name as above, for integer elements. The result type stays floating point, so a mean such
// as that of 1 and 2 need not be cut to an integer.
AggregatePropertyRegistration<MeanState, floating_point, NoValue, integer> gMeanOfIntegers{
    "mean",         "means",
    kNone,          kInteger,
    kFloatingPoint, &MeanState::Start<integer>,
    nullptr,        &MeanState::Add<integer>,
    nullptr,        &MeanState::Result<integer>,
    nullptr};
// The string is the operand here, not the index, and the result is an integer.
PropertyRegistration<integer, NoValue, string> gNumericValue{"numeric value", "numeric values", kNone,
                                                             kString,         kInteger,         &NumericValue};

// Ropes.
TypeRegistration gRopeType{kRope, sizeof(RopeNode), &DestroyNothing};
// The string is the index here, and there is no operand.
PropertyRegistration<RopeNode, string> gRope{"rope", "ropes", kString, kNone, kRope, &MakeRope};
// Each operand order has its own registration, since the evaluator takes its arguments in that
// order; a string on the left goes to JoinStringRope.
BinaryOperatorRegistration<RopeNode, RopeNode, string> gRopeAndString{kBinaryConcatenate, kRope, kString, kRope,
                                                                      &JoinRopeString};
BinaryOperatorRegistration<RopeNode, string, RopeNode> gStringAndRope{kBinaryConcatenate, kString, kRope, kRope,
                                                                      &JoinStringRope};
// JoinRopes also serves html joined with html further down, as both types have the same layout.
BinaryOperatorRegistration<RopeNode, RopeNode, RopeNode> gRopeAndRope{kBinaryConcatenate, kRope, kRope, kRope,
                                                                      &JoinRopes};
// The rope is the left operand and the string the right one; the result is a boolean, not a rope.
BinaryOperatorRegistration<bool, RopeNode, string> gRopeContains{kBinaryContains, kRope, kString, kBoolean,
                                                                 &RopeContains};
// The operand is named as kRope, so this registration does not cover html, although the C++ type
// is the same.
PropertyRegistration<integer, NoValue, RopeNode> gRopeLength{"length", "lengths", kNone, kRope, kInteger, &RopeLength};
CastRegistration<string, RopeNode> gStringOfRope{kString, kRope, kString, &FlattenRope};

// Follows the pattern of the means: one state class, routines instantiated for each element type,
// and a floating point result.
AggregatePropertyRegistration<StandardDeviationState, floating_point, NoValue, floating_point>
    gStandardDeviationOfFloatingPoints{"standard deviation",
                                       "standard deviations",
                                       kNone,
                                       kFloatingPoint,
                                       kFloatingPoint,
                                       &StandardDeviationState::Start<floating_point>,
                                       nullptr,
                                       &StandardDeviationState::Add<floating_point>,
                                       nullptr,
                                       &StandardDeviationState::Result<floating_point>,
                                       nullptr};
// The integer form under the same name; its three routines must be instantiated for integer to
// match kInteger.
AggregatePropertyRegistration<StandardDeviationState, floating_point, NoValue, integer> gStandardDeviationOfIntegers{
    "standard deviation",
    "standard deviations",
    kNone,
    kInteger,
    kFloatingPoint,
    &StandardDeviationState::Start<integer>,
    nullptr,
    &StandardDeviationState::Add<integer>,
    nullptr,
    &StandardDeviationState::Result<integer>,
    nullptr};

// Trimmed strings.
CastRegistration<string, string> gLeftTrimmed{"left trimmed string", kString, kString, &TrimLeft};
// A cast's own name comes first and need not be the name of a type: operand and result are both
// strings in the three trims.
CastRegistration<string, string> gRightTrimmed{"right trimmed string", kString, kString, &TrimRight};
CastRegistration<string, string> gTrimmed{"trimmed string", kString, kString, &TrimBoth};

// Attribute lists and html concatenations.
TypeRegistration gAttributeListType{kAttributeList, sizeof(HtmlAttributeList), &DestroyNothing};
// Add reads item 0 as the name and item 1 as the value, both as strings, so this tuple type must
// stay in step with it. The pairs (a, 1) and (b, 2) give a="1" b="2".
AggregatePropertyRegistration<AttributeListState, HtmlAttributeList, NoValue, Tuple> gAttributeList{
    "attr list",    "attr lists",
    kNone,          TupleTypeName({kString, kString}),
    kAttributeList, &AttributeListState::Start,
    nullptr,        &AttributeListState::Add,
    nullptr,        &AttributeListState::Result,
    nullptr};

// Without an index the elements follow each other with nothing between them: "x" and "y" give
// "xy".
AggregatePropertyRegistration<ConcatenationState, RopeNode, NoValue, RopeNode> gConcatenation{
    "concatenation", "concatenations",
    kNone,           kHtml,
    kHtml,           &ConcatenationState::StartBuffer<NoValue, RopeNode>,
    nullptr,         &ConcatenationState::AppendElement,
    nullptr,         &ConcatenationState::BufferToHtml<NoValue, RopeNode>,
    nullptr};
// The string index is the separator and is written unescaped between the html elements: a
// separator "&" stays "&".
AggregatePropertyRegistration<ConcatenationState, RopeNode, string, RopeNode> gConcatenationWithText{
    "concatenation", "concatenations",
    kString,         kHtml,
    kHtml,           &ConcatenationState::StartBuffer<string, RopeNode>,
    nullptr,         &ConcatenationState::AddWithTextSeparator,
    nullptr,         &ConcatenationState::BufferToHtml<string, RopeNode>,
    nullptr};
// The separator is markup already, while the string elements are escaped: a<b and c with separator
// | give a&lt;b|c. The slot after Add takes the add routine once more, as in
// gConcatenationWithHtml; the aggregates without an html index pass null there.
AggregatePropertyRegistration<ConcatenationState, RopeNode, RopeNode, string> gConcatenationOfText{
    "concatenation",
    "concatenations",
    kHtml,
    kString,
    kHtml,
    &ConcatenationState::StartBuffer<RopeNode, string>,
    nullptr,
    &ConcatenationState::AddEscapedText,
    &ConcatenationState::AddEscapedText,
    &ConcatenationState::BufferToHtml<RopeNode, string>,
    nullptr};
// Separator and elements are both html, so neither is escaped. The start and finish routines are
// templates only to fit the index and element types; they do the same work in each concatenation.
AggregatePropertyRegistration<ConcatenationState, RopeNode, RopeNode, RopeNode> gConcatenationWithHtml{
    "concatenation",
    "concatenations",
    kHtml,
    kHtml,
    kHtml,
    &ConcatenationState::StartBuffer<RopeNode, RopeNode>,
    nullptr,
    &ConcatenationState::AddWithHtmlSeparator,
    &ConcatenationState::AddWithHtmlSeparator,
    &ConcatenationState::BufferToHtml<RopeNode, RopeNode>,
    nullptr};
// Has the same types and routines as gConcatenation under a second name, so a change in the shared
// state reaches both.
AggregatePropertyRegistration<ConcatenationState, RopeNode, NoValue, RopeNode> gHtmlConcatenation{
    "html concatenation",
    "html concatenations",
    kNone,
    kHtml,
    kHtml,
    &ConcatenationState::StartBuffer<NoValue, RopeNode>,
    nullptr,
    &ConcatenationState::AppendElement,
    nullptr,
    &ConcatenationState::BufferToHtml<NoValue, RopeNode>,
    nullptr};
// The second name of gConcatenationWithText, with the same unescaped string separator.
AggregatePropertyRegistration<ConcatenationState, RopeNode, string, RopeNode> gHtmlConcatenationWithText{
    "html concatenation",
    "html concatenations",
    kString,
    kHtml,
    kHtml,
    &ConcatenationState::StartBuffer<string, RopeNode>,
    nullptr,
    &ConcatenationState::AddWithTextSeparator,
    nullptr,
    &ConcatenationState::BufferToHtml<string, RopeNode>,
    nullptr};

// The html type, its conversions and concatenation, and "html tag".
TypeRegistration gHtmlType{kHtml, sizeof(RopeNode), &DestroyNothing};
// The string is the index and is taken as markup. The element table registers "html" too, but with
// an operand, which it wraps in an html element; index and operand types tell the two uses apart.
PropertyRegistration<RopeNode, string> gRawHtml{"html", "htmls", kString, kNone, kHtml, &MakeRawHtml};
// Both types arrive as RopeNode, so this cast shares FlattenRope with the rope cast.
CastRegistration<string, RopeNode> gStringOfHtml{kString, kHtml, kString, &FlattenRope};
// The cast escapes, unlike the indexed property above: a<b becomes a&lt;b.
CastRegistration<RopeNode, string> gHtmlOfString{kHtml, kString, kHtml, &EscapeToHtml};
// A cast to html of a value that is html already copies its node, so the markup is not escaped a
// second time.
CastRegistration<RopeNode, RopeNode> gHtmlOfHtml{kHtml, kHtml, kHtml, &CopyHtml};
// The string on the right is escaped before it is joined: html x followed by the string "<" gives
// x&lt;.
BinaryOperatorRegistration<RopeNode, RopeNode, string> gHtmlAndString{kBinaryConcatenate, kHtml, kString, kHtml,
                                                                      &JoinHtmlString};
// The mirrored order; again only the string side is escaped.
BinaryOperatorRegistration<RopeNode, string, RopeNode> gStringAndHtml{kBinaryConcatenate, kString, kHtml, kHtml,
                                                                      &JoinStringHtml};
// Two html values need no escaping, so the rope routine is used directly.
BinaryOperatorRegistration<RopeNode, RopeNode, RopeNode> gHtmlAndHtml{kBinaryConcatenate, kHtml, kHtml, kHtml,
                                                                      &JoinRopes};
// The index is split at its first whitespace byte: "p id=x" makes a p element with the attribute
// text id=x. The string operand is escaped.
PropertyRegistration<RopeNode, string, string> gTagOfText{"html tag", "html tags", kString,
                                                          kString,    kHtml,       &TagFromSpecText};
// Takes the same kind of index, but the html operand goes in as markup. An empty tag raises
// NoSuchObject in both forms.
PropertyRegistration<RopeNode, string, RopeNode> gTagOfHtml{"html tag", "html tags", kString,
                                                            kHtml,      kHtml,       &TagFromSpecHtml};
// The whole argument is one tuple in the index place, with no operand. The item types named here
// must match, in number and order, what TagOfText reads through TupleItem.
PropertyRegistration<RopeNode, Tuple> gTagTupleOfText{"html tag", "html tags", TupleTypeName({kString, kString}),
                                                      kNone,      kHtml,       &TagOfText};
// Differs from gTagTupleOfText in the type of item 1, which decides whether the content is
// escaped.
PropertyRegistration<RopeNode, Tuple> gTagTupleOfHtml{"html tag", "html tags", TupleTypeName({kString, kHtml}),
                                                      kNone,      kHtml,       &TagOfHtml};
// The middle item is an attribute list value, such as "attr list" makes, and its text is copied
// without further escaping.
PropertyRegistration<RopeNode, Tuple> gTagTupleWithAttributesOfText{
    "html tag", "html tags", TupleTypeName({kString, kAttributeList, kString}), kNone, kHtml, &TagWithAttributesOfText};
// Item 2 is html here and goes in as markup; items 0 and 1 are read as in the string form.
PropertyRegistration<RopeNode, Tuple> gTagTupleWithAttributesOfHtml{
    "html tag", "html tags", TupleTypeName({kString, kAttributeList, kHtml}), kNone, kHtml, &TagWithAttributesOfHtml};

// Elements "html" to "del".
ElementRange<0, kFirstElementAfterLists> gElementsBeforeLists;

// The list aggregates: string and html elements, with and without attributes.
template <typename State>
class ListAggregates {
public:
    // State is a template parameter, so naming its member templates needs the template keyword.
    // Each registration picks the instantiations for its own index and element types: NoValue
    // leads to empty attributes, string puts the index text into the opening tag, AddText escapes
    // and AddHtml does not.
    ListAggregates(const char* singular, const char* plural)
        : ofText_{singular, plural,
                  kNone,    kString,
                  kHtml,    &State::template StartList<NoValue, string>,
                  nullptr,  &State::template AddText<NoValue>,
                  nullptr,  &State::template FinishList<NoValue, string>,
                  nullptr},
          withAttributesOfText_{singular, plural,
                                kString,  kString,
                                kHtml,    &State::template StartList<string, string>,
                                nullptr,  &State::template AddText<string>,
                                nullptr,  &State::template FinishList<string, string>,
                                nullptr},
          ofHtml_{singular, plural,
                  kNone,    kHtml,
                  kHtml,    &State::template StartList<NoValue, RopeNode>,
                  nullptr,  &State::template AddHtml<NoValue>,
                  nullptr,  &State::template FinishList<NoValue, RopeNode>,
                  nullptr},
          withAttributesOfHtml_{singular, plural,
                                kString,  kHtml,
                                kHtml,    &State::template StartList<string, RopeNode>,
                                nullptr,  &State::template AddHtml<string>,
                                nullptr,  &State::template FinishList<string, RopeNode>,
                                nullptr} {}

private:
    // The order of these declarations, not that of the initializer list, sets the order of
    // registration: string elements without and with attributes, then html elements likewise.
    AggregatePropertyRegistration<State, RopeNode, NoValue, string> ofText_;
    AggregatePropertyRegistration<State, RopeNode, string, string> withAttributesOfText_;
    AggregatePropertyRegistration<State, RopeNode, NoValue, RopeNode> ofHtml_;
    AggregatePropertyRegistration<State, RopeNode, string, RopeNode> withAttributesOfHtml_;
};

// Unlike the "ul" property, which wraps one value in a ul element, this makes an li item of each
// element in the set. Globals of one source file are built in the order of their definitions, so
// these three lines must stay between the two element ranges to keep the registration order.
ListAggregates<UnorderedListState> gUnorderedLists{"unordered list", "unordered lists"};
ListAggregates<OrderedListState> gOrderedLists{"ordered list", "ordered lists"};
// Items take dt and dd by position alone, so the elements should come as term, description, term,
// description; with three elements the last becomes a dt.
ListAggregates<DefinitionListState> gDefinitionLists{"definition list", "definition lists"};

// Elements "ul" to "hr".
ElementRange<kFirstElementAfterLists, kHtmlElementCount> gElementsAfterLists;

// The XML DOM; these registrations pass no release routine.
TypeRegistration gXmlDomDocumentType{kXmlDomDocument, sizeof(XmlDomDocument), &DestroyValue<XmlDomDocument>,
                                     kXmlDomNode};
// The XML types are registered with DestroyValue, unlike ropes and html, whose nodes own nothing
// and need no destruction.
TypeRegistration gXmlDomNodeType{kXmlDomNode, sizeof(XmlDomNode), &DestroyValue<XmlDomNode>};
// Two casts lead from a node to a string and are told apart by name: "xml" runs NodeMarkup and
// "text" runs NodeText.
CastRegistration<string, XmlDomNode> gXmlOfNode{"xml", kXmlDomNode, kString, &NodeMarkup, nullptr};
CastRegistration<string, XmlDomNode> gTextOfNode{"text", kXmlDomNode, kString, &NodeText, nullptr};
// The node is the operand and there is no index, as in the other properties that read from or step
// away from a single node.
PropertyRegistration<string, NoValue, XmlDomNode> gNodeName{"node name", "node names", kNone,  kXmlDomNode,
                                                            kString,     &NodeName,    nullptr};
PropertyRegistration<integer, NoValue, XmlDomNode> gNodeType{"node type", "node types", kNone,  kXmlDomNode,
                                                             kInteger,    &NodeType,    nullptr};
PropertyRegistration<string, NoValue, XmlDomNode> gNodeValue{"node value", "node values", kNone,  kXmlDomNode,
                                                             kString,      &NodeValue,    nullptr};
// The result is a document rather than a plain node, so both the C++ result type and the type name
// differ from the steps below.
PropertyRegistration<XmlDomDocument, NoValue, XmlDomNode> gOwnerDocument{
    "owner document", "owner documents", kNone, kXmlDomNode, kXmlDomDocument, &OwnerDocument, nullptr};
// Operand and result have the same type, so such steps can be chained, as in the parent node of
// the first child.
PropertyRegistration<XmlDomNode, NoValue, XmlDomNode> gParentNode{"parent node", "parent nodes", kNone,  kXmlDomNode,
                                                                  kXmlDomNode,   &ParentNode,    nullptr};
// Plurals are spelled out in each registration, which allows an irregular one such as "first
// children".
PropertyRegistration<XmlDomNode, NoValue, XmlDomNode> gFirstChild{"first child", "first children", kNone,  kXmlDomNode,
                                                                  kXmlDomNode,   &FirstChild,      nullptr};
PropertyRegistration<XmlDomNode, NoValue, XmlDomNode> gLastChild{"last child", "last children", kNone,  kXmlDomNode,
                                                                 kXmlDomNode,  &LastChild,      nullptr};
PropertyRegistration<XmlDomNode, NoValue, XmlDomNode> gPreviousSibling{
    "previous sibling", "previous siblings", kNone, kXmlDomNode, kXmlDomNode, &PreviousSibling, nullptr};
PropertyRegistration<XmlDomNode, NoValue, XmlDomNode> gNextSibling{"next sibling", "next siblings", kNone,  kXmlDomNode,
                                                                   kXmlDomNode,    &NextSibling,    nullptr};
// The integer index asks for one child; the property of the same name below has no index and goes
// through the children.
PropertyRegistration<XmlDomNode, integer, XmlDomNode> gChildNodeAt{"child node", "child nodes", kInteger, kXmlDomNode,
                                                                   kXmlDomNode,  &ChildNodeAt,  nullptr};
// An iterated property can give several values: StartChildren prepares the state and NextNode
// moves it on. The attribute list further down uses the same NextNode and differs in its start
// routine.
IteratedPropertyRegistration<XmlNodeListState, XmlDomNode, NoValue, XmlDomNode> gChildNodes{
    "child node",
    "child nodes",
    kNone,
    kXmlDomNode,
    kXmlDomNode,
    &XmlNodeListState::StartChildren,
    &XmlNodeListState::NextNode,
    nullptr};
// "attribute" comes in three shapes, chosen by the index: an integer here, a string in the next
// registration, and none in the iterated one.
PropertyRegistration<XmlDomNode, integer, XmlDomNode> gAttributeAt{"attribute", "attributes", kInteger, kXmlDomNode,
                                                                   kXmlDomNode, &AttributeAt, nullptr};
PropertyRegistration<XmlDomNode, string, XmlDomNode> gAttributeNamed{"attribute", "attributes",    kString, kXmlDomNode,
                                                                     kXmlDomNode, &AttributeNamed, nullptr};
IteratedPropertyRegistration<XmlNodeListState, XmlDomNode, NoValue, XmlDomNode> gAttributes{
    "attribute",
    "attributes",
    kNone,
    kXmlDomNode,
    kXmlDomNode,
    &XmlNodeListState::StartAttributes,
    &XmlNodeListState::NextNode,
    nullptr};
// The query is the string index and the node is the operand. It advances through NextQueryNode,
// not through the NextNode of the child and attribute lists.
IteratedPropertyRegistration<XmlNodeListState, XmlDomNode, string, XmlDomNode> gSelect{"select",
                                                                                       "selects",
                                                                                       kString,
                                                                                       kXmlDomNode,
                                                                                       kXmlDomNode,
                                                                                       &XmlNodeListState::StartSelect,
                                                                                       &XmlNodeListState::NextQueryNode,
                                                                                       nullptr};
// Differs from "select" only in its names and its start routine.
IteratedPropertyRegistration<XmlNodeListState, XmlDomNode, string, XmlDomNode> gXPath{"xpath",
                                                                                      "xpaths",
                                                                                      kString,
                                                                                      kXmlDomNode,
                                                                                      kXmlDomNode,
                                                                                      &XmlNodeListState::StartXPath,
                                                                                      &XmlNodeListState::NextQueryNode,
                                                                                      nullptr};
// Shares its names with gXPath, but the index is a tuple of two strings, so the start and next
// routines are the ones written for that index type.
IteratedPropertyRegistration<XmlNodeListState, XmlDomNode, Tuple, XmlDomNode> gXPathWithNamespaces{
    "xpath",
    "xpaths",
    TupleTypeName({kString, kString}),
    kXmlDomNode,
    kXmlDomNode,
    &XmlNodeListState::StartXPathWithNamespaces,
    &XmlNodeListState::NextQueryNodeWithNamespaces,
    nullptr};
// The one registration here that makes a DOM value from something other than a node: the string is
// the operand, and the node properties can start from the document it gives.
PropertyRegistration<XmlDomDocument, NoValue, string> gXmlDocument{"xml document",  "xml documents", kNone,  kString,
                                                                   kXmlDomDocument, &XmlDocumentOf,  nullptr};

}  // namespace
