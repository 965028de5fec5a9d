#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Sharewell/XML/XMLErrors.h"
#include "Sharewell/XML/XMLTreeParser.h"
#include "Sharewell/XML/XMLWriter.h"

namespace {

class Collector : public DataReceiver {
public:
    void Begin() override { ++begins; }
    void Receive(ConstData data) override { bytes.append(data.begin, data.size()); }
    void End() override { ++ends; }

    std::string bytes;
    int begins = 0;
    int ends = 0;
};

std::string WrittenBy(int mode, const std::function<void(XMLWriter&)>& calls) {
    Collector out;
    XMLWriter writer(out, mode);
    calls(writer);
    writer.Finish();
    EXPECT_EQ(out.begins, 1);
    EXPECT_EQ(out.ends, 1);
    return out.bytes;
}

void WriteSampleDocument(XMLWriter& writer) {
    writer.WriteDeclaration(true);
    writer.StartElement(ConstData("env:Envelope"));
    writer.WriteAttributeText(ConstData("xmlns:env"), ConstData("urn:e"));
    writer.StartElement(ConstData("env:Body"));
    writer.StartElement(ConstData("a"));
    writer.WriteText(ConstData("1"));
    writer.EndElement();
    writer.StartElement(ConstData("empty"));
    writer.WriteAttributeText(ConstData("x"), ConstData("y"));
    writer.EndElement();
    writer.StartElement(ConstData("mixed"));
    writer.StartElement(ConstData("child"));
    writer.EndElement();
    writer.WriteText(ConstData("tail"));
    // Finish closes mixed, env:Body and env:Envelope.
}

TEST(XMLWriterTest, ExactBytesPerMode) {
    struct ModeCase {
        int mode;
        std::string bytes;
    };
    const ModeCase cases[] = {
        {0,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<env:Envelope xmlns:env=\"urn:e\">\n"
         "\t<env:Body>\n"
         "\t\t<a>1</a>\n"
         "\t\t<empty x=\"y\"/>\n"
         "\t\t<mixed>\n"
         "\t\t\t<child/>tail</mixed>\n"
         "\t</env:Body>\n"
         "</env:Envelope>"},
        {1,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<env:Envelope xmlns:env=\"urn:e\">\n"
         "<env:Body>\n"
         "<a>1</a>\n"
         "<empty x=\"y\"/>\n"
         "<mixed>\n"
         "<child/>tail</mixed>\n"
         "</env:Body>\n"
         "</env:Envelope>"},
        {2,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope xmlns:env=\"urn:e\"><env:Body><a>1</a>"
         "<empty x=\"y\"/><mixed><child/>tail</mixed></env:Body></env:Envelope>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WrittenBy(c.mode, WriteSampleDocument), c.bytes) << "mode " << c.mode;
    }
}

TEST(XMLWriterTest, DeclarationWithAndWithoutEncoding) {
    EXPECT_EQ(WrittenBy(2, [](XMLWriter& w) { w.WriteDeclaration(false); }), "<?xml version=\"1.0\"?>");
    EXPECT_EQ(WrittenBy(0, [](XMLWriter& w) { w.StartElement(ConstData("r")); }), "<r/>");
}

TEST(XMLWriterTest, TextAndAttributeEscaping) {
    EXPECT_EQ(WrittenBy(2,
                        [](XMLWriter& w) {
                            w.StartElement(ConstData("e"));
                            w.WriteAttributeText(ConstData("v"), ConstData("\"<&>'\r"));
                            w.WriteText(ConstData("a<b>&c\r\n\"'\xc3\xa9"));
                        }),
              "<e v=\"&quot;&lt;&amp;&gt;'&#13;\">a&lt;b&gt;&amp;c&#13;\n\"'\xc3\xa9</e>");
}

TEST(XMLWriterTest, WriteTextAutoChoosesCDataOrEscaping) {
    struct AutoCase {
        std::string text;
        std::string bytes;
    };
    const AutoCase cases[] = {
        {"plain", "<e>plain</e>"},
        {"a<b", "<e><![CDATA[a<b]]></e>"},
        {"a&b", "<e><![CDATA[a&b]]></e>"},
        {"a>b", "<e><![CDATA[a>b]]></e>"},
        {"<x>]]>", "<e>&lt;x&gt;]]&gt;</e>"},
        {"]]", "<e>]]</e>"},
        {"", "<e/>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WrittenBy(2,
                            [&](XMLWriter& w) {
                                w.StartElement(ConstData("e"));
                                w.WriteTextAuto(ConstData(c.text));
                            }),
                  c.bytes)
            << c.text;
    }
}

TEST(XMLWriterTest, MisuseRaises) {
    Collector out;
    XMLWriter writer(out, 0);
    EXPECT_THROW(writer.EndElement(), NoOpenXMLElement);
    EXPECT_THROW(writer.WriteAttributeText(ConstData("a"), ConstData("b")), NoOpenXMLStartTag);
    writer.StartElement(ConstData("e"));
    writer.WriteText(ConstData("t"));
    EXPECT_THROW(writer.WriteAttributeText(ConstData("a"), ConstData("b")), NoOpenXMLStartTag);
}

// The output is well-formed XML that reads back to the same texts.
TEST(XMLWriterTest, OutputReadsBackThroughTheTreeParser) {
    const std::string text = "x < y & \"z\" ]]> \xc3\xa9";
    const std::string bytes = WrittenBy(0, [&](XMLWriter& w) {
        w.WriteDeclaration(true);
        w.StartElement(ConstData("r"));
        w.WriteAttributeText(ConstData("v"), ConstData(text));
        w.StartElement(ConstData("auto"));
        w.WriteTextAuto(ConstData("a<b&c"));
        w.EndElement();
        w.StartElement(ConstData("plain"));
        w.WriteText(ConstData(text));
    });
    const auto root = ParseXMLTree(ConstData(bytes));
    EXPECT_EQ(root->GetAttribute(ConstData("v")), text);
    EXPECT_EQ(root->GetChild(0).GetText(), "a<b&c");
    EXPECT_EQ(root->GetChild(1).GetText(), text);
}

}  // namespace

TEST(XMLWriterTest, CDataWritesTheBytesAsTheyAre) {
    const std::string written = WrittenBy(2, [](XMLWriter& w) {
        w.StartElement(ConstData("e"));
        w.WriteCDATA(ConstData("line\r\nnext"));
    });
    EXPECT_EQ(written, "<e><![CDATA[line\r\nnext]]></e>");
}
