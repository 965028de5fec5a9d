// The SOAP envelope reader, the SOAP answers, the WSDL template, relevance
// processing instructions in streamed HTML, the content text helpers and the
// reader of a site's pictures for its descriptions.
// (The pages themselves run end to end in Tests/RelevanceInterfaceTest.py.)

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Sharewell/Pipeline/Base64Decoder.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/XML/XMLTreeParser.h"
#include "WebReports/Pages/RelevancePages/ContentTextInternal.h"
#include "WebReports/Pages/RelevancePages/PatchelDescriptionPageInternal.h"
#include "WebReports/Pages/RelevancePages/PatchelFilesPage.h"
#include "WebReports/Pages/RelevancePages/ProcessingInstructions.h"
#include "WebReports/Pages/RelevancePages/SOAPInterfaceInternal.h"
#include "WebReports/Pages/RelevancePages/SiteFileRights.h"

namespace {

// ---- SOAP envelopes ----

struct EnvelopeCase {
    const char* body;
    bool readable;
    // Compared for readable cases alone: after a refusal the loop compares the parsed expression
    // with itself, so whatever the parser left there is accepted.
    const char* expression;
    // In a refused case, a text given here must equal the whole message, while "" asks for some
    // message without saying which.
    const char* error;  // "" for none; a prefix for parser errors
};

// Declares the prefix s alone, so inner text with another prefix has to declare it itself, as "t"
// is declared in the first test. Otherwise the XML parser could decide a case that is meant for
// the SOAP rules.
std::string Envelope(const std::string& inner) {
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">" + inner +
           "</s:Envelope>";
}

// The names differ, so a refusal comes from the number of attributes and not from a repeated one.
// A count of 2 gives a0 and a1 with empty values, and the blank before each name lets the text
// follow a tag name directly.
std::string SOAPAttributes(int count) {
    std::string attributes;
    for (int i = 0; i < count; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
    return attributes;
}

TEST(SOAPEnvelope, ReadsTheOperationOrSaysWhyNot) {
    // The password and the expression contain escaped characters, so the test also shows that they
    // arrive decoded, as p&w and 1 < 2.
    const std::string full =
        "<t:GetRelevanceResult xmlns:t=\"urn:x\"><t:username>ann</t:username>"
        "<t:password>p&amp;w</t:password><t:relevanceExpr>1 &lt; 2</t:relevanceExpr>"
        "</t:GetRelevanceResult>";
    // A header may stand before the body, but another element there, a second body or a second
    // operation makes the message invalid. An unknown parameter is named in the error, and an
    // empty relevanceExpr counts as missing. The operation is accepted here with a prefix and in
    // the next test without one.
    const std::vector<std::pair<std::string, EnvelopeCase>> cases = {
        {Envelope("<s:Body>" + full + "</s:Body>"), {"", true, "1 < 2", ""}},
        {Envelope("<s:Header><x/></s:Header><s:Body>" + full + "</s:Body>"), {"", true, "1 < 2", ""}},
        {Envelope("<s:Other/><s:Body>" + full + "</s:Body>"), {"", false, "", "Invalid SOAP Message."}},
        {Envelope("<s:Header/><s:Body/><s:Body/>"), {"", false, "", "Invalid SOAP Message."}},
        {Envelope("<s:Body>" + full + full + "</s:Body>"), {"", false, "", "Invalid SOAP Message."}},
        {Envelope("<s:Body><GetOther/></s:Body>"), {"", false, "", "Unknown method"}},
        {Envelope("<s:Body><GetRelevanceResult><username>a</username><x>1</x></GetRelevanceResult></s:Body>"),
         {"", false, "", "Invalid parameter: x"}},
        {Envelope("<s:Body><GetRelevanceResult><username>a</username><password>b</password>"
                  "<relevanceExpr></relevanceExpr></GetRelevanceResult></s:Body>"),
         {"", false, "", "Missing parameter"}},
        {"<?xml version=\"1.0\"?><Envelope><Body>", {"", false, "", ""}},
        {"<?xml version=\"1.0\"?><Root/>", {"", false, "", "Invalid SOAP Message."}},
        // Refused at once (libxml2 alone would compare each attribute with
        // every one before it for a minute).
        {Envelope("<s:Body" + SOAPAttributes(160000) + ">" + full + "</s:Body>"), {"", false, "", ""}},
    };
    for (const auto& [body, c] : cases) {
        // Fresh strings for each case, so that a value left by an earlier message cannot satisfy a
        // later one.
        std::string expression, username, password, error;
        EXPECT_EQ(ParseSOAPMessage(body, expression, username, password, error), c.readable) << body;
        EXPECT_EQ(expression, c.readable ? c.expression : expression) << body;
        if (c.readable) {
            EXPECT_EQ(username, "ann");
            EXPECT_EQ(password, "p&w");
            EXPECT_EQ(error, "");
        } else if (*c.error != '\0') {
            EXPECT_EQ(error, c.error) << body;
        } else {
            EXPECT_FALSE(error.empty()) << body;  // the XML parser's text
        }
    }
}

TEST(SOAPEnvelope, TheLastOfARepeatedParameterCountsAndValuesArriveInThePageEncoding) {
    std::string expression, username, password, error;
    // The second username is sent as UTF-8, where the bytes C3 A9 encode U+00E9, and must come out
    // as the single byte E9.
    const std::string body = Envelope(
        "<s:Body><GetRelevanceResult><username>first</username><username>Ren\xC3\xA9</username>"
        "<password>x</password><relevanceExpr>name</relevanceExpr></GetRelevanceResult></s:Body>");
    ASSERT_TRUE(ParseSOAPMessage(body, expression, username, password, error)) << error;
    EXPECT_EQ(username, "Ren\xE9");
}

// ---- SOAP answers ----

TEST(SOAPAnswers, ResponseHoldsOneEscapedElementPerAnswerInUTF8) {
    // The four answers cover a plain value, characters that XML reserves, an empty string and a
    // byte above 7F in the page encoding.
    const std::string text = MakeSOAPRelevanceResponse({"3", "<b>&\"", "", "caf\xE9"}, "http://h:1/webreports?wsdl");
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    const auto tree = ParseXMLTree(ConstData(text));
    ASSERT_EQ(tree->GetName(), "Envelope");
    // Elements are reached by position: child 0 of the root is the body, and its child 0 the
    // response. A header written before the body would shift them.
    const XMLNode& response = tree->GetChild(0).GetChild(0);
    EXPECT_EQ(response.GetName(), "GetRelevanceResultResponse");
    // The empty answer must keep an element of its own, or the fourth answer would move to index
    // 2. The count is asserted because the lines below read up to index 3.
    ASSERT_EQ(response.GetChildCount(), 4u);
    EXPECT_EQ(response.GetChild(1).GetText(), "<b>&\"");
    EXPECT_EQ(response.GetChild(2).GetText(), "");
    EXPECT_EQ(response.GetChild(3).GetText(), "caf\xC3\xA9");
    EXPECT_NE(text.find("xmlns=\"http://h:1/webreports?wsdl\""), std::string::npos) << text;
}

TEST(SOAPAnswers, FaultCarriesCodeTextAndLanguage) {
    // The message holds the end tag of the element it is written in. Unescaped, it would close
    // that element early, and the parsed text below would not equal the message.
    const std::string text = MakeSOAPFault("env:Client", "bad </faultstring> & more", "ENU");
    const auto tree = ParseXMLTree(ConstData(text));
    const XMLNode& fault = tree->GetChild(0).GetChild(0);
    EXPECT_EQ(fault.GetName(), "Fault");
    EXPECT_EQ(fault.GetChild(0).GetText(), "env:Client");
    EXPECT_EQ(fault.GetChild(1).GetText(), "bad </faultstring> & more");
    EXPECT_NE(text.find("xml:lang=\"ENU\""), std::string::npos) << text;
}

TEST(WSDLTemplate, EveryPlaceholderIsReplacedInOrder) {
    const WSDLValues values{"http://h:8/webreports?wsdl", "http://h:8/webreports", "L??tns??"};
    EXPECT_EQ(FillWSDLTemplate("a ??tns?? b ??tns?? c ??action?? d ??location?? ??other??", values),
              "a http://h:8/webreports?wsdl b http://h:8/webreports?wsdl c http://h:8/webreports d L??tns?? ??other??");
    // A value holding its own placeholder is not expanded again.
    const WSDLValues looping{"??tns??", "x", "y"};
    // The value equals its own placeholder, so a filler that searched its inserted text again
    // would not come to an end.
    EXPECT_EQ(FillWSDLTemplate("??tns????tns??", looping), "??tns????tns??");
}

// ---- Processing instructions ----

class EchoEvaluator : public RelevanceProcessingInstructionEvaluator {
public:
    std::vector<std::string> EvaluateExpression(const std::string& expression) override {
        // Recorded before the throw, so a failing expression is listed too.
        seen.push_back(expression);
        // The blank belongs to the expression, which starts at the byte right after the target
        // name.
        if (expression == " fail") throw std::runtime_error("broken");
        // Three strings for one instruction show that answers are joined without separators, and
        // the brackets make the blanks at the ends of the expression visible.
        return {"[", expression, "]"};
    }
    std::vector<std::string> seen;
};

// Feeds the HTML in pieces of chunk bytes, the last one shorter if need be. The chunk must not be
// 0, or the loop would not advance. The caller constructs the evaluator beforehand, since without
// one the instructions pass unchanged.
std::string Stream(const std::string& html, std::size_t chunk, bool inlineErrors) {
    std::string output;
    StringReceiver collected(output);
    ProcessingInstructionReceiver receiver(collected, inlineErrors);
    receiver.Begin();
    for (std::size_t at = 0; at < html.size(); at += chunk) receiver.Receive(ConstData(html.substr(at, chunk)));
    receiver.End();
    return output;
}

TEST(ProcessingInstructions, InstructionsAreReplacedWhateverTheChunking) {
    // The lone "<" and "?" in the first paragraph and the "?" inside the second expression must
    // not count as marks, and the final "<" comes out only when End releases it. Pieces of one
    // byte split every mark, while html.size() sends all in one piece and splits none.
    const std::string html = "<p>a < b ? c</p><?relevance 1+2?>x<?Relevance y ? z?><?other keep?><?relevance?>end<";
    const std::string expected = "<p>a < b ? c</p>[ 1+2]x[ y ? z]<?other keep?>[]end<";
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, html.size()}) {
        // A new evaluator for each chunk size starts with an empty list, so seen holds the
        // expressions of one pass. The "other" instruction is missing from it because no evaluator
        // has that name.
        EchoEvaluator evaluator;
        EXPECT_EQ(Stream(html, chunk, false), expected) << "chunk " << chunk;
        EXPECT_EQ(evaluator.seen, (std::vector<std::string>{" 1+2", " y ? z", ""})) << "chunk " << chunk;
    }
}

