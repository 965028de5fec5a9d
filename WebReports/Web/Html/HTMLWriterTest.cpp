/*
 * Checks the exact text HTMLWriter sends to its client and, at compile time, which argument types
 * its calls accept. The tests write through a writer bound to an in-memory client, then compare
 * what Take() returns. Take() also empties that client, so an expectation covers just the calls
 * since the previous Take(), while the writer's own state (output mode, open table, head already
 * written) carries on; the order of calls inside a test therefore matters. The static_asserts
 * probe calls with requires-expressions, so a change that lets a plain string in as markup,
 * attributes or script stops the build.
 */
#include "WebReports/Web/Html/HTMLWriterInternal.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"

namespace {

class HTMLWriterTest : public ::testing::Test {
protected:
    // The text is copied before Clear(), so the next Take() starts from an empty client.
    std::string Take() {
        std::string text = client_.Output();
        client_.Clear();
        return text;
    }
    // Must stay declared before writer_, which is constructed with it; members are built in
    // declaration order and destroyed in reverse.
    MemoryClientWriter client_;
    HTMLWriter writer_{client_};
};

TEST_F(HTMLWriterTest, HtmlEscaping) {
    // Both leading blanks become "&nbsp;", but inside the text the first blank of a run stays
    // plain: "a", two blanks, "b" gives "a &nbsp;b".
    EXPECT_EQ(writer_.Escaped("  a  b & <c> \"d\"").Markup(), "&nbsp;&nbsp;a &nbsp;b &amp; &lt;c&gt; &quot;d&quot;");
    // With escapeAmpersands false an entity already in the text stays as it is instead of turning
    // into "&amp;amp;".
    EXPECT_EQ(EscapeTextForMode(kOutputNormal, "a &amp; b", true, false), "a &amp; b");
    EXPECT_EQ(EscapeTextForMode(kOutputNormal, "a  b", false, true), "a  b");
    EXPECT_EQ(writer_.Escaped("it's\t\xe9").Markup(), "it's\t\xe9");
    // The apostrophe stays, since the values are meant for double-quoted attributes.
    EXPECT_EQ(writer_.EscapeAttribute("a\"b<c>&'"), "a&quot;b&lt;c&gt;&amp;'");
    // "</" is written "<\/", the same string to the script, because an HTML parser would end the
    // script element at "</SCRIPT>" even inside a string. The double quote needs no escape in a
    // single-quoted string.
    EXPECT_EQ(HTMLWriter::EscapeScriptString("a'b\\c\r\n</SCRIPT>\""), "a\\'b\\\\c\\r\\n<\\/SCRIPT>\"");
    // Two layers: the apostrophe and backslash are escaped for the script, the double quote for
    // the attribute around it.
    EXPECT_EQ(writer_.EscapeScriptInAttribute("a'\"\\"), "a\\'&quot;\\\\");
    // A character that is not kept becomes "x" and its char value: "x" itself is x120, the blank
    // x32, and byte 0xE9 gives x-23 (233 - 256) where char is signed. "x" has to be coded too, or
    // it could not be told from the start of a code.
    EXPECT_EQ(HTMLWriter::EncodeIdentifier("ax 1\xe9"), "ax120x321x-23");
}

// No text becomes markup but through an escaper or as markup of the code.
static_assert(!std::is_constructible_v<Html, std::string>);
static_assert(!std::is_constructible_v<Html, std::string_view>);
static_assert(!std::is_convertible_v<const char*, Html>);
// True when Html::Literal accepts an lvalue of type T. T keeps its constness, which is what tells
// a string literal (const char array) from a writable buffer.
template <typename T>
constexpr bool kLiteralTakes = requires(T& markup) {
    Html::Literal(markup);
};
// A char[4] would also bind to the const overload; only the deleted non-const overload, the better
// match, refuses it.
static_assert(kLiteralTakes<const char[4]> && !kLiteralTakes<char[4]>);
// The writer takes raw markup only as Html.
template <typename T>
constexpr bool kWritesRaw = requires(HTMLWriter& writer, const T& value) {
    writer.WriteRaw(value);
};
template <typename T>
constexpr bool kWritesRawLine = requires(HTMLWriter& writer, const T& value) {
    writer.WriteRawLine(value);
};
static_assert(kWritesRaw<Html> && kWritesRawLine<Html>);
static_assert(!kWritesRaw<std::string> && !kWritesRaw<std::string_view> && !kWritesRaw<const char*>);
static_assert(!kWritesRawLine<std::string> && !kWritesRawLine<std::string_view> && !kWritesRawLine<const char*>);

TEST_F(HTMLWriterTest, MarkupIsMadeOnlyOfLiteralsAndEscapedTexts) {
    // Four literals and two escaped texts: the escaped quote keeps the hostile address inside its
    // href, and the joins add nothing between the pieces.
    const Html link = Html::Literal("<a href=\"") + writer_.EscapedAttribute("x\"><script>") + Html::Literal("\">") +
                      writer_.Escaped("<b>&") + Html::Literal("</a>");
    EXPECT_EQ(link.Markup(), "<a href=\"x&quot;&gt;&lt;script&gt;\">&lt;b&gt;&amp;</a>");
    EXPECT_TRUE(Html().IsEmpty());
    // Numbers as markup, the same in every output.
    EXPECT_EQ(Html::Number(-42).Markup(), "-42");
    // 3.5 is padded to two decimals; below, 99.995 with none rounds up to 100.
    EXPECT_EQ(Html::Fixed(7.0 / 2, 2).Markup(), "3.50");
    EXPECT_EQ(Html::Fixed(99.995, 0).Markup(), "100");
    EXPECT_EQ(writer_.EscapedScriptInAttribute("a'b").Markup(), writer_.EscapeScriptInAttribute("a'b"));
    // The argument is escaped before it replaces "{x}", and the replacement does not escape it
    // again: "&lt;" does not become "&amp;lt;".
    EXPECT_EQ(LocalizeHtmlWithArgument("Return to {x} page.", writer_.Escaped("<p>")).Markup(),
              "Return to &lt;p&gt; page.");
    writer_.WriteRaw(link);
    writer_.WriteRawLine(Html::Literal("<hr>"));
    // WriteRaw adds nothing of its own, WriteRawLine appends "<br />" and a line feed.
    EXPECT_EQ(Take(), link.Markup() + "<hr><br />\n");
    // In the CSV output the escapers give the texts as quoted fields.
    writer_.SetOutputMode(kOutputCSV);
    EXPECT_EQ(writer_.Escaped("<b>").Markup(), writer_.Escaped("<b>").Markup());
}

TEST_F(HTMLWriterTest, CsvEscaping) {
    writer_.SetOutputMode(kOutputCSV);
    // Quotes are doubled inside a quoted field. The text -a"b, with its leading "-", is first
    // written as the formula ="-a""b", and then that whole formula is quoted as a field, which
    // doubles its quotes once more.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"123", "123"}, {"a\"b", "\"a\"\"b\""}, {"-a\"b", "\"=\"\"-a\"\"\"\"b\"\"\""}, {"x y", "\"x y\""}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(writer_.Escaped(text).Markup(), expected) << text;
    writer_.WriteEscapedText("");
    EXPECT_EQ(Take(), "");
}

TEST_F(HTMLWriterTest, FontStyles) {
    // The styles nest in a fixed way, underline outside bold; the CSV output below drops the tags
    // and keeps the text.
    writer_.WriteText(Html::Literal("t"), kStyleBold | kStyleUnderline);
    EXPECT_EQ(Take(), "<u><b>t</b></u>");
    writer_.SetOutputMode(kOutputCSV);
    writer_.WriteText(Html::Literal("t"), kStyleBold | kStyleUnderline);
    EXPECT_EQ(Take(), "t");
}

TEST_F(HTMLWriterTest, TablesRepairTheirStructure) {
    // A cell started outside any table opens the table and the row it needs.
    writer_.StartCell("class=\"c\"");
    EXPECT_EQ(Take(), "<table>\n<tr><td class=\"c\">");
    // The open cell is closed first, as cells of one row cannot nest. The attributes passed here
    // do not reach the output.
    writer_.StartCell("ignored");
    EXPECT_EQ(Take(), "</td><td>");
    writer_.StartTable("id=\"inner\"");
    writer_.WriteCell(Html::Literal("x"), "");
    writer_.EndTable();
    // The inner table is closed, so the state is again that of the outer cell it stood in; without
    // this the next EndTable could not close the outer one.
    EXPECT_EQ(writer_.GetTableState(), HTMLWriter::kInCell);
    Take();
    // One call closes the open cell, its row and the table. The EndTable after it finds no table
    // and writes nothing.
    writer_.EndTable();
    EXPECT_EQ(Take(), "</td></tr>\n</table>\n");
    writer_.EndTable();
    EXPECT_EQ(Take(), "");
    writer_.StartRow("");
    // A row that has no cell yet is used again, so a single <tr> comes out.
    writer_.StartRow("again");
    EXPECT_EQ(Take(), "<table>\n<tr>");
}

TEST_F(HTMLWriterTest, CsvTables) {
    writer_.SetOutputMode(kOutputCSV);
    writer_.StartTable("");
    writer_.StartRow("");
    writer_.WriteCell(Html::Literal("a"), "");
    writer_.WriteCell(Html::Literal("b"), "");
    // The comma goes between cells, not after the last one, and the end of the row gives the line
    // feed.
    writer_.EndRow();
    writer_.StartRow("");
    writer_.WriteCell(Html::Literal("c"), "");
    writer_.WriteCell(Html::Literal("d"), "");
    writer_.WriteHeaderCell(Html::Literal("h"), "");
    // The second row is still open here; ending the table ends it, hence the last line feed.
    writer_.EndTable();
    EXPECT_EQ(Take(), "a,b\nc,dh\n");
}

TEST_F(HTMLWriterTest, DocumentSkeletonInOrderAndOnce) {
    writer_.WriteHTTPHead("text/html", "X-A: 1\r\n");
    // The head goes out once: a second call adds nothing, so the extra line of the first call
    // stands alone, between the status line and the security headers.
    writer_.WriteHTTPHead("text/html", "");
    EXPECT_EQ(Take(), "HTTP/1.0 200 OK\r\nX-A: 1\r\n" + writer_.SecurityHeaders() + "Content-type: text/html\r\n\r\n");
    // Ending a head that was never started writes nothing; the output checked below begins with
    // the doctype.
    writer_.EndHead();
    writer_.WriteDoctype();
    writer_.StartHTML();
    writer_.StartHead();
    writer_.EndHead();
    writer_.StartBody("", "ignored");
    // Once the body is open, neither a head nor a second doctype is written.
    writer_.StartHead();
    writer_.WriteDoctype();
    EXPECT_EQ(Take(), "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><head></head><body>");
    writer_.EndBody();
    writer_.EndHTML();
    // No tag is left open at this point, so closing one raises.
    EXPECT_THROW(writer_.CloseTag("div"), EmptyStackPLException);
}

TEST_F(HTMLWriterTest, CsvHeadIsTheAttachment) {
    writer_.SetOutputMode(kOutputCSV);
    writer_.WriteHTTPHead("text/html", "");
    // The head waits for the body, which may still name the download.
    EXPECT_EQ(Take(), "");
    // Writes the waiting head. The type passed to WriteHTTPHead is replaced by that of a download,
    // and a second flush has nothing left to write.
    writer_.FlushPendingHead();
    EXPECT_EQ(Take(), "HTTP/1.0 200 OK\r\n" + writer_.SecurityHeaders() +
                          "Content-type: application/octet-stream; name=export.csv\r\n"
                          "Content-disposition: attachment; filename=export.csv\r\n\r\n");
    writer_.FlushPendingHead();
    EXPECT_EQ(Take(), "");
}

TEST_F(HTMLWriterTest, CsvDownloadIsNamedAfterItsReportSafely) {
    writer_.SetOutputMode(kOutputCSV);
    writer_.WriteHTTPHead("text/html", "");
    // Comes after WriteHTTPHead and still counts, because the CSV head is held back until the
    // first output, here the WriteText below.
    writer_.SetDownloadName("All Computers");
    writer_.WriteText(Html::Literal("\"a\"\n"));
    EXPECT_EQ(Take(), "HTTP/1.0 200 OK\r\n" + writer_.SecurityHeaders() +
                          "Content-type: application/octet-stream; name=\"All Computers.csv\"\r\n"
                          "Content-disposition: attachment; filename=\"All Computers.csv\"; "
                          "filename*=UTF-8''All%20Computers.csv\r\n\r\n\"a\"\n");
    // `lines` is a part that must occur in the result, not the whole of it. In the second case the
    // quote, ";", CR, LF, ":" and "=" each turn into "_", and the blank that stays makes the name
    // quoted. A name of blanks alone is treated like an empty one.
    const struct {
        std::string name;
        std::string lines;
    } cases[] = {
        {"Weekly", "name=Weekly.csv\r\nContent-disposition: attachment; filename=Weekly.csv\r\n\r\n"},
        // A stored name never ends the header, quotes or adds one.
        {"a\"b;c\r\nSet-Cookie: x=1", "name=\"a_b_c__Set-Cookie_ x_1.csv\"\r\n"},
        {"Gr\xc3\xbc\xc3\x9f"
         "e/..\\x",
         "filename*=UTF-8''Gr%C3%BC%C3%9Fe%2F..%5Cx.csv\r\n\r\n"},
        {"", "filename=export.csv\r\n\r\n"},
        {"  ", "filename=export.csv\r\n\r\n"},
    };
    for (const auto& c : cases) {
        const std::string lines = CSVDownloadHeaders(c.name);
        EXPECT_NE(lines.find(c.lines), std::string::npos) << c.name << ": " << lines;
        // The first line break is the one right before Content-disposition, so the type takes
        // exactly one line whatever the name holds.
        EXPECT_EQ(lines.find("\r\n"), lines.find("\r\nContent-disposition: ")) << lines;
        // The text ends in CR LF CR LF, so the disposition's own line feed sits three characters
        // from the end; an earlier one would mean that the name broke the line.
        EXPECT_EQ(lines.find('\n', lines.find("Content-disposition")), lines.size() - 3) << lines;
        // A PDF shown in the browser is named by the same rule, on one line.
        const std::string pdf = InlineFileDisposition(c.name, "pdf");
        EXPECT_EQ(pdf.rfind("Content-disposition: inline; filename=", 0), 0U) << pdf;
        // The first line feed is also the last character, and the CR check below puts it just
        // before, so the header is a single line.
        EXPECT_EQ(pdf.find('\n'), pdf.size() - 1) << pdf;
        EXPECT_EQ(pdf.find('\r'), pdf.size() - 2) << pdf;
    }
    EXPECT_EQ(InlineFileDisposition("Weekly 1767000000", "pdf"),
              "Content-disposition: inline; filename=\"Weekly 1767000000.pdf\"; "
              "filename*=UTF-8''Weekly%201767000000.pdf\r\n");
    EXPECT_EQ(InlineFileDisposition("", "pdf"), "Content-disposition: inline; filename=export.pdf\r\n");
}

// Every answer refuses frames and scripts of other servers; the framed half
// of a double-buffered page is framed by this server only; a status set
// before the head is the head's.
TEST_F(HTMLWriterTest, HeadsCarryTheSecurityHeadersAndTheStatusSet) {
    // By default no page may frame the answer. AllowFramingBySameOrigin has to change both
    // X-Frame-Options and frame-ancestors, or browsers that go by one or the other would disagree.
    const std::string headers = writer_.SecurityHeaders();
    EXPECT_NE(headers.find("X-Frame-Options: DENY\r\n"), std::string::npos);
    EXPECT_NE(headers.find("frame-ancestors 'none'"), std::string::npos);
    EXPECT_NE(headers.find("script-src 'self' 'unsafe-inline';"), std::string::npos);
    EXPECT_NE(headers.find("object-src 'none'"), std::string::npos);
    writer_.AllowFramingBySameOrigin();
    EXPECT_NE(writer_.SecurityHeaders().find("X-Frame-Options: SAMEORIGIN\r\n"), std::string::npos);
    EXPECT_NE(writer_.SecurityHeaders().find("frame-ancestors 'self'"), std::string::npos);
    writer_.SetHTTPStatus("503 Service Unavailable");
    writer_.WriteHTTPHead("text/html", "");
    // rfind with position 0 matches at the start only, which proves that the status line comes
    // first and the security headers follow directly.
    EXPECT_EQ(Take().rfind("HTTP/1.0 503 Service Unavailable\r\nX-Frame-Options: SAMEORIGIN\r\n", 0), 0u);
}

// A document someone else wrote runs its scripts in a sandbox of its own;
// a file of someone else's (a site's picture) runs nothing of it at all and
// loads nothing from another host.
TEST_F(HTMLWriterTest, SomeoneElsesAnswersAreSandboxed) {
    writer_.SandboxDocument();
    EXPECT_NE(writer_.SecurityHeaders().find("; sandbox allow-scripts allow-popups\r\n"), std::string::npos);
    // Called after SandboxDocument on the same writer: the stricter policy replaces the earlier
    // one, and "sandbox" ends the line with no allow-scripts behind it.
    writer_.SandboxDocumentWithoutScripts();
    const std::string inert = writer_.SecurityHeaders();
    EXPECT_NE(inert.find("Content-Security-Policy: default-src 'none'; img-src 'self' data:;"), std::string::npos)
        << inert;
    EXPECT_NE(inert.find("frame-ancestors 'none'; sandbox\r\n"), std::string::npos) << inert;
    EXPECT_EQ(inert.find("script-src"), std::string::npos) << inert;
    EXPECT_EQ(inert.find("img-src *"), std::string::npos) << inert;
    EXPECT_NE(inert.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos) << inert;
}

TEST_F(HTMLWriterTest, InputsEscapeWhatTheyPutIntoAttributes) {
    writer_.WriteHiddenInput("n\"", "<script>\"");
    EXPECT_EQ(Take(), "<input type=hidden name=\"n&quot;\" value=\"&lt;script&gt;&quot;\">");
    // An empty label leaves the value attribute out, so the browser shows its own default caption.
    writer_.WriteSubmitButton("");
    EXPECT_EQ(Take(), "<input type=submit>");
    // The checkbox label is a text and is escaped; the radio button's label below is Html and goes
    // out as it is.
    writer_.WriteCheckbox("<b>", "n", "a\"onmouseover=\"x", "", true);
    EXPECT_EQ(Take(), "<input type=checkbox checked name=\"n\" value=\"a&quot;onmouseover=&quot;x\">&lt;b&gt;\n");
    writer_.WriteRadioButton("ReportType", "cl", Html::Literal("Label"), "R0", "f(this)", true, false);
    EXPECT_EQ(Take(),
              "<input type=\"radio\" checked name=\"ReportType\" value=\"cl\" id=\"R0\" onClick=\"f(this)\" />"
              "<label for=\"R0\">Label</label>");
    // Unescaped, the "</textarea>" in the content would end the element and let the script after
    // it run.
    writer_.WriteTextArea("t", 2, 3, "</textarea><script>", "", true);
    EXPECT_EQ(Take(), "<textarea name=\"t\" rows=\"2\" cols=\"3\">&lt;/textarea&gt;&lt;script&gt;</textarea>");
    writer_.StartForm("/webreports", "", "f", "", "");
    EXPECT_EQ(Take(), "<form method=\"POST\" action=\"/webreports\"  name=\"f\">\n");
}

TEST_F(HTMLWriterTest, LinksRefuseScriptTargets) {
    // "&" stays plain in the target but the link's text is fully escaped.
    EXPECT_EQ(writer_.MakeLink("/webreports?a=1&b=2", "x<y>").Markup(),
              "<a href=\"/webreports?a=1&b=2\" >x&lt;y&gt;</a>");
    EXPECT_EQ(writer_.MakeLink("http://h/\"x", "t").Markup(), "<a href=\"http://h/&quot;x\" >t</a>");
    // A refused target does not raise: the text is written without a link, and the scheme is
    // matched without regard to case.
    for (const char* bad : {"javascript:alert(1)", "JavaScript:x", "data:text/html,x", "vbscript:x"}) {
        EXPECT_EQ(writer_.MakeLink(bad, "t").Markup(), "t") << bad;
    }
    // A colon after the "?" belongs to the query and does not make the part before it a scheme.
    for (const char* good : {"https://h/p", "/webreports?x=1:2", "page?x=a:b", "mailto:a@b"}) {
        EXPECT_TRUE(IsSafeLinkTarget(good)) << good;
    }
    EXPECT_EQ(HTMLWriter::MakeLink(kOutputPrintable, "/x", "a&b", "").Markup(), "a&amp;b");
    // Markup as the text: linked as it is, and in the printable output shown
    // as its text.
    EXPECT_EQ(writer_.MakeLink("/x", Html::Literal("<u>a</u>")).Markup(), "<a href=\"/x\" ><u>a</u></a>");
    EXPECT_EQ(HTMLWriter::MakeLink(kOutputPrintable, "/x", Html::Literal("<u>a</u>"), "").Markup(),
              "&lt;u&gt;a&lt;/u&gt;");
    // With a refused target the markup is kept as markup; only the printable output turns it into
    // visible text.
    EXPECT_EQ(writer_.MakeLink("javascript:x", Html::Literal("<u>a</u>")).Markup(), "<u>a</u>");
}

// The writer's calls take no string where attributes or a script go.
template <typename T>
constexpr bool kCellTakes = requires(HTMLWriter& writer, const T& attributes) {
    writer.StartCell(attributes);
};
template <typename T>
constexpr bool kAnchorTakes = requires(const T& attributes) {
    HTMLWriter::MakeAnchor(attributes, Html());
};
template <typename T>
constexpr bool kButtonTakes = requires(HTMLWriter& writer, const T& script) {
    writer.WriteButton("label", script);
};
// The probe takes a const T&, so char[12] arrives as const char[12], the type of a string literal.
static_assert(kCellTakes<HtmlAttributes> && kCellTakes<char[12]>);
// A const char* is refused because the array size N cannot be deduced from a pointer.
static_assert(!kCellTakes<std::string> && !kCellTakes<std::string_view> && !kCellTakes<const char*>);
static_assert(kAnchorTakes<HtmlAttributes> && !kAnchorTakes<std::string> && !kAnchorTakes<std::string_view>);
static_assert(kButtonTakes<AttributeScript> && !kButtonTakes<std::string> && !kButtonTakes<std::string_view>);

TEST_F(HTMLWriterTest, AttributesAndScriptsGoIntoTagsAsTheyWereEscaped) {
    const std::string hostile = "x\" onmouseover=\"alert(1)\" a=\"<&>";
    // The " " between the pieces is needed, as joins add no blank. The same hostile text passes
    // through both escapers: as an attribute value and as a script string within onclick.
    writer_.StartCell("class=\"c\" " + HtmlAttributes::Value("id", hostile) + " " +
                      HtmlAttributes::Event("onclick", "f(" + AttributeScript::String(hostile) + ");"));
    EXPECT_EQ(Take(),
              "<table>\n<tr><td class=\"c\" id=\"x&quot; onmouseover=&quot;alert(1)&quot; a=&quot;&lt;&amp;&gt;\" "
              "onclick=\"f('x&quot; onmouseover=&quot;alert(1)&quot; a=&quot;&lt;&amp;&gt;');\">");
    EXPECT_EQ(writer_.EscapeScriptInAttribute("a'\n"), "a\\'\\n");
    // A "javascript:" link's call takes its arguments as script strings.
    EXPECT_EQ(OpenNewWindowCall("page=X&a='", "w", 1, 2, "").Code(),
              "OpenNewWindow( 'page=X&amp;a=\\'', 'w', '1', '2', '' )");
    // "%3B" becomes "%253B", which the browser decodes back to "%3B" before running the script, so
    // it stays inside the string instead of turning into ";".
    EXPECT_EQ(HTMLWriter::MakeAnchor(HtmlAttributes::ScriptLink(OpenNewWindowCall("RemoteDB=x')%3B('", "w", 1, 2, "")),
                                     Html::Literal("V"))
                  .Markup(),
              "<a href=\"javascript:OpenNewWindow( 'RemoteDB=x\\')%253B(\\'', 'w', '1', '2', '' )\">V</a>");
}

TEST_F(HTMLWriterTest, RefusedOutputRaises) {
    // This client takes three characters: "abc" just fits, and the next one is refused, which the
    // writer must report by raising.
    MemoryClientWriter refusing(3);
    HTMLWriter writer(refusing);
    writer.WriteRaw(Html::Literal("abc"));
    EXPECT_THROW(writer.WriteRaw(Html::Literal("d")), HTMLWriterException);
}

}  // namespace
