// The core inspectors through the real engine: the library is loaded as a
// host loads it, and each expression is evaluated the way the server does
// (converted to the wanted type, then to text), giving its values or the
// exact error text.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "Platform/Engine/Engine.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "WebReports/Base/Relevance/LinkedEngine.h"
#include "WebReports/Base/Relevance/RelevanceEvaluationInternal.h"
#include "WebReports/Base/Relevance/Tests/LeakCheckPause.h"

namespace {

// Registrations in force before and after the library was loaded.
std::size_t gRegistrationsBefore = 0;
// Stays 0 if the library fails to load. Only the difference from the first count is tested, so
// registrations that the engine already had cancel out.
std::size_t gRegistrationsAfter = 0;

// Keeps the library loaded for the whole run. Google Test calls SetUp before the first test and
// TearDown after the last, so each evaluation finds the inspectors registered.
class BaseInspectLoaded : public ::testing::Environment {
public:
    void SetUp() override {
        // This count has to come before dlopen, because loading the library is what adds its
        // registrations.
        gRegistrationsBefore = Count_Inspector_Registrations();
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a test.
        // RTLD_LOCAL keeps the library's symbols out of global lookup, so the tests reach its
        // inspectors through what it registers and not by linking to them.
        library_ = WithLeakCheckPaused([] { return dlopen(BASE_INSPECT_PATH, RTLD_NOW | RTLD_LOCAL); });
        // A fatal failure here returns from SetUp, and Google Test then skips the tests but still
        // calls TearDown, which is why that checks for null.
        ASSERT_NE(library_, nullptr) << dlerror();
        gRegistrationsAfter = Count_Inspector_Registrations();
    }
    void TearDown() override {
        if (library_ != nullptr) dlclose(library_);
    }

private:
    void* library_ = nullptr;
};

// Initialising this object registers the environment before RUN_ALL_TESTS starts. Google Test
// takes ownership of the pointer, so nothing here deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new BaseInspectLoaded);

// The values joined by "|", or "!" and the error text.
std::string Evaluate(const std::string& expression, const char* wantedType) {
    // Built on the first evaluation and shared by all later ones.
    static const EngineEntryPointTable engine = LinkedEngineEntryPoints();
    // Only evaluation errors become text. Another kind of exception leaves this function and fails
    // the test that called it.
    try {
        const RelevanceAnswers answers = EvaluateRelevanceExpression(engine, nullptr, expression, wantedType);
        std::string joined;
        // The separator goes before each value but the first, so the values 1 and 3 give "1|3". No
        // values at all give an empty string, the same as one empty value.
        for (std::size_t i = 0; i < answers.values.size(); ++i) joined += (i ? "|" : "") + answers.values[i];
        return joined;
    } catch (const RelevanceStringEvaluationError& failure) {
        // The leading "!" keeps an error apart from a value that happens to have the same wording.
        return "!" + std::string(failure.GetMessage());
    }
}

// Both members are borrowed pointers, so they must refer to text that lasts until the tests have
// run: string literals or objects at namespace scope.
struct Case {
    const char* expression;
    const char* expected;  // values joined by "|", or "!" and the error text
};

// Google Test finds this by argument-dependent lookup when it prints a parameter. Without it the
// struct would be shown as raw bytes, that is, as pointer values that say nothing about the case.
void PrintTo(const Case& c, std::ostream* out) { *out << c.expression; }

// Expected wherever a singular expression finds no object. The tables use it for missing nodes and
// also for overflowing products, strings without digits and XML that cannot be parsed.
const char kNonexistent[] = "!Singular expression refers to nonexistent object.";

// The two fixtures are alike but need separate types, since a table is bound to a fixture and the
// fixture's test fixes the wanted type.
class BaseInspectAsString : public ::testing::TestWithParam<Case> {};
class BaseInspectAsHtml : public ::testing::TestWithParam<Case> {};

// Evaluate returns a std::string, so the comparison is of contents and not of pointers.
TEST_P(BaseInspectAsString, GivesValuesOrErrorText) {
    EXPECT_EQ(Evaluate(GetParam().expression, "string"), GetParam().expected) << GetParam().expression;
}

// Asking for html adds a conversion that escapes plain strings, so the string "<" comes out as
// "&lt;" while an html value passes through unchanged.
TEST_P(BaseInspectAsHtml, GivesMarkupOrErrorText) {
    EXPECT_EQ(Evaluate(GetParam().expression, "html"), GetParam().expected) << GetParam().expression;
}

// The sum is 299. It has to change together with the library's registrations, and it holds only if
// nothing else registers or unregisters between the two counts.
TEST(BaseInspectLibrary, RegistersItsWholeVocabularyWhenLoaded) {
    // 8 aggregates and numeric value, 11 rope and trim registrations, 15 of
    // the html type and "html tag", 55 elements of 4 and 2 of 2 properties,
    // 19 html aggregates, 22 XML DOM registrations.
    EXPECT_EQ(gRegistrationsAfter - gRegistrationsBefore, 8u + 11u + 15u + 55u * 4u + 2u * 2u + 19u + 22u);
}

// Adding "whose (false)" empties a collection but keeps its type, which shows the starting values:
// True, False and 1. The square of 4294967296 is 2^64 and overflows, while 3037000499 is the
// largest integer whose square still fits in 63 bits. The deviation divides by the count: for 1
// and 2 the squared distances sum to 0.5, half of that is 0.25, and its root is 0.5. Numeric value
// takes the first run of digits, ignoring a sign and stopping at a decimal point.
const Case kAggregates[] = {
    {"conjunction of (true; true)", "True"},
    {"conjunction of (true; false; true)", "False"},
    {"conjunction of (false; true)", "False"},
    {"conjunction of (true; false) whose (false)", "True"},
    {"disjunction of (false; true; false)", "True"},
    {"disjunction of (false; false)", "False"},
    {"disjunction of (true; false) whose (false)", "False"},
    {"product of (2; 3; 4)", "24"},
    {"product of (-3; 5)", "-15"},
    {"product of (2; 3) whose (false)", "1"},
    {"product of (4294967296; 4294967296)", kNonexistent},
    // Elements after an overflow are ignored, so a later 0 does not help.
    {"product of (4294967296; 4294967296; 0)", kNonexistent},
    {"product of (3037000499; 3037000499)", "9223372030926249001"},
    {"mean of (1; 2; 3; 4)", "2.5"},
    {"mean of (\"1.5\" as floating point; \"2.5\" as floating point)", "2"},
    {"standard deviation of (2; 4; 4; 4; 5; 5; 7; 9)", "2"},
    {"standard deviation of (1; 2)", "0.5"},
    // Equal elements give 0, although the two means round apart.
    {"standard deviation of (\"0.1\" as floating point; \"0.1\" as floating point; \"0.1\" as floating point)", "0"},
    {"numeric value of \"abc42def7\"", "42"},
    {"numeric value of \"-12\"", "12"},
    {"numeric value of \"1.5\"", "1"},
    {"numeric value of \"007\"", "7"},
    {"numeric value of \"9223372036854775807\"", "9223372036854775807"},
    {"numeric value of \"9223372036854775808\"", kNonexistent},
    {"numeric value of \"x99999999999999999999\"", kNonexistent},
    {"numeric value of \"abc\"", kNonexistent},
    {"numeric value of \"\"", kNonexistent},
    {"numeric values of (\"a1\"; \"b\"; \"c3\")", "1|3"},
};
// The first argument must differ between tables that share a fixture. Tests are numbered by
// position in the table, so a row inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(Aggregates, BaseInspectAsString, ::testing::ValuesIn(kAggregates));

// The contains rows place matches across two and three pieces, and "abab" with "ac" needs a
// partial match to be dropped and restarted inside the first piece. In these expressions %09, %0d
// and %0a stand for tab, carriage return and line feed, which are trimmed, while %0b and %0c are
// kept.
const Case kRopesAndTrims[] = {
    {"\"xy\" & (rope \"ab\" & \"cd\")", "xyabcd"},
    {"(rope \"ab\" & rope \"cde\") as string", "abcde"},
    {"length of (rope \"ab\" & rope \"cde\")", "5"},
    {"length of rope \"\"", "0"},
    {"rope \"\" as string", ""},
    {"(rope \"ab\" & \"cd\") contains \"bcd\"", "True"},
    {"(rope \"ab\" & \"c\" & \"de\") contains \"bcd\"", "True"},
    {"(rope \"ab\" & \"cd\") contains \"bd\"", "False"},
    {"(rope \"abab\" & \"ac\") contains \"abac\"", "True"},
    {"rope \"\" contains \"\"", "True"},
    {"rope \"\" contains \"a\"", "False"},
    {"rope \"abc\" contains \"abcd\"", "False"},
    {"\"%09 a\" as left trimmed string", "a"},
    {"\"a%0d%0a\" as right trimmed string", "a"},
    {"\" a b %09\" as trimmed string", "a b"},
    {"\"%09 %0d%0a\" as trimmed string", ""},
    {"\"%09 %0d%0a\" as left trimmed string", ""},
    {"\"%09 %0d%0a\" as right trimmed string", ""},
    {"\"%0ba%0c\" as trimmed string", "\va\f"},
};
INSTANTIATE_TEST_SUITE_P(Ropes, BaseInspectAsString, ::testing::ValuesIn(kRopesAndTrims));

// The 350-byte pattern exceeds the 255 cap on shifts. The first piece has only 201 bytes and is
// carried whole. At position 0 the comparison runs back through 149 b's and fails on an a, b
// shifts by 1, and position 1 matches.
TEST(BaseInspectRope, FindsPatternsLongerThanTheSkipTable) {
    const std::string head(200, 'a');
    const std::string tail(150, 'b');
    // The extra x and y keep the match away from both ends of the text, so the first alignment
    // cannot succeed.
    const std::string rope = "(rope \"x" + head + "\" & \"" + tail + "y\")";
    EXPECT_EQ(Evaluate(rope + " contains \"" + head + tail + "\"", "string"), "True");
    EXPECT_EQ(Evaluate(rope + " contains \"" + head + tail + "y\"", "string"), "True");
    // The c is reached only after 150 matching b's. At the next alignment the y, which is not in
    // the pattern, shifts by the full 255 and ends the search.
    EXPECT_EQ(Evaluate(rope + " contains \"" + head + "c" + tail + "\"", "string"), "False");
}

// Plain strings are escaped on their way into markup, double quotes included but not single ones,
// and html values are inserted as they are. Attribute text given to an element is copied verbatim,
// and an empty one leaves no space behind the name. An attr list instead quotes and escapes its
// values, so a"b becomes "a&quot;b". Plurals just append an s to the element name, hence
// "addresss". An empty tag or one that starts with a space gives no object.
const Case kHtml[] = {
    {"\"<&%22'>\"", "&lt;&amp;&quot;'&gt;"},
    {"\"<&%22\" as html", "&lt;&amp;&quot;"},
    {"html \"<&%22\"", "<&\""},
    {"\"plain\" as html", "plain"},
    {"12", "12"},
    {"html \"<b>\" as html", "<b>"},
    {"b of \"x\"", "<b>x</b>"},
    {"anchor \"href=1\" of \"x\"", "<a href=1>x</a>"},
    {"italic of \"x\"", "<i>x</i>"},
    {"br", "<br/>"},
    {"hr \"class=z\"", "<hr class=z/>"},
    {"td \"\" of \"x\"", "<td>x</td>"},
    {"p \"class=%22a%22\" of \"x<y\"", "<p class=\"a\">x&lt;y</p>"},
    {"b of html \"<i>x</i>\"", "<b><i>x</i></b>"},
    {"td \"colspan=2\" of html \"<i/>\"", "<td colspan=2><i/></td>"},
    {"tbodys of (\"a\"; \"b\")", "<tbody>a</tbody>|<tbody>b</tbody>"},
    {"addresss of \"a\"", "<address>a</address>"},
    {"html tag \"td  colspan=2\" of \"x\"", "<td  colspan=2>x</td>"},
    {"html tag \"td\" of html \"<i/>\"", "<td><i/></td>"},
    {"html tag \"\" of \"x\"", kNonexistent},
    {"html tag \" td\" of \"x\"", kNonexistent},
    {"html tag (\"td\", \"x<\")", "<td>x&lt;</td>"},
    {"html tag (\"td\", html \"<i/>\")", "<td><i/></td>"},
    {"html tag (\"a\", attr list of ((\"href\", \"a%22b\"); (\"class\", \"c\")), \"t<\")",
     "<a href=\"a&quot;b\" class=\"c\">t&lt;</a>"},
    {"html tag (\"a\", attr list of ((\"href\", \"x\")), html \"<i/>\")", "<a href=\"x\"><i/></a>"},
    {"html tag (\"a\", attr list of ((\"href\", \"x\")) whose (false), \"t\")", "<a>t</a>"},
    {"(b of \"x\") & \"<\"", "<b>x</b>&lt;"},
    {"\"<\" & html \"<b>\"", "&lt;<b>"},
    {"html \"<i>\" & html \"</i>\"", "<i></i>"},
    {"html \"<i>\" & 5", "!The operator \"&\" is not defined."},
};
INSTANTIATE_TEST_SUITE_P(Html, BaseInspectAsHtml, ::testing::ValuesIn(kHtml));

// Converting html to a string keeps the markup and does not undo escaping. Length is defined for
// ropes but not for html, so that row expects an error.
const Case kHtmlAsString[] = {
    {"(b of \"x\") as string", "<b>x</b>"},
    {"b of \"x\"", "<b>x</b>"},
    {"length of (b of \"x\")", "!The operator \"length\" is not defined."},
};
INSTANTIATE_TEST_SUITE_P(HtmlText, BaseInspectAsString, ::testing::ValuesIn(kHtmlAsString));

// A separator goes only between elements, so a single element comes out bare. A string separator
// is inserted unescaped, whereas string elements joined by an html separator are escaped.
// Definition lists alternate dt and dd, and an odd count ends with a dt that has no dd. An empty
// collection still gives the outer list tags with their attributes, but an empty concatenation
// gives empty text.
const Case kHtmlAggregates[] = {
    {"concatenation of (html \"a\"; html \"<b>\")", "a<b>"},
    {"concatenation of (html \"a\"; html \"b\") whose (false)", ""},
    {"concatenation \", \" of (html \"a\"; html \"b\"; html \"c\")", "a, b, c"},
    {"concatenation \"<\" of (html \"a\"; html \"b\")", "a<b"},
    {"concatenation \", \" of html \"a\"", "a"},
    {"concatenation (html \"<br/>\") of (\"a<\"; \"b\")", "a&lt;<br/>b"},
    {"concatenation (html \"|\") of (html \"<i/>\"; html \"<b/>\")", "<i/>|<b/>"},
    {"html concatenation of (html \"a\"; html \"b\")", "ab"},
    {"html concatenation \"-\" of (html \"a\"; html \"b\")", "a-b"},
    {"unordered list of (\"a\"; \"b<c\")", "<ul><li>a</li><li>b&lt;c</li></ul>"},
    {"unordered list \"class=x\" of (\"a\"; \"b<c\")", "<ul class=x><li>a</li><li>b&lt;c</li></ul>"},
    {"ordered list of (html \"<b>x</b>\"; html \"y\")", "<ol><li><b>x</b></li><li>y</li></ol>"},
    {"ordered list \"start=3\" of html \"<i/>\"", "<ol start=3><li><i/></li></ol>"},
    {"definition list of (\"t1\"; \"d1\"; \"t2\")", "<dl><dt>t1</dt><dd>d1</dd><dt>t2</dt></dl>"},
    {"unordered list of (\"a\"; \"b\") whose (false)", "<ul></ul>"},
    {"unordered list \"id=u\" of (\"a\"; \"b\") whose (false)", "<ul id=u></ul>"},
};
INSTANTIATE_TEST_SUITE_P(HtmlAggregates, BaseInspectAsHtml, ::testing::ValuesIn(kHtmlAggregates));

// These are macros and not constants because the tables rely on the compiler joining adjacent
// string literals. The %22 is left for the engine to turn into a double quote.
#define DOCUMENT "xml document of \"<a x=%221%22>t</a>\""
#define SIBLINGS "xml document of \"<r><a/><b/><c/></r>\""
// Two elements share the local name b, one in the namespace urn:p and one in none. The query "//b"
// finds only the latter, and "//q:b" finds the former once q is declared as urn:p, whatever prefix
// the document uses. With q undeclared the query gives no nodes rather than an error.
#define NAMESPACED "xml document of \"<r xmlns:p=%22urn:p%22><p:b/><b/></r>\""
// For nodes that cannot have attributes at all, such as text. An element that merely lacks the
// named attribute gives the nonexistent object error instead.
const char kNoCollection[] =
    "!The expression could not be evaluated: XML DOM error 0x80004003: the node has no such collection.";

// One element with one attribute more than the XML readers take.
const std::string kXmlPastTheAttributeBound = [] {
    // The table below stores this string's c_str(), so it must be defined earlier in this file,
    // where initialisation follows the order of definition, and must not change afterwards.
    std::string expression = "node type of xml document of \"<a";
    // Names run from a0 to a256 and are all different, since a repeated attribute would make the
    // XML malformed and the case would fail for the wrong reason.
    for (int i = 0; i < 257; ++i) expression += " a" + std::to_string(i) + "=''";
    return expression + "/>\"";
}();

// Node types are the DOM numbers: 1 element, 3 text, 4 CDATA, 7 processing instruction, 8 comment,
// 9 document, 10 document type. Child and attribute indexes start at 0, and one outside the range
// gives no object. An attribute has an owner document but no parent node. Text made only of
// whitespace between elements is dropped, so the indented document has one child. Input ends at a
// null byte, which is why the junk after %00 does no harm. Unparsable XML gives no object, while a
// query that cannot be run or selects no node set gives an error.
const Case kXmlDom[] = {
    {"node name of first child of " DOCUMENT, "a"},
    {"node type of first child of " DOCUMENT, "1"},
    {"node type of " DOCUMENT, "9"},
    {"node value of attribute \"x\" of first child of " DOCUMENT, "1"},
    {"node value of first child of first child of " DOCUMENT, "t"},
    {DOCUMENT " as text", "t"},
    {"node value of first child of " DOCUMENT, "!The expression could not be evaluated: Type mismatch."},
    {"(first child of " DOCUMENT ") as xml", "<a x=\"1\">t</a>"},
    {"(attribute \"x\" of first child of " DOCUMENT ") as xml", "x=\"1\""},
    {DOCUMENT " as xml", "<a x=\"1\">t</a>"},
    {"xml document of \"<a>x<b>y</b>z</a>\" as text", "xyz"},
    {"node name of parent node of " DOCUMENT, kNonexistent},
    {"node name of parent node of first child of " DOCUMENT, "#document"},
    {"node name of parent node of attribute \"x\" of first child of " DOCUMENT, kNonexistent},
    {"node name of owner document of " DOCUMENT, kNonexistent},
    {"node name of owner document of first child of first child of " DOCUMENT, "#document"},
    {"node name of child node 0 of " DOCUMENT, "a"},
    {"node name of child node -1 of " DOCUMENT, kNonexistent},
    {"node name of child node 1 of " DOCUMENT, kNonexistent},
    {"node name of attribute 0 of first child of " DOCUMENT, "x"},
    {"node name of attribute 0 of first child of first child of " DOCUMENT, kNoCollection},
    {"node name of attribute \"y\" of first child of " DOCUMENT, kNonexistent},
    {"number of child nodes of first child of first child of " DOCUMENT, "0"},
    {"node names of attributes of first child of first child of " DOCUMENT, kNoCollection},
    {"node values of attributes of first child of xml document of \"<r a='1' b='2'/>\"", "1|2"},
    {"node value of attribute \"p:x\" of first child of xml document of \"<a xmlns:p='urn:p' p:x='2'/>\"", "2"},
    {"node name of last child of first child of " SIBLINGS, "c"},
    {"node name of previous sibling of last child of first child of " SIBLINGS, "b"},
    {"node name of next sibling of first child of first child of " SIBLINGS, "b"},
    {"node name of next sibling of last child of first child of " SIBLINGS, kNonexistent},
    {"node names of child nodes of first child of xml document of \"<r><a/>t<!--c--><![CDATA[d]]><?p q?></r>\"",
     "a|#text|#comment|#cdata-section|p"},
    {"node types of child nodes of first child of xml document of \"<r><a/>t<!--c--><![CDATA[d]]><?p q?></r>\"",
     "1|3|8|4|7"},
    {"node types of child nodes of xml document of \"<!DOCTYPE a [<!ENTITY e %22v%22>]><a>&e;</a>\"", "10|1"},
    // Internal entities are expanded; external ones are never read.
    {"xml document of \"<!DOCTYPE a [<!ENTITY e %22v%22>]><a>&e;</a>\" as text", "v"},
    {"node type of xml document of \"<!DOCTYPE a [<!ENTITY e SYSTEM %22/etc/hostname%22>]><a>&e;</a>\"", kNonexistent},
    {"number of child nodes of first child of xml document of \"<r>%0a  <a/>%0a</r>\"", "1"},
    {"node type of xml document of \"<a>\"", kNonexistent},
    {kXmlPastTheAttributeBound.c_str(), kNonexistent},
    {"node type of xml document of \"\"", kNonexistent},
    {"node name of first child of xml document of \"<a/>%00junk\"", "a"},
    {"node names of xpaths \"//b\" of " NAMESPACED, "b"},
    {"node names of xpaths (\"xmlns:q='urn:p'\", \"//q:b\") of " NAMESPACED, "p:b"},
    {"number of xpaths \"//q:b\" of " NAMESPACED, "0"},
    {"number of selects \"r/b\" of xml document of \"<r><b/><b/></r>\"", "2"},
    {"number of xpaths \"b\" of first child of xml document of \"<r><b/><c><b/></c></r>\"", "1"},
    {"node names of xpaths \"//@*\" of xml document of \"<r a='1'><b c='2'/></r>\"", "a|c"},
    {"number of xpaths \"count(//b)\" of " NAMESPACED,
     "!The expression could not be evaluated: XML DOM error 0x80004005: the query \"count(//b)\" does not select "
     "nodes."},
    {"number of xpaths \"///\" of " NAMESPACED,
     "!The expression could not be evaluated: XML DOM error 0x80004005: the query \"///\" cannot be run."},
    {"number of xpaths (\"xmlns:q=urn\", \"//q:b\") of " NAMESPACED,
     "!The expression could not be evaluated: XML DOM error 0x80004005: the namespace declarations "
     "\"xmlns:q=urn\" are not valid."},
};
// ValuesIn copies the Case structs but not the text they point to, so the long generated
// expression has to stay alive until the last test.
INSTANTIATE_TEST_SUITE_P(XmlDom, BaseInspectAsString, ::testing::ValuesIn(kXmlDom));

// The filter drops c and leaves a and b, whose parents are the same element, so r is expected
// twice: answers are not merged. The value for c is discarded while the others still use the
// document.
TEST(BaseInspectXmlDom, DocumentsOutliveTheValuesThatNamedThem) {
    // Many values share one document; each takes and gives back one
    // reference, so the document is freed exactly once (checked under the
    // address sanitizer) after the last of them.
    EXPECT_EQ(Evaluate("node names of parent nodes of child nodes whose (node name of it != \"c\") of first "
                       "child of xml document of \"<r><a/><b/><c/></r>\"",
                       "string"),
              "r|r");
}

}  // namespace