TEST(ProcessingInstructions, FailuresAndUnclosedInstructions) {
    EchoEvaluator evaluator;
    EXPECT_EQ(Stream("a<?relevance fail?>b", 4, false), "abrokenb");
    // The text before the open instruction is kept, and the message replaces the instruction's own
    // text.
    EXPECT_EQ(Stream("a<?relevance 1", 3, true), "a&lt;Improperly formatted processing instructions.&gt;");
    // The 15 bytes end in the piece " 1?", so the stream stops while the question mark is held
    // back. A "?" without its ">" does not close the instruction.
    EXPECT_THROW(Stream("a<?relevance 1?", 3, false), UnclosedProcessingInstructionException);
}

// The target is looked up byte for byte: only "relevance" and "Relevance"
// are evaluated; any other spelling passes through as it came.
TEST(ProcessingInstructions, OnlyTheTwoRegisteredSpellingsOfTheTargetAreEvaluated) {
    struct Case {
        const char* html;
        const char* expected;
    };
    // "relevancex" shows that the whole name is compared and not its beginning. The line feed or
    // tab that ends a name stays in the text as the first byte of the expression.
    const Case cases[] = {
        {"a<?relevance 1?>b", "a[ 1]b"},
        {"a<?Relevance 1?>b", "a[ 1]b"},
        {"a<?RELEVANCE 1?>b", "a<?RELEVANCE 1?>b"},
        {"a<?relEvance 1?>b", "a<?relEvance 1?>b"},
        {"a<?relevancex 1?>b", "a<?relevancex 1?>b"},
        {"a<?RELEVANCE?>b", "a<?RELEVANCE?>b"},
        // The target ends at a line feed or a tab as at a blank.
        {"a<?relevance\n1?>b", "a[\n1]b"},
        {"a<?Relevance\t1?>b", "a[\t1]b"},
    };
    for (const Case& c : cases) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::string(c.html).size()}) {
            EchoEvaluator evaluator;
            EXPECT_EQ(Stream(c.html, chunk, false), c.expected) << c.html << " in chunks of " << chunk;
        }
    }
}

