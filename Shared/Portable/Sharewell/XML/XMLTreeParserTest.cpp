/*
 * Exercises the libxml2 tree parser through both of its entrances: ParseXMLTree, which takes a
 * whole text and raises, and XMLTreeParserPL, which takes chunks between Begin and End and records
 * its error for the caller to query. The first tests cover names, texts, error lines, encodings
 * and entities. The later ones generate oversized documents, or ones that point outside
 * themselves, with small builder functions and expect either a tree within the limits or a
 * refusal. Describe flattens a tree to one string so that whole trees can be compared. The last
 * two tests build XMLNode trees without the parser.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/XML/XMLErrors.h"
#include "Sharewell/XML/XMLTreeParser.h"

namespace {

// Packs several features into one document: prefixed and plain names, namespace declarations, an
// attribute with a predefined entity and a character reference, and a text made of plain
// characters, a CDATA section and an entity. The line breaks and indentation between the elements
// matter too, as they send whitespace through the parser.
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
    // The layout is (name attribute=value [text]children). The brackets are written even when
    // there is no text, and children follow their parent's text, so a text that ends up in the
    // wrong element changes the result.
    std::string out = "(" + node.GetName();
    for (const auto& attribute : node.GetAttributes()) out += " " + attribute.name + "=" + attribute.value;
    out += " [" + node.GetText() + "]";
    for (const auto& child : node.GetChildren()) out += Describe(*child);
    return out + ")";
}

TEST(XMLTreeParserTest, NamespacedDocumentGivesLocalNames) {
    const auto root = ParseXMLTree(ConstData(kSoapRequest));
    EXPECT_EQ(root->GetName(), "Envelope");
    // The whitespace around Header and Body adds no children of its own.
    ASSERT_EQ(root->GetChildCount(), 2u);
    EXPECT_EQ(root->GetChild(0).GetName(), "Header");
    const XMLNode& body = root->GetChild(1);
    EXPECT_EQ(body.GetName(), "Body");
    const XMLNode* operation = body.FindChild(ConstData("GetRelevanceResult"));
    ASSERT_NE(operation, nullptr);
    // Attributes by local name, in document order; namespace declarations are not attributes.
    ASSERT_EQ(operation->GetAttributes().size(), 2u);
    // The document says q:kind; the prefix is gone from the stored name, so lookups must use the
    // local name.
    EXPECT_EQ(operation->GetAttributes()[0], (XMLAttribute{"kind", "x"}));
    EXPECT_EQ(operation->GetAttribute(ConstData("plain")), "<\xc3\xa9>");  // UTF-8 from the reference
    EXPECT_FALSE(root->HasAttribute(ConstData("soapenv")));
    // Three pieces end up in one text: the characters before the CDATA section, its content with
    // the angle brackets kept literally, and the rest with its entity resolved.
    EXPECT_EQ(operation->FindChild(ConstData("relevanceExpr"))->GetText(), "names of <files> & more");
    EXPECT_EQ(operation->FindChildren(ConstData("username")).size(), 1u);
    EXPECT_EQ(operation->FindChild(ConstData("Username")), nullptr);  // case counts
    // The operation has two children, so index 5 is out of range. GetChild raises there, while
    // FindChild above answers a missing name with null.
    EXPECT_THROW(operation->GetChild(5), std::out_of_range);
}

TEST(XMLTreeParserTest, GetAttributeOfAMissingNameRaises) {
    const auto root = ParseXMLTree(ConstData("<a x=\"1\"/>"));
    EXPECT_TRUE(root->HasAttribute(ConstData("x")));
    // A missing attribute is an exception and not an empty value, so code that cannot count on the
    // attribute has to ask HasAttribute first.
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
            // Reached only when nothing was raised. ADD_FAILURE records the failure without
            // leaving the test, so the remaining cases still run.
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
    // Chunks of 1, 2 and 7 bytes cut through tags, character references and CDATA markers, which
    // the parser must carry over from one Receive to the next. The document is shorter than 2048
    // bytes, so the last size delivers it in one piece.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{2048}}) {
        XMLTreeParserPL parser;
        parser.Begin();
        // substr cuts the last chunk down to the bytes that are left.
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
    // The input stops inside the second item's start tag. The list element is open, but this is no
    // error yet, because further bytes could still complete the tag.
    parser.Receive(ConstData("<list><item n=\"1\"/><item"));
    EXPECT_TRUE(parser.HasOpenElements());
    EXPECT_FALSE(parser.HasError());
    // End turns the missing rest into an error. The part of the tree built so far stays readable,
    // and list still counts as open because its end tag did not come.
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

// The UTF-16 text needs its explicit length because it holds zero bytes, at which a plain C string
// would end: 2 bytes of mark and 8 characters of 2 bytes each make 18.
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
    // Here the declaration names the encoding instead of a mark, and the single byte E9 has to
    // come out as the two UTF-8 bytes C3 A9.
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>";
    EXPECT_EQ(ParseXMLTree(ConstData(latin1))->GetText(), "\xc3\xa9");
}

TEST(XMLTreeParserTest, InternalEntitiesAreExpanded) {
    // The &amp; inside the entity's value is kept as a reference when the entity is declared and
    // resolved when &e; is used, so both content and attribute receive a plain ampersand.
    const auto root = ParseXMLTree(ConstData("<!DOCTYPE r [<!ENTITY e \"x&amp;y\">]><r a=\"&e;\">[&e;]</r>"));
    EXPECT_EQ(root->GetText(), "[x&y]");
    EXPECT_EQ(root->GetAttribute(ConstData("a")), "x&y");
}

TEST(XMLTreeParserTest, ExternalEntitiesAreNeverLoaded) {
    const test_support::TemporaryFolder folder("xml-tree");
    // The file has to exist with known content; if the entity pointed nowhere, a parser that tried
    // to load it would pass this test too.
    const std::string secretPath = folder.Write("secret.txt", "SECRET");
    const std::string document =
        "<!DOCTYPE r [<!ENTITY s SYSTEM \"file://" + secretPath + "\">]><r>before &s; after</r>";
    XMLTreeParserPL parser;
    parser.Begin();
    parser.Receive(ConstData(document));
    parser.End();
    // Whether an error is recorded is left open here. The root starts before the reference, so
    // there is a text to search in either case.
    ASSERT_NE(parser.GetRoot(), nullptr);
    EXPECT_EQ(parser.GetRoot()->GetText().find("SECRET"), std::string::npos);
}

// One large entity referenced many times: the expansion stops at libxml2's
// bound (a million bytes and five times the document) instead of growing
// without limit; a document that stays within it expands as always.
TEST(XMLTreeParserTest, EntityExpansionIsBounded) {
    // Declares one entity of entitySize bytes and refers to it the given number of times, either
    // in the value of attribute a or in the content of r.
    const auto document = [](std::size_t entitySize, int references, bool inAttribute) {
        std::string text = "<!DOCTYPE r [<!ENTITY big \"" + std::string(entitySize, 'x') + "\">]><r";
        std::string uses;
        for (int i = 0; i < references; ++i) uses += "&big;";
        return inAttribute ? text + " a=\"" + uses + "\"/>" : text + ">" + uses + "</r>";
    };
    for (const bool inAttribute : {false, true}) {
        // The size comes from 20,000 bytes of entity plus 10,000 references of 5 bytes each;
        // expanded, that is 10,000 times 20,000 bytes.
        const std::string bomb = document(20000, 10000, inAttribute);  // 70 KB that would give 200 MB
        XMLTreeParserPL parser;
        parser.Begin();
        // This loop does not stop at the first error, so Receive and End are also called on a
        // parser that has already failed, and the error must still be there afterwards.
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

        // 100 references to 1,000 bytes give 100,000 bytes, well below the million at which the
        // bound begins to matter.
        const auto fine = ParseXMLTree(ConstData(document(1000, 100, inAttribute)));
        EXPECT_EQ((inAttribute ? fine->GetAttribute("a") : fine->GetText()).size(), 100000u) << inAttribute;
    }
}

// The depth equals the number of start tags: Nested(2) is <a><a></a></a>.
std::string Nested(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "<a>";
    for (std::size_t i = 0; i < depth; ++i) text += "</a>";
    return text;
}

// The count includes the root, which is why the loop starts at 1: Flat(100) is r with 99 empty
// children.
std::string Flat(std::size_t elements) {
    std::string text = "<r>";
    for (std::size_t i = 1; i < elements; ++i) text += "<e/>";
    return text + "</r>";
}

// One element with `count` attributes named from `prefix` ("a" or "xmlns:p").
std::string ManyAttributes(std::size_t count, const std::string& prefix = "a") {
    // The running number keeps the names distinct, as a repeated attribute name would be an error
    // of its own and hide the bound under test.
    std::string text = "<r";
    for (std::size_t i = 0; i < count; ++i) text += " " + prefix + std::to_string(i) + "=\"\"";
    return text + "/>";
}

// The text in UTF-16, little-endian with its byte order mark (ASCII only).
std::string AsUTF16(const std::string& ascii) {
    // Each character is followed by a zero high byte, which is right only for codes below 128.
    std::string text = "\xff\xfe";
    for (const char c : ascii) {
        text.push_back(c);
        text.push_back('\0');
    }
    return text;
}

// A listening socket on loopback that tells whether anyone connected.
class LoopbackListener {
public:
    // Non-blocking, so that accept in Connected returns at once when nobody has connected instead
    // of hanging the test.
    LoopbackListener() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
        // The port stays zero, which lets the system choose a free one; getsockname then tells
        // which, so tests running side by side do not collide.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), length), 0);
        // Once the socket listens, the system completes incoming connections by itself and queues
        // them. A connection made during a parse can therefore be found afterwards, without a
        // thread that accepts.
        EXPECT_EQ(::listen(socket_, 4), 0);
        EXPECT_EQ(::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackListener() { ::close(socket_); }
    // A copy would close the same descriptor a second time.
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Takes one waiting connection off the queue, so a true result uses that connection up.
    bool Connected() const {
        const int accepted = ::accept(socket_, nullptr, nullptr);
        if (accepted < 0) return false;
        ::close(accepted);
        return true;
    }

private:
    int socket_;
    int port_ = 0;
};

// Hostile documents, each parsed whole and in small chunks: nesting just
// within and just past the depth bound (and far past it, as an attacker
// sends it), element counts on either side of the count bound, entities
// that name a local file with a secret or a server on loopback (general,
// parameter, external subset), and entity bombs. Each is either read within
// its bounds or refused with its reason; no secret and no connection ever
// comes of one.
TEST(XMLTreeParserTest, HostileDocumentsAreReadWithinTheirBoundsOrRefused) {
    const test_support::TemporaryFolder folder("xml-hostile");
    const std::string secret = folder.Write("secret.txt", "SECRET");
    const std::string secretDTD = folder.Write("secret.dtd", "<!ENTITY s \"SECRET\">");
    const std::string secretEntities = folder.Write("secret.ent", "<!ENTITY s \"SECRET\">");
    const LoopbackListener listener;
    // Both sets allow 8 levels, 100 elements and 8 attributes; shortText also cuts the text of one
    // element to 64 bytes, while small leaves that bound unnamed.
    const XMLLimits small{8, 100, 8};
    const XMLLimits shortText{8, 100, 8, 64};

    // Each level refers ten times to the one below it, so l10 stands for 10 to the power of 10
    // copies of "lol", about 30 GB, from a document of less than a kilobyte.
    std::string laughs = "<!DOCTYPE r [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><r>&l10;</r>";

    struct Case {
        const char* name;
        std::string document;
        XMLLimits limits;
        const char* refusal;  // a part of the reason; null when the document is read
    };
    // Bounds are tested in pairs, at the limit and one past it. Entity cases pass a bound only
    // when expanded: eight nested elements inside r make depth 9, and ten elements used eleven
    // times make 111 with the root. The mixed text adds up to 40 + 10 + 30 + 1 = 81 bytes, though
    // no single piece exceeds 64. The cases with equals signs and a lone quote check that
    // attributes are counted in start tags alone, and that a quote in a comment does not upset the
    // count.
    const Case cases[] = {
        {"depth at the default bound", Nested(XMLLimits::kDefaultDepth), {}, nullptr},
        {"depth one past the default bound", Nested(XMLLimits::kDefaultDepth + 1), {}, "nested deeper than 256"},
        {"a megabyte of nesting", Nested(170000), {}, "nested deeper than 256"},
        {"depth at a small bound", Nested(8), small, nullptr},
        {"depth one past a small bound", Nested(9), small, "nested deeper than 8"},
        {"elements at the bound", Flat(100), small, nullptr},
        {"elements one past the bound", Flat(101), small, "More than 100 elements"},
        {"a megabyte of empty elements", Flat(250000), small, "More than 100 elements"},
        {"nesting through an entity",
         "<!DOCTYPE r [<!ENTITY d \"<a><a><a><a><a><a><a><a></a></a></a></a></a></a></a></a>\">]><r>&d;</r>", small,
         "nested deeper than 8"},
        {"elements through an entity",
         "<!DOCTYPE r [<!ENTITY t "
         "\"<e/><e/><e/><e/><e/><e/><e/><e/><e/><e/>\">]><r>&t;&t;&t;&t;&t;&t;&t;&t;&t;&t;&t;</r>",
         small, "More than 100 elements"},
        {"external general entity", "<!DOCTYPE r [<!ENTITY s SYSTEM \"file://" + secret + "\">]><r>&s;</r>", {}, ""},
        {"external general entity in an attribute",
         "<!DOCTYPE r [<!ENTITY s SYSTEM \"file://" + secret + "\">]><r a=\"&s;\"/>",
         {},
         ""},
        {"external parameter entity",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + secretEntities + "\"> %p;]><r>&s;</r>",
         {},
         ""},
        {"external subset", "<!DOCTYPE r SYSTEM \"file://" + secretDTD + "\"><r>&s;</r>", {}, ""},
        {"external subset by public id", "<!DOCTYPE r PUBLIC \"-//x//y\" \"" + secretDTD + "\"><r>&s;</r>", {}, ""},
        {"entity from the network",
         "<!DOCTYPE r [<!ENTITY s SYSTEM \"" + listener.URL("/s") + "\">]><r>&s;</r>",
         {},
         ""},
        {"parameter entity from the network",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + listener.URL("/p") + "\"> %p;]><r>&s;</r>",
         {},
         ""},
        {"external subset from the network", "<!DOCTYPE r SYSTEM \"" + listener.URL("/d") + "\"><r>&s;</r>", {}, ""},
        {"entity expansion bomb", laughs, {}, "entity"},
        {"attributes at the bound", ManyAttributes(XMLLimits::kDefaultAttributes), {}, nullptr},
        {"one attribute past the bound",
         ManyAttributes(XMLLimits::kDefaultAttributes + 1),
         {},
         "More than 256 attributes"},
        // libxml2 would take a minute over this one before any callback.
        {"160,000 attributes", ManyAttributes(160000), {}, "More than 256 attributes in one element"},
        {"namespace declarations past the bound", ManyAttributes(257, "xmlns:p"), {}, "More than 256 attributes"},
        {"attributes in UTF-16 past the bound", AsUTF16(ManyAttributes(257)), {}, "More than 256 attributes"},
        {"attributes past a small bound", "<r><e a=\"1\" b='2' c=\"3\" d=\"\" e=\"\" f=\"\" g=\"\" h=\"\" i=\"\"/></r>",
         small, "More than 8 attributes"},
        {"attributes through an entity",
         "<!DOCTYPE r [<!ENTITY t \"<e a='' b='' c='' d='' e='' f='' g='' h='' i=''/>\">]><r>&t;</r>", small,
         "in the entity t"},
        {"attribute defaults the document type declares",
         "<!DOCTYPE r [<!ATTLIST r a CDATA 'x' b CDATA 'x' c CDATA 'x' d CDATA 'x' e CDATA 'x' f CDATA 'x' g CDATA "
         "'x' h CDATA 'x' i CDATA 'x'>]><r/>",
         small, "declared in the document type"},
        {"equals signs outside start tags are not attributes",
         "<?xml version='1.0'?><!DOCTYPE r [<!-- = = ' = = = --><!ENTITY e \"= = = = = = = = =\"><?p = = = = = = = = = "
         "= ?>]><r a=\"= = = = = = = = = =\"><!-- = = = = = = = = = \" --><![CDATA[= = = = = = = = = > =]]><?p = = = "
         "= = = = = = = ?>= = = = = = = = = = &e;</r>",
         small, nullptr},
        {"a quote in a comment of the document type hides no tag",
         "<!DOCTYPE r [<!-- don't -->]><r a=\"\" b=\"\" c=\"\" d=\"\" e=\"\" f=\"\" g=\"\" h=\"\" i=\"\"/>", small,
         "More than 8 attributes"},
        {"text at a small bound", "<r>" + std::string(64, 't') + "<e>" + std::string(64, 'u') + "</e></r>", shortText,
         nullptr},
        {"text one past a small bound", "<r><e>" + std::string(65, 't') + "</e></r>", shortText,
         "More than 64 bytes of text in one element"},
        {"text in pieces of every kind past a small bound",
         "<!DOCTYPE r [<!ENTITY t \"" + std::string(30, 't') + "\">]><r>" + std::string(40, 'c') + "<![CDATA[" +
             std::string(10, 'd') + "]]>&t;&#65;</r>",
         shortText, "More than 64 bytes of text in one element"},
        {"UCS-4", std::string("\0\0\0<\0\0\0r\0\0\0/\0\0\0>", 16), {}, "are not read"},
        {"EBCDIC", "\x4c\x6f\xa7\x94\x93", {}, "are not read"},
        {"an encoding that switches by escapes",
         "<?xml version=\"1.0\" encoding=\"iso-2022-jp\"?><r/>",
         {},
         "ISO-2022-JP are not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 5-byte chunks split names, quotes and multi-byte characters, so a check that looks
        // at the raw bytes has to keep its state between calls.
        for (const std::size_t chunk : {c.document.size(), std::size_t{5}}) {
            XMLTreeParserPL parser(c.limits);
            parser.Begin();
            // Stops at the first error, as a caller with more data to come would; End is still
            // called on the failed parser.
            for (std::size_t at = 0; at < c.document.size() && !parser.HasError(); at += chunk)
                parser.Receive(ConstData(c.document.data() + at, std::min(chunk, c.document.size() - at)));
            parser.End();
            if (!c.refusal) {
                // The streamed message is evaluated only if the expectation fails, and then an
                // error exists, so GetError is not null where it is dereferenced.
                EXPECT_FALSE(parser.HasError()) << parser.GetError()->what();
                EXPECT_NE(parser.GetRoot(), nullptr);
                continue;
            }
            // Three outcomes are told apart: a null refusal was handled above and demands a
            // readable document, one with characters demands an error containing them, and one
            // without any accepts either result and leaves the checks below to decide.
            if (*c.refusal) {
                ASSERT_TRUE(parser.HasError()) << chunk;
                EXPECT_NE(std::string(parser.GetError()->what()).find(c.refusal), std::string::npos)
                    << parser.GetError()->what();
            }
            // Refused or not, nothing outside the document came in.
            if (const XMLNode* root = parser.GetRoot()) {
                EXPECT_EQ(root->GetText().find("SECRET"), std::string::npos);
                EXPECT_LE(root->GetText().size(), 1000000u);  // the expansion bound
                for (const auto& attribute : root->GetAttributes())
                    EXPECT_EQ(attribute.value.find("SECRET"), std::string::npos);
            }
        }
        // Asked after each document, so that the trace names the case that opened a connection.
        EXPECT_FALSE(listener.Connected());
    }
}

// A text longer than the default bound is refused at the same byte whether
// the document comes whole or in the pieces the replication handlers feed,
// and before the rest of it is read.
TEST(XMLTreeParserTest, TextIsBoundedTheSameWayWholeAndInPieces) {
    const std::string head = "<r><e>";
    // One byte past the default bound, all of it in the inner element e, since the bound counts
    // the text of one element.
    const std::string document = head + std::string(XMLLimits::kDefaultText + 1, 't') + "</e></r>";
    for (const std::size_t piece : {document.size(), std::size_t{16384}}) {
        XMLTreeParserPL parser;
        parser.Begin();
        std::size_t fed = 0;
        // fed grows by a full piece even when the last one is shorter, so it may end up larger
        // than the document.
        for (; fed < document.size() && !parser.HasError(); fed += piece)
            parser.Receive(ConstData(document.data() + fed, std::min(piece, document.size() - fed)));
        parser.End();
        ASSERT_TRUE(parser.HasError()) << piece;
        EXPECT_NE(std::string(parser.GetError()->what()).find("More than 8388608 bytes of text in one element"),
                  std::string::npos)
            << parser.GetError()->what();
        // In pieces, the parser stops within a piece or two of the bound.
        if (piece != document.size()) {
            EXPECT_LE(fed, head.size() + XMLLimits::kDefaultText + 3 * piece);
        }
    }
    EXPECT_THROW(ParseXMLTree(ConstData(document)), XMLParseError);
    // Exactly the bound is still accepted, which fixes the limit as inclusive.
    const std::string within = head + std::string(XMLLimits::kDefaultText, 't') + "</e></r>";
    EXPECT_EQ(ParseXMLTree(ConstData(within))->GetChild(0).GetText().size(), XMLLimits::kDefaultText);
}

// A tree far deeper than the parser allows, built by hand, is freed without
// running out of stack.
TEST(XMLTreeParserTest, ADeepTreeIsFreedWithoutRecursion) {
    auto root = std::make_unique<XMLNode>(ConstData("a"));
    XMLNode* deepest = root.get();
    // AddChild returns the node just added, so the chain grows by one level each time while root
    // owns all of it.
    for (int i = 0; i < 300000; ++i) deepest = &deepest->AddChild(std::make_unique<XMLNode>(ConstData("a")));
    deepest->AddChild(std::make_unique<XMLNode>(ConstData("b")));
    // This is the actual check: a destructor calling itself once per level would need 300,000
    // nested calls. The test passes by getting past this line.
    root.reset();
}

TEST(XMLTreeParserTest, NodesCanBeBuiltByHand) {
    XMLNode root(ConstData("root"), {{"a", "1"}});
    XMLNode& child = root.AddChild(std::make_unique<XMLNode>(ConstData("c")));
    child.AppendText(ConstData("x"));
    child.AppendText(ConstData("y"));
    // The two appended texts are joined within c, and the root's own brackets stay empty because a
    // child's text is not part of its parent's.
    EXPECT_EQ(Describe(root), "(root a=1 [](c [xy]))");
}

}  // namespace
