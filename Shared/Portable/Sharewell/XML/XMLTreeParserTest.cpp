#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/XML/XMLErrors.h"
#include "Sharewell/XML/XMLTreeParser.h"

namespace {

const char kSoapRequest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:q=\"urn:q\">\n"
    " <soapenv:Header/>\n"
    " <soapenv:Body>\n"
    "  <q:GetRelevanceResult q:kind=\"x\" plain=\"&lt;&#233;&gt;\">\n"
    "   <q:relevanceExpr>names of <![CDATA[<files>]]> &amp; more</q:relevanceExpr>\n"
    "   <username>bob</username>\n"
    "  </q:GetRelevanceResult>\n"
    " </soapenv:Body>\n"
    "</soapenv:Envelope>\n";

// Names, attributes and texts of a tree as one text, to compare trees.
std::string Describe(const XMLNode& node) {
    std::string out = "(" + node.GetName();
    for (const auto& attribute : node.GetAttributes()) out += " " + attribute.name + "=" + attribute.value;
    out += " [" + node.GetText() + "]";
    for (const auto& child : node.GetChildren()) out += Describe(*child);
    return out + ")";
}

TEST(XMLTreeParserTest, NamespacedDocumentGivesLocalNames) {
    const auto root = ParseXMLTree(ConstData(kSoapRequest));
    EXPECT_EQ(root->GetName(), "Envelope");
    ASSERT_EQ(root->GetChildCount(), 2u);
    EXPECT_EQ(root->GetChild(0).GetName(), "Header");
    const XMLNode& body = root->GetChild(1);
    EXPECT_EQ(body.GetName(), "Body");
    const XMLNode* operation = body.FindChild(ConstData("GetRelevanceResult"));
    ASSERT_NE(operation, nullptr);
    // Attributes by local name, in document order; namespace declarations are not attributes.
    ASSERT_EQ(operation->GetAttributes().size(), 2u);
    EXPECT_EQ(operation->GetAttributes()[0], (XMLAttribute{"kind", "x"}));
    EXPECT_EQ(operation->GetAttribute(ConstData("plain")), "<\xc3\xa9>");  // UTF-8 from the reference
    EXPECT_FALSE(root->HasAttribute(ConstData("soapenv")));
    EXPECT_EQ(operation->FindChild(ConstData("relevanceExpr"))->GetText(), "names of <files> & more");
    EXPECT_EQ(operation->FindChildren(ConstData("username")).size(), 1u);
    EXPECT_EQ(operation->FindChild(ConstData("Username")), nullptr);  // case counts
    EXPECT_THROW(operation->GetChild(5), std::out_of_range);
}

TEST(XMLTreeParserTest, GetAttributeOfAMissingNameRaises) {
    const auto root = ParseXMLTree(ConstData("<a x=\"1\"/>"));
    EXPECT_TRUE(root->HasAttribute(ConstData("x")));
    EXPECT_THROW(root->GetAttribute(ConstData("y")), NoSuchAttribute);
}

TEST(XMLTreeParserTest, MalformedTextRaisesWithItsPlace) {
    struct BadCase {
        std::string text;
        int line;
    };
    const BadCase cases[] = {
        {"", 1}, {"<a>\n<b></a>", 2}, {"<a>\n\n&bogus;</a>", 3}, {"<a/><b/>", 1}, {"<a", 1}, {"just text", 1},
    };
    for (const auto& c : cases) {
        try {
            ParseXMLTree(ConstData(c.text));
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const XMLParseError& error) {
            EXPECT_EQ(error.GetLine(), c.line) << c.text;
            EXPECT_FALSE(error.GetReason().empty());
            EXPECT_NE(std::string(error.what()).find(error.GetReason()), std::string::npos);
        }
    }
}

TEST(XMLTreeParserTest, ChunksOfAnySizeGiveTheSameTree) {
    const std::string expected = Describe(*ParseXMLTree(ConstData(kSoapRequest)));
    const std::string_view document = kSoapRequest;
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{2048}}) {
        XMLTreeParserPL parser;
        parser.Begin();
        for (std::size_t at = 0; at < document.size(); at += chunk)
            parser.Receive(ConstData(document.substr(at, chunk)));
        parser.End();
        EXPECT_FALSE(parser.HasError()) << chunk;
        EXPECT_FALSE(parser.HasOpenElements()) << chunk;
        ASSERT_NE(parser.GetRoot(), nullptr);
        EXPECT_EQ(Describe(*parser.GetRoot()), expected) << chunk;
    }
}