TEST(ProcessingInstructions, WithoutAnEvaluatorInstructionsPassUnchanged) {
    // No evaluator is alive here. Entries left by earlier tests hold null, which the lookup treats
    // like a name that was not registered, so the result does not depend on the order of the
    // tests.
    EXPECT_EQ(Stream("a<?relevance 1?>b", 2, false), "a<?relevance 1?>b");
}

// ---- Content text ----

TEST(ContentText, TuplesSplitAtTheirTopLevel) {
    // The comma inside the parentheses does not split, so the first element is "( a, b )" whole.
    // Its stripped form loses the parentheses together with the blanks inside them.
    const std::string text = "( a, b ), c, d";
    const TupleCursor cursor(text.data(), text.data() + text.size());
    EXPECT_EQ(cursor.first.view(), "( a, b )");
    EXPECT_EQ(cursor.firstStripped.view(), "a, b");
    // A text without a separator is its own first element.
    const std::string plain = "x";
    EXPECT_EQ(SplitTupleFirst(plain.data(), plain.data() + 1).view(), "x");
    // Refused are a comma without a blank after it, a parenthesis left open and one closed without
    // being opened.
    for (const std::string bad : {"a,b", "(a, b", "a), b"}) {
        EXPECT_ANY_THROW(SplitTupleFirst(bad.data(), bad.data() + bad.size())) << bad;
    }
    // The blanks inside the parentheses are required: "( a, b )" above can be stripped, "(a)"
    // cannot.
    const std::string tight = "(a)";
    EXPECT_THROW(StripTupleParentheses(tight.data(), tight.data() + tight.size()), BadTupleString);
}

