/*
 * Checks the writer's output byte for byte: layout in each mode, escaping, comments, name checks
 * and the error for an unmatched end. Most tests pass a list of calls to Write, which runs them
 * against a recording receiver, finishes the document and returns the bytes. Two use other
 * partners instead: one sends the output through the real line flattener into a string, the other
 * reads it back with SimpleXMLParserPL.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/XML/SimpleXMLParserPL.h"
#include "Sharewell/XML/XMLErrors.h"
#include "Sharewell/XML/XMLLineWriter.h"

namespace {

// Flattens lines with CR LF, as the program's files and answers do, and
// counts Begin and End.
class CRLFLines : public LineReceiver {
public:
    void Begin(std::uint64_t) override { ++begins; }
    void ReceiveText(ConstData text) override {
        // Holds the writer to its rule of dropping empty text, which a mode 0 root would otherwise
        // break with its zero tabs.
        EXPECT_FALSE(text.empty());
        bytes.append(text.begin, text.size());
    }
    // Only line ends the writer reports become CR LF; an LF inside text stays a bare LF, which
    // lets the expected bytes tell the two apart.
    void EndOfLine(std::uint64_t, std::uint64_t) override { bytes += "\r\n"; }
    void End(std::uint64_t) override { ++ends; }

    std::string bytes;
    int begins = 0;
    int ends = 0;
};

// Runs the calls on a fresh writer and closes whatever they leave open, so callers may omit the
// last end tags. Begin and End must each arrive exactly once, however little was written.
std::string Write(int mode, const std::function<void(XMLLineWriter&)>& calls) {
    CRLFLines lines;
    XMLLineWriter writer(lines, mode);
    calls(writer);
    writer.Finish();
    EXPECT_EQ(lines.begins, 1);
    EXPECT_EQ(lines.ends, 1);
    return lines.bytes;
}

// A document that meets every layout rule: declaration with attributes, a
// comment with a line end, text elements, an empty element, nesting, an end
// tag after an end tag, and elements left for Finish to close.
void WriteSample(XMLLineWriter& writer) {
    writer.WriteDeclaration(ConstData("Export"), {{"Epoch", "e"}, {"Name", "db"}});
    // The LF makes the writer set the text between two line ends of its own.
    writer.WriteComment(ConstData("line one\nline two"));
    writer.StartElementText(ConstData("Store"), {{"SequenceNumber", "7"}});
    writer.StartElementText(ConstData("pr"));
    writer.StartElementText(ConstData("cid"));
    writer.WriteText(ConstData("12"));
    writer.EndElement();
    writer.StartElementText(ConstData("Empty"));
    // Follows a start tag, so it stays on the same line: "<Empty></Empty>".
    writer.EndElement();
    // Follows an end tag with Export and Store still open, so in mode 0 it gets a new line and two
    // tabs. The next one, for Store, gets one tab.
    writer.EndElement();
    writer.EndElement();
    writer.StartElementText(ConstData("Open"));
    writer.StartElementText(ConstData("Inner"));
    // Finish closes Inner right after this text, then Open on a new line with one tab, then Export
    // with none.
    writer.WriteText(ConstData("t"));
}

TEST(XMLLineWriterTest, ExactBytesPerMode) {
    struct ModeCase {
        int mode;
        std::string bytes;
    };
    const ModeCase cases[] = {
        {0,
         "<?xml version=\"1.0\"?>\r\n"
         "<Export Epoch=\"e\" Name=\"db\">\r\n"
         "<!-- \r\nline one\nline two\r\n -->\r\n"
         "\t<Store SequenceNumber=\"7\">\r\n"
         "\t\t<pr>\r\n"
         "\t\t\t<cid>12</cid>\r\n"
         "\t\t\t<Empty></Empty>\r\n"
         "\t\t</pr>\r\n"
         "\t</Store>\r\n"
         "\t<Open>\r\n"
         "\t\t<Inner>t</Inner>\r\n"
         "\t</Open>\r\n"
         "</Export>"},
        {1,
         "<?xml version=\"1.0\"?>\r\n"
         "<Export Epoch=\"e\" Name=\"db\">\r\n"
         "<!-- \r\nline one\nline two\r\n -->\r\n"
         "<Store SequenceNumber=\"7\">\r\n"
         "<pr>\r\n"
         "<cid>12</cid>\r\n"
         "<Empty></Empty>\r\n"
         "</pr>\r\n"
         "</Store>\r\n"
         "<Open>\r\n"
         "<Inner>t</Inner>\r\n"
         "</Open>\r\n"
         "</Export>"},
        // The line ends inside a comment with LF are written in every mode.
        {2,
         "<?xml version=\"1.0\"?><Export Epoch=\"e\" Name=\"db\"><!-- \r\nline one\nline two\r\n -->"
         "<Store SequenceNumber=\"7\"><pr><cid>12</cid><Empty></Empty></pr></Store>"
         "<Open><Inner>t</Inner></Open></Export>"},
    };
    // The same calls run in each mode, so the expected strings differ only in layout.
    for (const auto& c : cases) {
        EXPECT_EQ(Write(c.mode, WriteSample), c.bytes) << "mode " << c.mode;
    }
}

TEST(XMLLineWriterTest, ReportDocumentOfTenLines) {
    const std::string bytes = Write(0, [](XMLLineWriter& writer) {
        writer.StartDocument(ConstData("VNTWebReport"));
        for (const char* field : {"Name", "Description", "Type", "Category", "Source", "Data", "URLParameters"}) {
            writer.StartElementText(ConstData(field));
            // The view compares characters, where two const char pointers would compare addresses.
            // Every field but Type gets empty text, which the writer drops, leaving tags such as
            // "<Name></Name>".
            writer.WriteText(ConstData(std::string_view(field) == "Type" ? "TemplateReport" : ""));
            writer.EndElement();
        }
    });
    EXPECT_EQ(bytes,
              "<?xml version=\"1.0\"?>\r\n<VNTWebReport>\r\n\t<Name></Name>\r\n\t<Description></Description>\r\n"
              "\t<Type>TemplateReport</Type>\r\n\t<Category></Category>\r\n\t<Source></Source>\r\n"
              "\t<Data></Data>\r\n\t<URLParameters></URLParameters>\r\n</VNTWebReport>");
}

// The chain the program uses: writer, CR LF line flattener, string.
TEST(XMLLineWriterTest, ThroughTheLineFlattener) {
    // The expected result lacks this text, so the chain has to replace what the string held, not
    // append to it.
    std::string text = "left over";
    StringReceiver target(text);
    LineFlattener flattener(ConstData("\r\n"), target);
    XMLLineWriter writer(flattener, 0);
    writer.StartDocument(ConstData("RelevanceEvaluationXML"));
    writer.StartElementText(ConstData("answerlist"));
    writer.StartElementText(ConstData("plurality"));
    writer.WriteText(ConstData("0"));
    writer.EndElement();
    // Closes answerlist and then the root, each after an end tag and so on its own line.
    writer.Finish();
    EXPECT_EQ(text,
              "<?xml version=\"1.0\"?>\r\n<RelevanceEvaluationXML>\r\n\t<answerlist>\r\n"
              "\t\t<plurality>0</plurality>\r\n\t</answerlist>\r\n</RelevanceEvaluationXML>");
}

TEST(XMLLineWriterTest, EmptyRootAndEncoding) {
    EXPECT_EQ(Write(0, [](XMLLineWriter& w) { w.StartDocument(ConstData("R")); }),
              "<?xml version=\"1.0\"?>\r\n<R></R>");
    // An empty attribute list leaves the root bare; the encoding belongs to the declaration.
    EXPECT_EQ(Write(2, [](XMLLineWriter& w) { w.WriteDeclaration(ConstData("R"), {}, "UTF-8"); }),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R></R>");
}

TEST(XMLLineWriterTest, Escaping) {
    struct EscapeCase {
        const char* name;
        bool raw;
        std::string text;
        std::string attribute;
        std::string bytes;
    };
    // The double quote is escaped in attributes alone and the single quote in neither. References
    // are made for each byte, not each character: the pair c3 a9 gives "&#xc3;&#xa9;". Raw output
    // changes only the high bytes, so "<" is still escaped.
    const EscapeCase cases[] = {
        {"markup characters", false, "a<b>&c", "<&>", "<e v=\"&lt;&amp;&gt;\">a&lt;b&gt;&amp;c</e>"},
        {"quotes, tabs and line breaks stay in text", false, "\"'\t\r\n", "\"'", "<e v=\"&quot;'\">\"'\t\r\n</e>"},
        {"bytes from 0x80 as lower-case references", false, "\xe9\x80\xff\xc3\xa9", "\xe9",
         "<e v=\"&#xe9;\">&#xe9;&#x80;&#xff;&#xc3;&#xa9;</e>"},
        {"raw output keeps high bytes", true, "\xe9<", "\xff", "<e v=\"\xff\">\xe9&lt;</e>"},
    };
    for (const auto& c : cases) {
        const std::string bytes = Write(2, [&](XMLLineWriter& writer) {
            // Has to be set before the element starts, since the start tag is escaped and written
            // at once.
            writer.SetRawOutput(c.raw);
            writer.StartElementText(ConstData("e"), {{"v", c.attribute}});
            writer.WriteText(ConstData(c.text));
        });
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }
}

TEST(XMLLineWriterTest, CommentsBreakUpDoubleDashes) {
    struct CommentCase {
        std::string text;
        std::string bytes;
    };
    // The second dash of "a--b" finds a dash before it and gets a blank first, giving "a- -b". In
    // "-a-" no two dashes meet, so nothing changes.
    const CommentCase cases[] = {
        {"a--b", "\r\n<!-- a- -b -->"},
        {"---", "\r\n<!-- - - - -->"},
        {"-a-", "\r\n<!-- -a- -->"},
        {"x\n--y", "\r\n<!-- \r\nx\n- -y\r\n -->"},
    };
    for (const auto& c : cases) {
        // No element is opened here. The expected bytes start with CR LF because a comment outside
        // mode 2 writes its line end even at the start of the output.
        EXPECT_EQ(Write(1, [&](XMLLineWriter& w) { w.WriteComment(ConstData(c.text)); }), c.bytes) << c.text;
    }
    EXPECT_EQ(Write(2, [](XMLLineWriter& w) { w.WriteComment(ConstData("a--b")); }), "<!-- a- -b -->");
}

TEST(XMLLineWriterTest, NamesAreCheckedUnlessSwitchedOff) {
    CRLFLines lines;
    XMLLineWriter writer(lines, 0);
    EXPECT_THROW(writer.StartElementText(ConstData("1st")), InvalidXMLElementName);
    EXPECT_THROW(writer.StartElementText(ConstData("")), InvalidXMLElementName);
    EXPECT_THROW(writer.StartElementText(ConstData("a b")), InvalidXMLElementName);
    // The element name is valid here, so this shows that attribute names too are checked before
    // the tag is written.
    EXPECT_THROW(writer.StartElementText(ConstData("ok"), {{"bad name", "v"}}), InvalidXMLAttributeName);
    EXPECT_EQ(lines.bytes, "");  // a refused tag writes nothing
    writer.SetNameChecking(false);
    // With checking off, the names go out as given, blank included. The tag starts without a line
    // end and Finish closes just this element, so the refused ones left no trace in the writer's
    // state.
    writer.StartElementText(ConstData("1st"), {{"bad name", "v"}});
    writer.Finish();
    EXPECT_EQ(lines.bytes, "<1st bad name=\"v\"></1st>");
}

TEST(XMLLineWriterTest, EndElementWithoutOpenElementRaises) {
    CRLFLines lines;
    XMLLineWriter writer(lines, 0);
    EXPECT_THROW(writer.EndElement(), NoOpenXMLElement);
    writer.StartElementText(ConstData("a"));
    writer.EndElement();
    // The matched pair brought the depth back to zero, so a further end raises again.
    EXPECT_THROW(writer.EndElement(), NoOpenXMLElement);
}

// What the writer escapes, the own reader gives back byte for byte.
TEST(XMLLineWriterTest, OwnReaderReadsBackEveryByte) {
    std::string all;
    // Starts at 1, so the zero byte is left out; the other 255 values all go through both an
    // attribute and a text.
    for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
    const std::string bytes = Write(0, [&](XMLLineWriter& writer) {
        writer.WriteDeclaration(ConstData("R"), {{"v", all}});
        writer.StartElementText(ConstData("t"));
        writer.WriteText(ConstData(all));
    });
    // Raw output is off, so each high byte must have become an ASCII reference.
    for (char c : bytes) EXPECT_LT(static_cast<unsigned char>(c), 0x80);

    class Collect : public XMLHandler {
    public:
        void StartElement(ConstData name, const XMLAttributeList& attributes) override {
            if (name.view() == "R") value = attributes.at(0).value;
            // Text is collected only inside "t"; otherwise the line end and tab that mode 0 writes
            // before its start tag would be added to it.
            inText = name.view() == "t";
        }
        void EndElement(ConstData) override { inText = false; }
        void Characters(ConstData data) override {
            // Appends, so the result is the same whether the parser reports the text in one piece
            // or several.
            if (inText) text += data.ToString();
        }
        std::string value, text;
        bool inText = false;
    } handler;
    SimpleXMLParserPL parser(handler);
    parser.Parse(ConstData(bytes));
    EXPECT_EQ(handler.value, all);
    EXPECT_EQ(handler.text, all);
}

}  // namespace