TEST(XMLTreeParserTest, OpenElementsAndErrorsAreRecorded) {
    XMLTreeParserPL parser;
    parser.Begin();
    parser.Receive(ConstData("<list><item n=\"1\"/><item"));
    EXPECT_TRUE(parser.HasOpenElements());
    EXPECT_FALSE(parser.HasError());
    parser.End();
    EXPECT_TRUE(parser.HasOpenElements());
    EXPECT_TRUE(parser.HasError());
    ASSERT_NE(parser.GetRoot(), nullptr);
    EXPECT_EQ(parser.GetRoot()->GetName(), "list");
    EXPECT_THROW(parser.ThrowIfError(), XMLParseError);

    // Begin starts afresh.
    parser.Begin();
    parser.Receive(ConstData("<r/>"));
    parser.End();
    EXPECT_FALSE(parser.HasError());
    EXPECT_FALSE(parser.HasOpenElements());
    EXPECT_EQ(parser.GetRoot()->GetName(), "r");
}

TEST(XMLTreeParserTest, OtherEncodingsArriveAsUTF8) {
    // UTF-16LE with a byte order mark: <a>é</a>
    const std::string utf16("\xff\xfe<\0a\0>\0\xe9\0<\0/\0a\0>\0", 18);
    EXPECT_EQ(ParseXMLTree(ConstData(utf16))->GetText(), "\xc3\xa9");
    // The encoding is found also when the first bytes come one at a time.
    XMLTreeParserPL parser;
    parser.Begin();
    for (char byte : utf16) parser.Receive(ConstData(&byte, 1));
    parser.End();
    ASSERT_FALSE(parser.HasError());
    EXPECT_EQ(parser.GetRoot()->GetText(), "\xc3\xa9");
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>";
    EXPECT_EQ(ParseXMLTree(ConstData(latin1))->GetText(), "\xc3\xa9");
}

TEST(XMLTreeParserTest, InternalEntitiesAreExpanded) {
    const auto root = ParseXMLTree(ConstData("<!DOCTYPE r [<!ENTITY e \"x&amp;y\">]><r a=\"&e;\">[&e;]</r>"));
    EXPECT_EQ(root->GetText(), "[x&y]");
    EXPECT_EQ(root->GetAttribute(ConstData("a")), "x&y");
}

TEST(XMLTreeParserTest, ExternalEntitiesAreNeverLoaded) {
    const test_support::TemporaryFolder folder("xml-tree");
    const std::string secretPath = folder.Write("secret.txt", "SECRET");
    const std::string document =
        "<!DOCTYPE r [<!ENTITY s SYSTEM \"file://" + secretPath + "\">]><r>before &s; after</r>";
    XMLTreeParserPL parser;
    parser.Begin();
    parser.Receive(ConstData(document));
    parser.End();
    ASSERT_NE(parser.GetRoot(), nullptr);
    EXPECT_EQ(parser.GetRoot()->GetText().find("SECRET"), std::string::npos);
}

// One large entity referenced many times: the expansion stops at libxml2's
// bound (a million bytes and five times the document) instead of growing
// without limit; a document that stays within it expands as always.
TEST(XMLTreeParserTest, EntityExpansionIsBounded) {
    const auto document = [](std::size_t entitySize, int references, bool inAttribute) {
        std::string text = "<!DOCTYPE r [<!ENTITY big \"" + std::string(entitySize, 'x') + "\">]><r";
        std::string uses;
        for (int i = 0; i < references; ++i) uses += "&big;";
        return inAttribute ? text + " a=\"" + uses + "\"/>" : text + ">" + uses + "</r>";
    };
    for (const bool inAttribute : {false, true}) {
        const std::string bomb = document(20000, 10000, inAttribute);  // 70 KB that would give 200 MB
        XMLTreeParserPL parser;
        parser.Begin();
        for (std::size_t at = 0; at < bomb.size(); at += 4096)
            parser.Receive(ConstData(bomb.data() + at, std::min<std::size_t>(4096, bomb.size() - at)));
        parser.End();
        ASSERT_TRUE(parser.HasError()) << inAttribute;
        // (libxml2 refuses the long attribute value itself.)
        if (!inAttribute) {
            EXPECT_NE(std::string(parser.GetError()->what()).find("amplification"), std::string::npos)
                << parser.GetError()->what();
        }
        EXPECT_THROW(ParseXMLTree(ConstData(bomb)), XMLParseError);

        const auto fine = ParseXMLTree(ConstData(document(1000, 100, inAttribute)));
        EXPECT_EQ((inAttribute ? fine->GetAttribute("a") : fine->GetText()).size(), 100000u) << inAttribute;
    }
}

TEST(XMLTreeParserTest, NodesCanBeBuiltByHand) {
    XMLNode root(ConstData("root"), {{"a", "1"}});
    XMLNode& child = root.AddChild(std::make_unique<XMLNode>(ConstData("c")));
    child.AppendText(ConstData("x"));
    child.AppendText(ConstData("y"));
    EXPECT_EQ(Describe(root), "(root a=1 [](c [xy]))");
}

}  // namespace