TEST(ContentText, SeveritiesAndSplitIdentifiers) {
    EXPECT_STREQ(SeverityName(4), "Critical");
    // A number without a name gives an empty string and not an error.
    EXPECT_STREQ(SeverityName(6), "");
    EXPECT_EQ(SeverityFromName("Critical"), 4);
    EXPECT_EQ(SeverityFromName("Moderate"), 2);
    // Names compare with their case, and a name that is not known gives 0.
    EXPECT_EQ(SeverityFromName("critical"), 0);
    EXPECT_EQ(SeverityFromName("Unclassified"), 0);
    // The top byte is written as two hexadecimal digits and the lower 24 bits in decimal: 01 and
    // 00002A give "01-42". The largest value gives ff and 16777215, which is 2 to the power of 24
    // less 1.
    EXPECT_EQ(FormatSplitIdentifier(0x0100002Au), "01-42");
    EXPECT_EQ(FormatSplitIdentifier(0xFFFFFFFFu), "ff-16777215");
}

// ---- The description page's text operations ----

TEST(DescriptionPage, AnchorsToMIMEPartsAreDropped) {
    // The address must begin with "cid:" in either case, with or without quotes, so one that has
    // it further on is kept. The tag must be an anchor, so abbr stays although it begins with the
    // same letter. An end tag goes only if it follows the removed tag directly.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<a href=\"cid:x\">text</a> after", "text</a> after"},  // the link text and its end stay
        {"<A HREF=\"CID:x\"></A></a>next", "next"},              // every "</a>" right after goes
        {"<a href=cid:x></a>", ""},
        {"<a href=\"cid:x\"><b>bold</b></a>", "<b>bold</b></a>"},
        {"<a href=\"http://h/cid:x\">kept</a>", "<a href=\"http://h/cid:x\">kept</a>"},
        {"<abbr href=\"cid:x\">kept</abbr>", "<abbr href=\"cid:x\">kept</abbr>"},
        {"text only", "text only"},
        {"<a href=\"cid:", ""},  // an open tag at the end is one token
        {"", ""},
    };
    for (const auto& [html, expected] : cases) EXPECT_EQ(StripCidLinks(html), expected) << html;
}

