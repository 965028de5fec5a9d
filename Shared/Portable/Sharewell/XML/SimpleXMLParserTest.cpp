/*
 * Checks the streaming reader by turning its handler calls into lines of text and comparing them
 * with expected lists. One table of documents serves both the plain test and the chunking test,
 * which feeds the same documents in pieces and at every split point. Further tests cover error
 * offsets, limits, reuse after Begin, and handlers that throw or ignore events. The Parse helpers
 * build a new handler and parser for each call, so no state passes between cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/XML/SimpleXMLParserPL.h"
#include "Sharewell/XML/XMLErrors.h"

namespace {

// Writes every event as one line of text, so sequences compare as strings.
class RecordingHandler : public XMLHandler {
public:
    void StartElement(ConstData name, const XMLAttributeList& attributes) override {
        std::string line = "S " + name.ToString();
        // Brackets around values make empty text and white space visible: x="" is written as "
        // x=[]".
        for (const auto& attribute : attributes) line += " " + attribute.name + "=[" + attribute.value + "]";
        events.push_back(line);
    }
    void EndElement(ConstData name) override { events.push_back("E " + name.ToString()); }
    void Characters(ConstData text) override { events.push_back("C [" + text.ToString() + "]"); }
    void ProcessingInstruction(ConstData target, ConstData data) override {
        events.push_back("P " + target.ToString() + " [" + data.ToString() + "]");
    }

    std::vector<std::string> events;
};

// `chunkSize` must be above zero, or the loop would not advance. The last piece may be shorter: 10
// bytes in chunks of 3 arrive as 3, 3, 3 and 1. An empty document gives no Receive call at all,
// just Begin and End.
std::vector<std::string> ParseInChunks(std::string_view document, std::size_t chunkSize) {
    RecordingHandler handler;
    SimpleXMLParserPL parser(handler);
    parser.Begin();
    for (std::size_t at = 0; at < document.size(); at += chunkSize)
        parser.Receive(ConstData(document.substr(at, chunkSize)));
    parser.End();
    return handler.events;
}

// `split` may be 0 or the full size, which makes one of the two Receive calls empty; substr would
// throw for anything larger.
std::vector<std::string> ParseSplitAt(std::string_view document, std::size_t split) {
    RecordingHandler handler;
    SimpleXMLParserPL parser(handler);
    parser.Begin();
    parser.Receive(ConstData(document.substr(0, split)));
    parser.Receive(ConstData(document.substr(split)));
    parser.End();
    return handler.events;
}

// Goes through Parse, so the Begin, Receive, End sequence inside the parser is covered too.
std::vector<std::string> ParseWhole(std::string_view document) {
    RecordingHandler handler;
    SimpleXMLParserPL parser(handler);
    parser.Parse(ConstData(document));
    return handler.events;
}

// `name` appears only in failure messages; `events` holds the lines RecordingHandler should
// produce, in order.
struct DocumentCase {
    const char* name;
    std::string document;
    std::vector<std::string> events;
};

const std::vector<DocumentCase>& DocumentCases() {
    // Each text line shows one Characters call, so the expected lists also fix where runs join or
    // break. In the reference case, "&#x4a;" is 0x4a, the byte for "J", while "&#x100;" is above
    // 255 and "&#x41&foo;" lacks its semicolon, so both of those stay literal.
    static const std::vector<DocumentCase> cases = {
        {"declaration and nested elements",
         "<?xml version=\"1.0\"?>\r\n<Root a=\"1\" b='two'>\r\n\t<Name>x</Name>\r\n</Root>",
         {"P xml [version=\"1.0\"]", "C [\r\n]", "S Root a=[1] b=[two]", "C [\r\n\t]", "S Name", "C [x]", "E Name",
          "C [\r\n]", "E Root"}},
        {"empty element tag", "<a><b x=\"1\"/><c/></a>", {"S a", "S b x=[1]", "E b", "S c", "E c", "E a"}},
        {"named and hex references",
         "<a t=\"&quot;&lt;&#x41;\">&lt;&gt;&amp;&quot;&#xe9;&#x00FF;&#x4a;</a>",
         {"S a t=[\"<A]",
          "C [<>&\"\xe9\xff"
          "J]",
          "E a"}},
        {"references the reader leaves as written",
         "<a>&apos;&#65;&#x100;&#x;&#x41&foo;& x&#X41;</a>",
         {"S a", "C [&apos;&#65;&#x100;&#x;&#x41&foo;& x&#X41;]", "E a"}},
        {"a reference too large for any integer stays literal",
         "<a>&#x10000000000000041;</a>",
         {"S a", "C [&#x10000000000000041;]", "E a"}},
        {"CDATA and comments join the text around them",
         "<a>one<![CDATA[<two>&amp;]]>three<!-- no -- matter -->four</a>",
         {"S a", "C [one<two>&amp;threefour]", "E a"}},
        {"'>' inside quoted attribute values", "<a x=\"1>2\" y='\"'>t</a>", {"S a x=[1>2] y=[\"]", "C [t]", "E a"}},
        {"document type with an internal subset is skipped", "<!DOCTYPE r [<!ENTITY e \"a>b\">]><r/>", {"S r", "E r"}},
        {"end tags are not matched with start tags", "<a><b></a></c>text", {"S a", "S b", "E a", "E c", "C [text]"}},
        {"white space around names and attributes", "<a \r\n x = \"1\"\tz='2' ></a >", {"S a x=[1] z=[2]", "E a"}},
        {"names with prefixes, digits, dots and non-ASCII bytes",
         "<soap:Env x.y-1=\"v\"><\xc3\xa9l/></soap:Env>",
         {"S soap:Env x.y-1=[v]", "S \xc3\xa9l", "E \xc3\xa9l", "E soap:Env"}},
        {"bytes above 0x7F pass unchanged", "<a>\xe9\x80\xff</a>", {"S a", "C [\xe9\x80\xff]", "E a"}},
        {"processing instruction without data", "<?go?><a/>", {"P go []", "S a", "E a"}},
        {"text only", "just text", {"C [just text]"}},
        {"empty document", "", {}},
    };
    return cases;
}

TEST(XMLSimpleParserTest, DocumentsGiveTheExpectedEvents) {
    for (const auto& c : DocumentCases()) {
        EXPECT_EQ(ParseWhole(c.document), c.events) << c.name;
    }
}

TEST(XMLSimpleParserTest, ChunkingNeverChangesTheEvents) {
    for (const auto& c : DocumentCases()) {
        // One byte at a time puts a chunk border inside every opener, terminator, reference and
        // name that is longer than one byte.
        EXPECT_EQ(ParseInChunks(c.document, 1), c.events) << c.name << " one byte at a time";
        EXPECT_EQ(ParseInChunks(c.document, 3), c.events) << c.name << " three bytes at a time";
        // Both ends are included, so a 10-byte document such as "<?go?><a/>" is tried at 11
        // splits, two of them with an empty piece.
        for (std::size_t split = 0; split <= c.document.size(); ++split) {
            EXPECT_EQ(ParseSplitAt(c.document, split), c.events) << c.name << " split at " << split;
        }
    }
}

TEST(XMLSimpleParserTest, LexicalErrorsRaiseAtTheTokenInError) {
    struct ErrorCase {
        std::string document;
        std::uint64_t offset;
    };
    // Offsets point to the "<" of the bad token, not to the byte that broke it. In "<a>text<!--
    // open" the tag takes 3 bytes and the text 4, so the comment starts at 7.
    const ErrorCase cases[] = {
        {"<>", 0},         {"ab< a>", 2},           {"<1a/>", 0},
        {"<a b>", 0},      {"<a b=1>", 0},          {"<a b=\"1\" \"c\">", 0},
        {"<a/ >", 0},      {"<a>x</>", 4},          {"<a></a b>", 3},
        {"<?>", 0},        {"<? x?>", 0},           {"<?x=?>", 0},
        {"<!FOO bar>", 0}, {"<!DOCTYPE>", 0},       {"<a", 0},
        {"<a b=\"1>", 0},  {"<a>text<!-- open", 7}, {"<![CDATA[ open", 0},
        {"<!-->", 0},      {"text < more", 5},
    };
    for (const auto& c : cases) {
        // A chunk one byte larger than the document delivers it in a single Receive; the other
        // round sends single bytes and must report the same offset.
        for (std::size_t chunk : {c.document.size() + 1, std::size_t{1}}) {
            try {
                ParseInChunks(c.document, chunk);
                // Reached only when the parse did not throw. The failure is recorded without
                // leaving the loop, so the remaining cases still run.
                ADD_FAILURE() << "no error for " << c.document;
            } catch (const XMLSyntaxError& error) {
                EXPECT_EQ(error.GetOffset(), c.offset) << c.document;
            }
        }
    }
}

// Documents past the reader's limits raise at the start tag past them, in
// chunks of any size; within them they read. Unbalanced end tags never
// take the depth below zero.
TEST(XMLSimpleParserTest, DocumentsPastTheLimitsRaise) {
    // Builds an element with `count` distinct attributes after a small one: 2 gives <x/><r a0=""
    // a1=""/>. The leading element shows that the bound applies to each element by itself.
    const auto attributes = [](std::size_t count) {
        std::string text = "<x/><r";
        for (std::size_t i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"\"";
        return text + "/>";
    };
    const auto repeated = [](const std::string& part, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += part;
        return text;
    };
    // The tags are left open, which the reader accepts at the end of a document, so only the depth
    // bound can make these fail.
    const auto nested = [&](std::size_t depth) { return repeated("<a>", depth); };
    // Depth 3, 4 elements and 2 attributes, in that order.
    const XMLLimits small{3, 4, 2};
    struct LimitCase {
        const char* name;
        std::string document;
        XMLLimits limits;
        const char* problem;  // null when the document reads
    };
    // Each failing document passes just one bound first. With the small limits, "<d/>" inside
    // three open elements is only the fourth element but needs a fourth level, while five empty
    // siblings stay at level 1 and fail on the count. The three stray end tags leave the depth at
    // 0, so a, b and c then reach exactly 3.
    const LimitCase cases[] = {
        {"attributes at the default bound", attributes(256), SimpleXMLParserPL::kDefaultLimits, nullptr},
        {"one attribute past it", attributes(257), SimpleXMLParserPL::kDefaultLimits, "more than 256 attributes"},
        {"160,000 attributes", attributes(160000), SimpleXMLParserPL::kDefaultLimits, "more than 256 attributes"},
        {"depth at the default bound", nested(256), SimpleXMLParserPL::kDefaultLimits, nullptr},
        {"depth past it", nested(257), SimpleXMLParserPL::kDefaultLimits, "nested deeper than 256"},
        {"attributes past a small bound", "<r a='1' b='2' c='3'/>", small, "more than 2 attributes"},
        {"depth past a small bound", "<a><b><c><d/></c></b></a>", small, "nested deeper than 3"},
        {"unbalanced end tags", "</x></x></x><a><b><c/></b></a>", small, nullptr},
        {"elements past a small bound", "<a/><b/><c/><d/><e/>", small, "more than 4 elements"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Small chunks for the small documents; the large ones in pages.
        const std::size_t pieces = c.document.size() < 65536 ? 7 : 65536;
        // The first round sends the document in one piece, the second in `pieces` bytes, so a
        // limit must hold however the start tag is cut.
        for (const std::size_t chunk : {c.document.size() + 1, pieces}) {
            XMLHandler handler;
            SimpleXMLParserPL parser(handler, c.limits);
            // Kept as a lambda so that the passing and the failing cases run the same sequence of
            // calls.
            const auto parse = [&] {
                parser.Begin();
                for (std::size_t at = 0; at < c.document.size(); at += chunk)
                    parser.Receive(ConstData(std::string_view(c.document).substr(at, chunk)));
                parser.End();
            };
            if (!c.problem) {
                EXPECT_NO_THROW(parse());
                continue;
            }
            try {
                parse();
                ADD_FAILURE() << "no error";
            } catch (const XMLSyntaxError& error) {
                // Only part of the message is compared, enough to tell which limit was hit.
                EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << error.what();
            }
        }
    }
}

TEST(XMLSimpleParserTest, ParserIsReusableAfterBegin) {
    RecordingHandler handler;
    SimpleXMLParserPL parser(handler);
    parser.Begin();
    // Stops inside an open quote. Without the second Begin, the bytes of "<b/>" would join the
    // attribute value and End would raise an error.
    parser.Receive(ConstData("<a x=\"1"));
    parser.Begin();  // drops the unfinished tag
    parser.Receive(ConstData("<b/>"));
    parser.End();
    EXPECT_EQ(handler.events, (std::vector<std::string>{"S b", "E b"}));
}

// The reader does not catch what a handler throws: the exception from the nested start tag leaves
// through Receive and Parse, and the end tags after it are not read.
TEST(XMLSimpleParserTest, HandlerExceptionsPassThrough) {
    class Refusing : public XMLHandler {
    public:
        void StartElement(ConstData name, const XMLAttributeList&) override {
            if (name.view() == "bad") throw std::runtime_error("refused");
        }
    } handler;
    SimpleXMLParserPL parser(handler);
    EXPECT_THROW(parser.Parse(ConstData("<ok><bad/></ok>")), std::runtime_error);
}

TEST(XMLSimpleParserTest, DefaultHandlerIgnoresEverything) {
    XMLHandler handler;
    SimpleXMLParserPL parser(handler);
    // This document triggers each of the four handler calls: a processing instruction, a start
    // tag, text and an end tag.
    EXPECT_NO_THROW(parser.Parse(ConstData("<?xml version=\"1.0\"?><a b=\"c\">text</a>")));
}

}  // namespace