// The action site's descriptions name the server's own files; any other
// site's, the folder its files are served from, the Patchel named in it.
TEST(DescriptionPage, BaseAddressesEndInASlash) {
    // With the flag set, the site name and the number leave no trace in the address, and a host
    // address that already ends in a slash does not get a second one.
    EXPECT_EQ(MakeSiteBaseAddress("http://h:80", true, "ignored", 7), "http://h:80/");
    EXPECT_EQ(MakeSiteBaseAddress("http://h:80/", true, "", 7), "http://h:80/");
    // The slash in the site name becomes %2f, so that the name stays a single segment of the path.
    EXPECT_EQ(MakeSiteBaseAddress("http://h:80", false, "Updates for A/B", 12),
              "http://h:80/PatchelFiles/Updates%20for%20A%2fB/12/");
}

// A description's relative pictures and style sheets come from its site's
// folder as data: addresses: only pictures and style sheets, only inside
// the folder (also through a link), each and all within their bounds.
TEST(DescriptionPage, ReadsTheSitesPicturesInsideItsFolder) {
    const test_support::TemporaryFolder site("vnt-site");
    const test_support::TemporaryFolder outside("vnt-outside");
    site.Write("pic.gif", "GIF89a");
    site.Write("img/in sub.png", "PNG");
    site.Write("img/style.css", "p{}");
    site.Write("page.html", "<p>x</p>");
    // One byte over the bound for a single file; the part files written further down have exactly
    // the bound and are read.
    site.Write("large.gif", std::string(kLargestEmbeddedSiteFile + 1, 'x'));
    outside.Write("secret.gif", "secret");
    // The link itself lies in the site's folder but its target does not, so a check of the address
    // text alone would let "linked/secret.gif" through.
    std::filesystem::create_directory_symlink(outside.Path(), site.Path("linked"));
    const ForeignFileReader top = SitePictureReader(FileLocation(site.Path()), "");
    const ForeignFileReader sub = SitePictureReader(FileLocation(site.Path()), "img");
    struct Case {
        const ForeignFileReader& reader;
        const char* address;
        const char* expected;
    };
    // A query and a fragment are ignored and %20 is decoded. The address "../pic.gif" is read from
    // "img", where it stays inside the site, and refused from the top, where it leaves it. An
    // encoded slash does not work as a separator, so "img%2F..%2Fpic.gif" gives nothing, and
    // neither does the name of a folder.
    const Case cases[] = {
        {top, "pic.gif", "data:image/gif;base64,R0lGODlh"},
        {top, "./pic.gif?v=2#x", "data:image/gif;base64,R0lGODlh"},
        {top, "img/in%20sub.png", "data:image/png;base64,UE5H"},
        {sub, "in%20sub.png", "data:image/png;base64,UE5H"},
        {sub, "../pic.gif", "data:image/gif;base64,R0lGODlh"},
        {sub, "style.css", "data:text/css;base64,cHt9"},
        {top, "page.html", ""},
        {top, "missing.gif", ""},
        {top, "large.gif", ""},
        {top, "../pic.gif", ""},
        {sub, "../../pic.gif", ""},
        {top, "linked/secret.gif", ""},
        {top, "img%2F..%2Fpic.gif", ""},
        {top, "img", ""},
    };
    for (const Case& entry : cases) EXPECT_EQ(entry.reader(entry.address), entry.expected) << entry.address;
    // All of one document's files within their bound.
    for (int i = 0; i < 8; ++i)
        site.Write("part" + std::to_string(i) + ".gif", std::string(kLargestEmbeddedSiteFile, 'p'));
    // A reader keeps count of what it has handed out, so this check needs a new one; top has
    // already used part of its allowance.
    const ForeignFileReader budget = SitePictureReader(FileLocation(site.Path()), "");
    int read = 0;
    for (int i = 0; i < 8; ++i) read += budget("part" + std::to_string(i) + ".gif").empty() ? 0 : 1;
    // Eight files of 1 MiB fill the 8 MiB exactly. The bound counts the files' own bytes: their
    // base64 text is a third longer, and by that measure the later parts would not fit. The six
    // bytes of pic.gif are then too many.
    EXPECT_EQ(read, static_cast<int>(kLargestEmbeddedSiteFiles / kLargestEmbeddedSiteFile));
    EXPECT_EQ(budget("pic.gif"), "") << "nothing is left of the bound";
    // A style sheet comes with the fonts and pictures its url()s name,
    // against its own folder; a font is read as a picture is.
    site.Write("img/fonts.css", "@font-face{src:url(f.woff)} b{background:url('../pic.gif')} i{x:url(gone.png)}");
    site.Write("img/f.woff", "wOFF");
    // Again a new reader, as budget has nothing left.
    const std::string sheet = SitePictureReader(FileLocation(site.Path()), "")("img/fonts.css");
    // Asserted, because the next step cuts off a prefix of this length before decoding.
    ASSERT_EQ(sheet.rfind("data:text/css;base64,", 0), 0u) << sheet;
    // The names are resolved against "img", where the sheet lies: f.woff is found beside it and
    // ../pic.gif one folder up. A name that cannot be read keeps its url() as written and is not
    // emptied.
    EXPECT_EQ(Base64DecodeToString(ConstData(sheet.substr(std::string_view("data:text/css;base64,").size()))),
              "@font-face{src:url(\"data:font/woff;base64,d09GRg==\")} b{background:url(\"data:image/gif;base64,"
              "R0lGODlh\")} i{x:url(gone.png)}");
    EXPECT_EQ(top("img/f.woff"), "data:font/woff;base64,d09GRg==");
}

// The files a content of the site names, and those its site's pages and
// style sheets name in turn, each once, against their own folders; never a
// file outside the site's folder, nor one only a script names.
TEST(SiteFiles, AContentOwnsTheFilesItNamesAndTheirs) {
    const test_support::TemporaryFolder site("vnt-site");
    // Names a picture with an encoded blank, a file outside the site and the page itself; the
    // first of these is the one this page adds to the result.
    site.Write("more.html",
               "<img src=\"img/in%20page.gif\"><a href=\"../escape.html\">up</a><a href=\"more.html\">me</a>");
    site.Write("img/in page.gif", "GIF89a");
    site.Write("sheet.css", "@import url(deeper.css); p{background:url(img/bg.png)}");
    // Reached through two steps, from the content to sheet.css and from there by its import. The
    // font it names does not exist and is still expected in the result.
    site.Write("deeper.css", "p{font:url(font.ttf)}");
    // This page names itself and more.html, which names itself too, so a search that did not
    // remember the pages it had visited would not end.
    site.Write("loop.html", "<a href=\"loop.html\">again</a><a href=\"./more.html\">more</a>");
    // The result holds decoded names without fragments, so "loop.html#x" counts as loop.html.
    // Files that do not exist are listed as well, such as pic.gif and missing.html. The address
    // that starts at the server's root, the picture inside the script's string and ../escape.html
    // must be absent.
    EXPECT_EQ(
        SiteFilesNamedBy(FileLocation(site.Path()),
                         "<img src=\"pic.gif\"><a href=\"more.html\">m</a><link rel=stylesheet href=\"sheet.css\">"
                         "<a href=\"loop.html#x\">l</a><a href=\"/PatchelFiles/S/2/other.gif\">root</a>"
                         "<script>var x = '<img src=\"scripted.gif\">';</script><a href=\"missing.html\">x</a>"),
        (std::set<std::string>{"pic.gif", "more.html", "img/in page.gif", "sheet.css", "deeper.css", "img/bg.png",
                               "font.ttf", "loop.html", "missing.html"}));
}

}  // namespace
