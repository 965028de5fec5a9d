// The pieces of the page writer that the report pages share: every value of
// a request, a user or a database escaped for the place it goes, the
// invisible link forms, tables, links, choice lists, text helpers, toggled
// headings, the script list and the sandboxed frame of what someone else
// wrote.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Database/Objects/WebReportRecord.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Filters/WebReportsFilter.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/ForeignHtml.h"
#include "WebReports/Web/Html/HTMLWriterInternal.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/ReportLinksInternal.h"
#include "WebReports/Web/Html/SandboxedFrame.h"
#include "WebReports/Web/Html/SandboxedFrameInternal.h"
#include "WebReports/Web/Html/SandboxedFrameTestSupport.h"
#include "WebReports/Web/Html/SavedFilterLinks.h"
#include "WebReports/Web/Html/SelectListsInternal.h"
#include "WebReports/Web/Html/TextUtilitiesInternal.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// The test framework builds a new fixture for each test, so the output mode, the open table and
// the numbering of link forms (wrlink0, wrlink1 and so on) start afresh. Within one test they
// carry over from one statement to the next, which is why many expectations depend on the order of
// the calls.
class PagePiecesTest : public ::testing::Test {
protected:
    // Returns what was written since the last call and empties the buffer, so an expectation sees
    // only its own output. Tests also call it without using the result, to drop output they do not
    // check.
    std::string Take() {
        std::string text = client_.Output();
        client_.Clear();
        return text;
    }
    TemporaryInstallationRoot root_;
    MemoryClientWriter client_;
    // Has to stay below client_: members are built in declaration order and destroyed in reverse,
    // so the writer is created on a finished client and is gone before it.
    WebReportsHTML writer_{client_};
};

// A value that breaks out of every place it could be put unescaped: a
// double-quoted attribute, an element's text, a script string, a link.
constexpr const char* kHostile = "\"><script>alert('x')</script>&";

// Every operation that takes a value of a request, a user or the database
// writes it escaped for where it goes: no script element and no attribute
// ends inside the value.
TEST_F(PagePiecesTest, EveryValueIsEscapedForWhereItGoes) {
    // The same text is passed as name, value, id, style and address at once, so a single call
    // checks several places of the markup.
    const std::string v = kHostile;
    URLParameters parameters;
    parameters.AddValue("n", v);
    WebReport report;
    report.name = v;
    report.type = WebReport::kTemplate;
    // The two text fields are hostile. The ReportLinks test shows where they go: the first into
    // AnalysisID together with the number after it, the second into the link's text.
    const AnalysisPropertyReference analysis{v, 3, v, 1};
    // The name appears in the failure message. The function returns the markup, either straight
    // from a Make operation or through Take() when the operation writes to the page.
    struct Case {
        const char* what;
        std::function<std::string()> write;
    };
    // The functions capture the locals above by reference and run only in the loop below, while
    // those locals are still alive.
    const std::vector<Case> cases = {
        {"hidden input", [&] { return writer_.MakeHiddenInput(v, v).Markup(); }},
        {"text input", [&] { return writer_.MakeTextInput(v, 5, v, v).Markup(); }},
        {"text input with a change script",
         [&] {
             writer_.WriteTextInput(v, 5, v, v, "f()");
             return Take();
         }},
        {"text input with a key handler",
         [&] {
             writer_.WriteTextInputWithKeyHandler(v, "f()", 5, v, false);
             return Take();
         }},
        {"password input",
         [&] {
             writer_.WritePasswordInput(v, 5, v);
             return Take();
         }},
        {"file input",
         [&] {
             writer_.WriteFileInput(v, 5, v);
             return Take();
         }},
        {"text area",
         [&] {
             writer_.WriteTextArea(v, 1, 1, v, "", true);
             return Take();
         }},
        {"checkbox", [&] { return writer_.MakeCheckbox(writer_.Escaped(v), v, v, v, true, "").Markup(); }},
        {"radio button",
         [&] {
             // The label is Html, which counts as finished markup, so a literal is passed and the
             // hostile text goes into the other places.
             writer_.WriteRadioButton(v, v, Html::Literal("label"), v, true, false);
             return Take();
         }},
        {"radio button record",
         [&] {
             // The record builds its markup without a writer, so its escaping is checked
             // separately from that of WriteRadioButton.
             HTMLRadioButton radio;
             radio.name = v;
             radio.value = v;
             radio.id = v;
             radio.cssClass = v;
             radio.style = v;
             return radio.ToHTML().Markup();
         }},
        {"option",
         [&] {
             writer_.WriteOption(v, v, true);
             return Take();
         }},
        {"select",
         [&] {
             writer_.StartSelect(v, 1, false, v, "");
             return Take();
         }},
        {"select list as text", [&] { return MakeSelectList(writer_, v, 1, v, {v}, v).Markup(); }},
        {"form",
         [&] {
             writer_.StartForm(v, "", v, v, "");
             return Take();
         }},
        {"button",
         [&] {
             writer_.WriteButton(v, "f()");
             return Take();
         }},
        {"submit button",
         [&] {
             writer_.WriteSubmitButton(v);
             return Take();
         }},
        {"image", [&] { return writer_.MakeImage(v, v, 1, 1, v, "").Markup(); }},
        {"base",
         [&] {
             // A writer of its own, so that the head started here does not affect writer_, which
             // the later cases go on using.
             MemoryClientWriter client;
             WebReportsHTML writer(client);
             writer.StartHead();
             writer.WriteBase(v);
             return client.Output();
         }},
        {"stylesheet",
         [&] {
             writer_.WriteStylesheetLink(v);
             return Take();
         }},
        {"escaped text",
         [&] {
             writer_.WriteEscapedText(v);
             return Take();
         }},
        {"red text",
         [&] {
             writer_.WriteRedText(v);
             return Take();
         }},
        {"label and value table",
         [&] {
             writer_.WriteLabelValueTable({{v, v}});
             return Take();
         }},
        {"link text and address", [&] { return writer_.MakeLink("/webreports?" + v, v).Markup(); }},
        {"query link", [&] { return writer_.MakeParametersLink(v, parameters).Markup(); }},
        {"hidden form link",
         [&] {
             // Making the link also writes its form to the page, so it needs a statement of its
             // own: the operands of "+" have no fixed order of evaluation, and Take() could
             // otherwise run before the form is written.
             const std::string link = writer_.MakeHiddenFormLink("k", v, parameters, "", 0).Markup();
             return Take() + link;
         }},
        {"computer link", [&] { return MakeComputerLink(kOutputNormal, v, 1, "", v).Markup(); }},
        {"patchel link", [&] { return MakePatchelLink(kOutputNormal, "", v, 1, v).Markup(); }},
        {"operator link", [&] { return MakeOperatorLink(kOutputNormal, "", v, v, v).Markup(); }},
        {"action link", [&] { return MakeActionLink(kOutputNormal, "", v, 1, v).Markup(); }},
        {"asset link", [&] { return MakeAssetLink(kOutputNormal, "", v, v).Markup(); }},
        {"value link", [&] { return MakeComputersByValueLink(kOutputNormal, v, v, v, "").Markup(); }},
        {"property link", [&] { return MakePropertyLink(kOutputNormal, v, "", "").Markup(); }},
        {"analysis link", [&] { return MakeAnalysisLink(kOutputNormal, "", analysis, v, "").Markup(); }},
        {"analysis value link",
         [&] { return MakeAnalysisValueLink(kOutputNormal, v, analysis, v, v, v, "").Markup(); }},
        {"report link",
         [&] { return MakeReportLink(kOutputNormal, report, URLParameter::WithValue("ReportID", v), "").Markup(); }},
        {"value option",
         [&] {
             WriteValueOption(writer_, v, v, false);
             return Take();
         }},
        {"saved filter options",
         [&] {
             // The user is an administrator, who is offered other owners' filters whatever the
             // setting says. If the option were left out, the empty output would pass the checks
             // without testing anything.
             WebReportsFilter filter;
             filter.SetOwnerAndName(v, v);
             WriteSavedFilterOptions(writer_, WebReportsUser::ForNameAndAdmin("a", true), {filter}, "");
             return Take();
         }},
        {"delete filter link",
         [&] {
             // "d" differs from the keys of the other link cases, so a form is really written here
             // and its hidden values are checked along with the link.
             const std::string link =
                 MakeDeleteFilterLink(writer_, parameters, "d", WebReportsFilterID(v, v), v).Markup();
             return Take() + link;
         }},
        {"edit filter link",
         [&] {
             // Again a key of its own, and again the link is made before Take() collects the form.
             const std::string link =
                 MakeEditFilterLink(writer_, parameters, "e", WebReportsFilterID(v, v), v).Markup();
             return Take() + link;
         }},
        {"hidden request parameters",
         [&] {
             writer_.WriteHiddenRequestParameters(parameters);
             return Take();
         }},
    };
    for (const Case& c : cases) {
        const std::string written = c.write();
        // Looks for an opening script tag that survived. The next check looks for the end of the
        // script: it fails when "</" directly follows the alert, while "&lt;/" and "<\/" both
        // pass.
        EXPECT_EQ(written.find("<script"), std::string::npos) << c.what << ": " << written;
        EXPECT_EQ(written.find("alert('x')</"), std::string::npos) << c.what << ": " << written;
    }
    // The Make cases return their markup without emptying the buffer, so anything they wrote is
    // dropped here.
    Take();
}

// Inside a script string a value can end neither the string nor the script
// element; inside an event attribute neither the attribute nor the string.
TEST_F(PagePiecesTest, ScriptStringsKeepTheirValuesInside) {
    // For a script element: the browser does not decode entities there, so quotes and "&" stay as
    // they are. The apostrophes get a backslash, and "</" becomes "<\/" because "</script>" would
    // end the element even inside a string.
    EXPECT_EQ(HTMLWriter::EscapeScriptString(kHostile), "\"><script>alert(\\'x\\')<\\/script>&");
    // For an event attribute the browser decodes the entities first and then runs the script. The
    // backslash therefore protects the string and the entities protect the attribute; "</" needs
    // no backslash here, since its "<" is already an entity.
    EXPECT_EQ(writer_.EscapeScriptInAttribute(kHostile), "&quot;&gt;&lt;script&gt;alert(\\'x\\')&lt;/script&gt;&amp;");
    JavaScriptIncludeList scripts;
    // The site name, the identifier and the name each carry a character that needs escaping:
    // apostrophes in the first two, a closing script tag and a line break in the third.
    scripts.DeclareChoiceArrays({{"Site 'a'", {{"id'1", "name</script>\n"}}}});
    scripts.Write(writer_);
    const std::string page = Take();
    // The line break of the name arrives as a backslash and an "n", since a raw one would break
    // the script string. The pair stands alone, so no comma follows it.
    EXPECT_NE(page.find("keyValueMap['Site \\'a\\''] = new Array(\n\t\tnew Array('id\\'1', 'name<\\/script>\\n')); \n"),
              std::string::npos)
        << page;
    // completeList is keyed by the identifier alone; the name does not appear in it.
    EXPECT_NE(page.find("completeList['id\\'1'] = 0;\n"), std::string::npos) << page;
}

TEST_F(PagePiecesTest, InputsAndForms) {
    // Each row is a call and its exact output. The key handler goes on both onkeyup and onblur,
    // the name doubles as the id, and the last argument false adds the disabled attribute. The two
    // spaces of "a  b" become a space and "&nbsp;", because a browser would otherwise show them as
    // one.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { writer_.WriteHiddenInput("n", 12); }, "<input type=hidden name=\"n\" value=\"12\">"},
        {[&] { writer_.WriteTextInput("n", 2, 7, "i"); },
         "<input type=text name=\"n\" size=\"2\" value=\"7\" id=\"i\">"},
        {[&] { writer_.WriteTextInput("n", 2, "v", "i", "f()"); },
         "<input type=text name=\"n\" size=\"2\" value=\"v\" onchange=\"f()\" id=\"i\">"},
        {[&] { writer_.WriteTextInputWithKeyHandler("n", "h()", 4, "v", false); },
         "<input type=text name=\"n\" size=\"4\" value=\"v\" onkeyup=\"h()\" onblur=\"h()\" id=\"n\" "
         "disabled=\"true\">"},
        {[&] { writer_.WriteTextArea("t", 2, 3, "", "", true); },
         "<textarea name=\"t\" rows=\"2\" cols=\"3\"></textarea>"},
        {[&] { writer_.WriteRadioButton("g", "v", Html::Literal("L"), "r", false, true); },
         "<input type=\"radio\" name=\"g\" value=\"v\" id=\"r\" /><label for=\"r\">L</label><br />\n"},
        {[&] { writer_.WriteCheckbox("L", "n", "v", "", false); }, "<input type=checkbox name=\"n\" value=\"v\">L\n"},
        {[&] { writer_.WriteOption("a  b", "v", true, "class=\"c\""); },
         "<option value=\"v\" class=\"c\" selected >a &nbsp;b</option>\n"},
        {[&] { writer_.WriteOption("t"); }, "<option value=\"t\">t</option>\n"},
        {[&] { writer_.StartForm("/w", "GET", "", "", ""); }, "<form method=\"GET\" action=\"/w\" >\n"},
    };
    // Taking the output after each row keeps a wrong row from spoiling the ones after it.
    for (const auto& [write, expected] : cases) {
        write();
        EXPECT_EQ(Take(), expected);
    }
    HTMLRadioButton radio;
    radio.id = "r1";
    radio.name = "g";
    radio.value = "v";
    radio.label = Html::Literal("L");
    // The same input and label as in the WriteRadioButton row above, but without the "<br />" and
    // line break at the end, so the caller decides what follows.
    EXPECT_EQ(radio.ToHTML().Markup(),
              "<input type=\"radio\" name=\"g\" value=\"v\" id=\"r1\" /><label for=\"r1\">L</label>");
    // An empty script gives no attribute at all. Otherwise the result starts with a space, so it
    // can be appended directly to an open tag.
    EXPECT_EQ(MakeOnClickAttribute("").Markup(), "");
    EXPECT_EQ(MakeOnClickAttribute("f()").Markup(), " onclick=\"f()\"");
    // Outside the normal page options and selects write nothing; in CSV a
    // text input is its value as a field, the other inputs nothing.
    writer_.SetOutputMode(kOutputPrintable);
    writer_.WriteOption("t");
    writer_.StartSelect("s", 1, false, "", "");
    writer_.EndSelect();
    EXPECT_EQ(Take(), "");
    writer_.SetOutputMode(kOutputCSV);
    // Only the value is left in CSV, and it is quoted because its comma would otherwise start a
    // new field. The single Take() below covers all four inputs, so it also shows that the other
    // three add nothing.
    writer_.WriteTextInput("n", 2, "a,b", "i");
    writer_.WriteHiddenInput("n", "v");
    writer_.WriteFileInput("n", 2, "v");
    writer_.WriteButton("b", "f()");
    EXPECT_EQ(Take(), "\"a,b\"");
    // A spreadsheet would run a field starting with "=" as a formula. The text is wrapped as
    // ="=1+2", a formula that only yields the text, and then quoted as a CSV field with its inner
    // quotes doubled.
    EXPECT_EQ(writer_.Escaped("=1+2").Markup(), "\"=\"\"=1+2\"\"\"");
    // A leading "@" can start a formula too and is wrapped in the same way.
    EXPECT_EQ(writer_.Escaped("@SUM(A1)").Markup(), "\"=\"\"@SUM(A1)\"\"\"");
}

// Covers the rule that one key stands for one form: the first link with a key writes the form, and
// later links with that key reuse it.
TEST_F(PagePiecesTest, LinkFormsOnePerKey) {
    URLParameters first;
    // The form expected below carries only "a": the Password parameter does not reach the page.
    first.ParseQueryString("a=1&Password=p");
    URLParameters second;
    second.ParseQueryString("b=2");
    // The form goes to the page and the link is returned, so the caller can place the link
    // elsewhere, for example in a table cell.
    const std::string linkA = writer_.MakeHiddenFormLink("A", "one", first, "class=\"m\"", kStyleBold).Markup();
    EXPECT_EQ(Take(),
              "<form method=\"POST\" action=\"/webreports\" class=\"wr_invisible\" name=\"wrlink0\">\n"
              "<input type=hidden name=\"a\" value=\"1\"></form>\n");
    EXPECT_EQ(linkA, "<a href=\"javascript:document.forms.wrlink0.submit()\" class=\"m\"><b>one</b></a>");
    // The key is known already, so the parameters of this call are ignored: the link posts a=1 of
    // the first form and not b=2. Links may share a key only if they post the same parameters.
    EXPECT_EQ(writer_.MakeHiddenFormLink("A", "two", second, "", 0).Markup(),
              "<a href=\"javascript:document.forms.wrlink0.submit()\" >two</a>");
    // Nothing new was written, which confirms that the second link uses the first form.
    EXPECT_EQ(Take(), "");
    // A new key gets the next number. The link itself is not needed here, only the form it writes.
    writer_.MakeHiddenFormLink("B", "", second, "", 0);
    EXPECT_NE(Take().find("name=\"wrlink1\""), std::string::npos);
    // Points to a form the page has written under its own name. The empty text is shown as an
    // italic "<no value>", because a link without text could not be seen or clicked.
    EXPECT_EQ(writer_.MakeFormSubmitLinkOrText("f", "", "", 0).Markup(),
              "<a href=\"javascript:document.forms.f.submit()\" ><i>&lt;no value&gt;</i></a>");
    // Neither a printed page nor a CSV file can post a form, so the text stands alone and no form
    // is written.
    for (HTMLOutputMode mode : {kOutputPrintable, kOutputCSV}) {
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        writer.SetOutputMode(mode);
        // Compared with the writer's own escaping, because the same text is escaped differently in
        // the two modes.
        EXPECT_EQ(writer.MakeHiddenFormLink("A", "a&b", first, "", 0).Markup(), writer.Escaped("a&b").Markup());
        EXPECT_EQ(client.Output(), "");
    }
    MemoryClientWriter client;
    WebReportsHTML file(client);
    // With the HTTP head left out, both link makers return plain text even in the normal output
    // mode.
    file.SetOmitHTTPHead(true);
    EXPECT_EQ(file.MakeHiddenFormLink("A", "a", first, "", 0).Markup(), "a");
    EXPECT_EQ(file.MakeFormSubmitLinkOrText("f", "a", "", 0).Markup(), "a");
}

// The pieces open a table when none is open yet, so the order of the calls and the EndTable()
// between them are part of what is checked.
TEST_F(PagePiecesTest, TablePieces) {
    // A count of n gives n + 1 columns: a narrow one of 1%, a wide one, and n - 1 equal ones. The
    // widths add up to 100: for 3 it is 1 + 69 + 2 * 15, for 10 it is 1 + 36 + 9 * 7.
    const std::pair<int, const char*> widths[] = {
        {1, "<col width=1%><col width=99%>"},
        {3, "<col width=1%><col width=69%><col width=15%><col width=15%>"},
        {10,
         "<col width=1%><col width=36%><col width=7%><col width=7%><col width=7%><col width=7%><col width=7%>"
         "<col width=7%><col width=7%><col width=7%><col width=7%>"},
    };
    for (const auto& [count, expected] : widths) {
        writer_.WriteColumnWidths(count);
        EXPECT_EQ(Take(), expected) << count;
    }
    // With 100 columns the equal share falls to 0%, and the wide column keeps the 99% that are
    // left.
    writer_.WriteColumnWidths(100);
    const std::string hundred = Take();
    // rfind with position 0 matches only at the start, so this compares the beginning and ignores
    // the many columns after it.
    EXPECT_EQ(hundred.rfind("<col width=1%><col width=99%><col width=0%>", 0), 0u);
    // No table is open, so the row opens one itself.
    writer_.WriteSpacerRow();
    EXPECT_EQ(Take(), "<table>\n<tr><td>&nbsp;</td></tr>\n");
    // Closes the table so that the next row has to open a new one; the closing markup is dropped
    // unchecked.
    writer_.EndTable();
    Take();
    // Both arguments are Html and go in as they are: the "<a>" of the value is not escaped again.
    writer_.WriteLabelValueRow(Html::Literal("L"), Html::Literal("<a>v</a>"));
    EXPECT_EQ(Take(), "<table>\n<tr><td><b>L</b></td><td><a>v</a></td></tr>\n");
    writer_.EndTable();
    Take();
    // Without either end there is no heading, not even an empty one.
    writer_.WriteDateRange(Html(), Html());
    EXPECT_EQ(Take(), "");
    // With only an end the line begins with a capital "To"; the next case has both ends and writes
    // "to" in small letters.
    writer_.WriteDateRange(Html(), Html::Literal("x"));
    EXPECT_EQ(Take(), "<h4>To x</h4>\n");
    writer_.WriteDateRange(Html::Literal("a"), Html::Literal("b"));
    EXPECT_EQ(Take(), "<h4>From a to b</h4>\n");
    // Column widths are layout only and have no counterpart in CSV.
    writer_.SetOutputMode(kOutputCSV);
    writer_.WriteColumnWidths(3);
    EXPECT_EQ(Take(), "");
}

TEST_F(PagePiecesTest, ResultCountLine) {
    // first counts from 0 and end is the row after the last one shown, so first 50 and end 100 are
    // displayed as rows 51-100.
    struct Case {
        std::int32_t total, first, end;
        bool hideRange, showAll;
        const char* range;
        const char* expected;
    };
    // The noun and "row" or "rows" follow the total and the range. Hiding the range leaves the
    // space and parenthesis after "found.", as zero rows do. A text passed as the range replaces
    // everything after "found. ", which is why "own)" has to bring its closing parenthesis.
    const Case cases[] = {
        {0, 0, 0, false, false, "", "<i>(0 rows found. )</i>"},
        {1, 0, 1, false, false, "", "<i>(1 row found. Displaying row 1-1)</i>"},
        {120, 50, 100, false, false, "", "<i>(120 rows found. Displaying rows 51-100)</i>"},
        {120, 0, 120, false, true, "", "<i>(120 rows found. Displaying all results)</i>"},
        {120, 50, 100, true, false, "", "<i>(120 rows found. )</i>"},
        {120, 0, 120, false, true, "own)", "<i>(120 rows found. own)</i>"},
    };
    for (const Case& c : cases) {
        writer_.WriteResultCountLine(c.total, "row", "rows", c.first, c.end, c.hideRange, c.showAll, c.range);
        EXPECT_EQ(Take(), c.expected);
    }
    // The line is a remark for the reader, so it must not turn up among the rows of an export.
    writer_.SetOutputMode(kOutputCSV);
    writer_.WriteResultCountLine(3, "row", "rows", 0, 3, false, false, "");
    EXPECT_EQ(Take(), "");
}

TEST_F(PagePiecesTest, ReportLinks) {
    // The values are all different, so the expected addresses show where each one goes: "My Site"
    // and 12 form the AnalysisID, 2 is the AnalysisInteger and "Versions" the link's text.
    const AnalysisPropertyReference analysis{"My Site", 12, "Versions", 2};
    // The text "Multiple Results" in exactly this spelling stays plain, because it stands for
    // several values and there is no single one to look up; in small letters it is a value like
    // others and gets its link. Identifiers made of two parts are joined by "/" and encoded as a
    // whole, so "My DB" and 5 become My%20DB%2f5.
    const std::pair<std::string, std::string> cases[] = {
        {MakeComputersByValueLink(kOutputNormal, "Multiple Results", "p", "v", "").Markup(), "Multiple Results"},
        {MakeComputersByValueLink(kOutputPrintable, "Multiple Results", "p", "v", "").Markup(), "Multiple Results"},
        {MakeComputersByValueLink(kOutputNormal, "multiple results", "OS", "Linux 6", "x=1").Markup(),
         "<a href=\"/webreports?page=ComputerListReport&RetrievedProperty=OS&RetrievedValue=Linux%206&x=1\" >"
         "multiple results</a>"},
        {MakePropertyLink(kOutputNormal, "OS", "", "").Markup(),
         "<a "
         "href=\"/webreports?page=RetrievedPropertiesReport&RetrievedProperties=OS&GraphRetrievedPropertiesType=pie\" "
         ">OS</a>"},
        {MakeAnalysisLink(kOutputNormal, "", analysis, "db", "").Markup(),
         "<a href=\"/webreports?page=SingleAnalysisReport&AnalysisID=My%20Site%2f12&AnalysisDB=db&AnalysisInteger=2\" "
         ">Versions</a>"},
        {MakeAnalysisValueLink(kOutputNormal, "v", analysis, "db", "p", "x", "").Markup(),
         "<a "
         "href=\"/webreports?page=AnalysisComputerList&RetrievedProperty=p&RetrievedValue=x&AnalysisID=My%20Site%2f12"
         "&AnalysisDB=db&AnalysisInteger=2\" >v</a>"},
        {MakeTaskLink(kOutputNormal, "", "db", 4, "").Markup(),
         "<a href=\"/webreports?page=SingleTaskReport&TaskID=db%2f4\" ></a>"},
        {MakeAssetURL("", "My DB", 5), "/webreports?page=SingleUnmanagedAssetReport&AssetID=My%20DB%2f5"},
        {MakeOperatorURL("", "db", "ann"), "/webreports?page=SingleOperatorReport&OperatorID=db%2fann"},
        {MakeRelevantComputersLink(kOutputCSV, "", "s", 1, 9).Markup(), "9"},
    };
    for (const auto& [made, expected] : cases) EXPECT_EQ(made, expected);
    // An external report links directly to the address in its data, and the ReportID parameter is
    // not used.
    WebReport external;
    external.type = WebReport::kExternal;
    external.name = "Ext";
    external.data = "https://example.invalid/r";
    EXPECT_EQ(
        MakeReportLink(kOutputNormal, external, URLParameter::WithValue("ReportID", "3"), "class=\"wr_menu\"").Markup(),
        "<a href=\"https://example.invalid/r\" class=\"wr_menu\">Ext</a>");
    // The address would run as a script when clicked, so only the report's name is left, without a
    // link.
    external.data = "javascript:alert(1)";
    EXPECT_EQ(MakeReportLink(kOutputNormal, external, URLParameter::WithValue("ReportID", "3"), "").Markup(), "Ext");
    // The type is left at its default, so the link leads to the Report page with the identifier as
    // an encoded parameter.
    WebReport stored;
    stored.name = "S";
    EXPECT_EQ(MakeReportLink(kOutputNormal, stored, URLParameter::WithValue("ReportID", "/3"), "").Markup(),
              "<a href=\"/webreports?page=Report&ReportID=%2f3\" >S</a>");
    // An empty list means no restriction, so the heading speaks of all operators.
    WriteOperatorsHeading(writer_, {});
    EXPECT_EQ(Take(), "<h4>by all Operators</h4>\n");
    // One empty name among the others also stands for all operators, so "a" is not mentioned.
    WriteOperatorsHeading(writer_, {"a", ""});
    EXPECT_EQ(Take(), "<h4>by all Operators</h4>\n");
    WriteOperatorsHeading(writer_, {"a", "b"});
    EXPECT_EQ(Take(), "<h4>by a, b</h4>\n");
    // An operator's name is a text of the database: escaped in the page, as
    // it is on the CSV export's heading line.
    WriteOperatorsHeading(writer_, {"<b>x</b>"});
    EXPECT_EQ(Take(), "<h4>by &lt;b&gt;x&lt;/b&gt;</h4>\n");
    // In CSV the heading becomes a line of its own without tags, and the name stays as it is
    // because nothing there reads it as markup.
    writer_.SetOutputMode(kOutputCSV);
    WriteOperatorsHeading(writer_, {"<b>x</b>"});
    EXPECT_EQ(Take(), "\nby <b>x</b>\n");
    writer_.SetOutputMode(kOutputNormal);
}

// The links here share three forms, one for each action, so the numbers wrlink0 to wrlink2 depend
// on the order of the calls.
TEST_F(PagePiecesTest, SavedFilterTextsAndLinks) {
    // The sentence is built from three parts: the mode gives "Exclude", the match "ends with", and
    // the text is put in quotes at the end.
    CommentCondition condition;
    condition.mode = kFilterExclude;
    condition.match = kCommentEndsWith;
    condition.text = "x";
    EXPECT_EQ(MakeCommentFilterText(condition), "Exclude Patchels where comment ends with 'x'");
    // A filter that is switched off has no description, although its match and text are still set.
    condition.mode = kFilterOff;
    EXPECT_EQ(MakeCommentFilterText(condition), "");
    condition.mode = kFilterInclude;
    // No wording belongs to this match number, so the whole description is empty instead of a
    // sentence with a gap.
    condition.match = static_cast<CommentMatch>(4);
    EXPECT_EQ(MakeCommentFilterText(condition), "");

    URLParameters parameters;
    parameters.ParseQueryString("q=1");
    // The apostrophe in the filter's name has to get through the script string inside the onClick
    // attribute.
    const std::string first =
        MakeDeleteFilterLink(writer_, parameters, "DeleteFilterForm", WebReportsFilterID("f'1", "ann"), "[delete]")
            .Markup();
    const std::string form = Take();
    // The form holds only the placeholder "FilterName". The filter actually meant is passed as
    // arguments of the click script, which is how one form can serve many filters.
    EXPECT_NE(form.find("name=\"FilterToDelete\" value=\"FilterName\""), std::string::npos) << form;
    EXPECT_NE(form.find("name=\"page\" value=\"DeleteFilter\""), std::string::npos) << form;
    // The script receives the form, the filter's name and its owner, in that order, and the
    // apostrophe of the name is escaped with a backslash.
    EXPECT_EQ(first,
              "<a href=\"javascript:document.forms.wrlink0.submit()\" onClick=\"DeleteFilterFormSubmit(wrlink0, "
              "'f\\'1', 'ann');\">[delete]</a>");
    // Another filter with the same form key: no second form is written, and only the arguments in
    // the link change.
    const std::string second =
        MakeDeleteFilterLink(writer_, parameters, "DeleteFilterForm", WebReportsFilterID("g", "bo"), "[delete]")
            .Markup();
    EXPECT_EQ(Take(), "");
    EXPECT_NE(second.find("DeleteFilterFormSubmit(wrlink0, 'g', 'bo');"), std::string::npos);
    // The new key writes a second form, wrlink1, whose hidden values are checked next.
    MakeRenameFilterLink(writer_, parameters, "RenameFilterForm", WebReportsFilterID("g", "bo"), "[rename]");
    const std::string renameForm = Take();
    EXPECT_NE(renameForm.find("name=\"RenameFilter\" value=\"0\""), std::string::npos);
    // The third form. Editing takes owner and name as one identifier, each encoded on its own, so
    // the slash inside "o/w" becomes %2f and the only plain "/" is the separator.
    EXPECT_NE(MakeEditFilterLink(writer_, parameters, "EditFilterForm", WebReportsFilterID("a b", "o/w"), "[edit]")
                  .Markup()
                  .find("EditFilterFormSubmit( wrlink2, 'o%2fw/a%20b' );"),
              std::string::npos);
    // Printable: the forms are still written, the links are plain texts.
    writer_.SetOutputMode(kOutputPrintable);
    // Drops the form of the edit link, so that the form found below can only come from the
    // printable page.
    Take();
    // "Other" is an unused key; with an earlier one no form would be written and the last check
    // would fail.
    EXPECT_EQ(MakeDeleteFilterLink(writer_, parameters, "Other", WebReportsFilterID("g", "bo"), "[delete]").Markup(),
              "[delete]");
    EXPECT_NE(Take().find("<form"), std::string::npos);
}

// The lists differ in where options come from and how selections are compared. The last part
// changes a setting, so it sets up a configuration first and puts the value back at the end.
TEST_F(PagePiecesTest, ChoiceLists) {
    // One pair is always selected; the size is capped; lower-cased look-ups
    // keep the written value.
    WritePairSelect(writer_, "s", false, {{"Text", "Value"}}, {}, 5, false);
    // Size 5 was asked for, but one pair gives size 1. No selection was passed, and the only
    // option is selected all the same.
    EXPECT_EQ(Take(), "<SELECT name=\"s\" SIZE=1><option value=\"Value\" selected >Text</option>\n</SELECT>");
    // The last argument compares in lower case: "b" selects the option "B", which keeps its
    // written value. The size stays at 2 although there are three pairs, and the pair with an
    // empty value shows "<no value>" instead of its text "C".
    WritePairSelect(writer_, "s", true, {{"A", "A"}, {"B", "B"}, {"C", ""}}, {"b"}, 2, true);
    EXPECT_EQ(
        Take(),
        "<SELECT name=\"s\" MULTIPLE SIZE=2><option value=\"A\">A</option>\n<option value=\"B\" selected >B</option>\n"
        "<option value=\"\">&lt;no value&gt;</option>\n</SELECT>");
    // The set puts "a" before "b" whatever order they are passed in, and the size of 9 comes down
    // to the two options there are.
    WriteSetSelect(writer_, "s", false, {"b", "a"}, {"a"}, 9, false);
    EXPECT_EQ(Take(),
              "<SELECT name=\"s\" SIZE=2><option value=\"a\" selected >a</option>\n<option value=\"b\">b</option>\n"
              "</SELECT>");
    // Each entry serves as both value and text.
    WriteOptionsFromList(writer_, {"x", "y"}, "y");
    EXPECT_EQ(Take(), "<option value=\"x\">x</option>\n<option value=\"y\" selected >y</option>\n");
    // Only the displayed text is shortened: 36 characters, three dots and 36 characters make 75.
    // The value is written in full, so a form still posts the right one.
    const std::string longText(100, 'a');
    WriteValueOption(writer_, "v", longText, false);
    EXPECT_EQ(Take(), "<option value=\"v\">" + std::string(36, 'a') + "..." + std::string(36, 'a') + "</option>\n");

    // Other users' filters: open to administrators, and to everyone while
    // user filters are allowed (the default).
    CreateWebReportsSettingsKeys("localhost");
    // Reads the settings again now that their keys exist, so the test does not depend on values
    // loaded earlier.
    WebReportsConfiguration::Instance().Reload();
    WebReportsFilter own, other;
    own.SetOwnerAndName("ann", "mine");
    other.SetOwnerAndName("bo", "his");
    // An ordinary user sees both filters under the default setting. The selection is compared with
    // the "owner/name" identifier, which is also the option's value.
    WriteSavedFilterOptions(writer_, WebReportsUser::ForName("ann"), {own, other}, "ann/mine");
    EXPECT_EQ(Take(),
              "<option value=\"ann/mine\" selected >mine (ann)</option>\n<option value=\"bo/his\">his (bo)</option>\n");
    // With user filters switched off, ann keeps her own filter and no longer sees the one of bo.
    WebReportsConfiguration::Instance().SetReportsValue("AllowUserFilter", "0");
    WriteSavedFilterOptions(writer_, WebReportsUser::ForName("ann"), {own, other}, "");
    EXPECT_EQ(Take(), "<option value=\"ann/mine\">mine (ann)</option>\n");
    // The same setting with an administrator: the filters of both owners are listed, though cy
    // owns neither.
    WriteSavedFilterOptions(writer_, WebReportsUser::ForNameAndAdmin("cy", true), {own, other}, "");
    EXPECT_EQ(Take(), "<option value=\"ann/mine\">mine (ann)</option>\n<option value=\"bo/his\">his (bo)</option>\n");
    // Puts the setting back, so the remaining checks run with user filters allowed.
    WebReportsConfiguration::Instance().SetReportsValue("AllowUserFilter", "1");
    // The name is also written as the ID, so scripts can find the list, and the script becomes its
    // onchange handler.
    WriteSavedFilterSelect(writer_, WebReportsUser::ForName("ann"), {own}, "F", "go()", 1);
    EXPECT_EQ(Take(),
              "<SELECT name=\"F\" SIZE=1 ID=\"F\" onchange=\"go()\"><option value=\"ann/mine\">mine (ann)</option>\n"
              "</SELECT>");

    JavaScriptIncludeList scripts;
    // Ten options are shown in a list of seven lines. The caller's script follows the ChangeSelect
    // call in the same handler, and the call's last argument is empty, so this list does not offer
    // a "[None]" entry.
    WriteChangeSelect(writer_, scripts, std::vector<std::string>(10, "o"), "n", "src", "dst", "x();");
    const std::string change = Take();
    EXPECT_EQ(change.rfind("<SELECT name=\"n\" MULTIPLE SIZE=7 ID=\"src\" onchange=\"ChangeSelect( 'src', 'dst', "
                           "keyValueMap, completeList, '');x();\">",
                           0),
              0u)
        << change;
    // Returns the list as markup instead of writing it, so it can be put inside other markup. Each
    // option is compared separately, so the duplicate "c" is selected twice.
    EXPECT_EQ(MakeSelectList(writer_, "n", 3, "i", {"a<b", "c", "c"}, "c").Markup(),
              "<select name=\"n\" size=3 id=\"i\"><option value=\"a&lt;b\">a&lt;b</option><option value=\"c\" "
              "selected>c</option><option value=\"c\" selected>c</option></select>");
}

// ShortenText gets the text, the longest length allowed (75) and the usual length of the tail
// (20). The cases show how it chooses the place to cut.
TEST_F(PagePiecesTest, TextUtilities) {
    std::string text(100, 'a');
    // A text of exactly the longest length is returned unchanged.
    EXPECT_EQ(ShortenText(std::string(75, 'a'), 75, 20), std::string(75, 'a'));
    std::string paren = text;
    paren[80] = '(';
    // The "(" at 80 starts the part worth keeping: the tail is 100 - 80 = 20 characters, the dots
    // take 3, and 75 - 3 - 20 = 52 are left for the beginning.
    EXPECT_EQ(ShortenText(paren, 75, 20), std::string(52, 'a') + "..." + paren.substr(80));
    std::string early = text;
    early[10] = '(';
    // A tail from position 10 would be 90 characters and cannot fit, so the text is cut in the
    // middle: (75 - 3) / 2 = 36 on each side, the second part starting at 100 - 36 = 64.
    EXPECT_EQ(ShortenText(early, 75, 20), early.substr(0, 36) + "..." + early.substr(64));
    // " - " is tried before "(".
    std::string both = text;
    // The tail from the dash has 40 characters, which leaves 75 - 3 - 40 = 32 for the beginning.
    // The "(" at 80 would have given a tail of 20.
    both.replace(60, 3, " - ");
    both[80] = '(';
    EXPECT_EQ(ShortenText(both, 75, 20), both.substr(0, 32) + "..." + both.substr(60));
    for (const std::string& shortened : {ShortenText(paren, 75, 20), ShortenText(early, 75, 20)})
        EXPECT_EQ(shortened.size(), 75u);

    // The second argument lists extra characters to keep, here the underscore. The byte above 127
    // is dropped, since it is no ASCII letter or digit.
    EXPECT_EQ(StripToAlphanumeric("a-b_c 9!\xe9", "_"), "ab_c9");
    EXPECT_EQ(StripToAlphanumeric("", ""), "");

    // Splits markup into tags and the texts between them; joined together, the tokens give the
    // input again.
    HTMLTagReader reader("a<b>c</b>d");
    std::vector<std::string> tokens;
    while (!reader.AtEnd()) tokens.push_back(reader.NextToken());
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "<b>", "c", "</b>", "d"}));
    // Reading past the end gives an empty token, so a caller may read once too often.
    EXPECT_EQ(reader.NextToken(), "");
    // A tag that is not closed before the end comes back whole as the last token, so the loop over
    // such markup still ends.
    HTMLTagReader open("x<a href");
    open.NextToken();
    EXPECT_EQ(open.NextToken(), "<a href");
    EXPECT_TRUE(open.AtEnd());
}

TEST_F(PagePiecesTest, ToggleHeadingsAndLayoutStyles) {
    WebReportsUser user = WebReportsUser::ForName("ann");
    JavaScriptIncludeList scripts;
    // The headings call ToggleDisplay, so its file is included before they are built, as a page
    // has to do.
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    // Filled by MakeToggleHeader: the caller puts these attributes on the block that the heading
    // opens and closes.
    HtmlAttributes attributes;
    // With false the block starts closed: it is hidden by its style, and the image is the plus
    // sign.
    const std::string header =
        MakeToggleHeader(writer_, scripts, user, Html::Literal("<b>H</b>"), "div1", "img1", false, attributes).Markup();
    EXPECT_EQ(attributes.Markup(), "id=\"div1\" style=\"display: none\"");
    EXPECT_NE(header.find("plus.bmp\" height=\"9\" width=\"9\" id=\"img1\""), std::string::npos) << header;
    // The two identifiers in the call are those of the block and of the image, so they must match
    // the ids written in the markup or a click changes nothing.
    EXPECT_NE(header.find("onclick=\"ToggleDisplay( 'div1', 'img1', '"), std::string::npos) << header;
    EXPECT_NE(header.find("> <b>H</b></a>"), std::string::npos) << header;
    // This heading takes no open or closed state and starts with the minus image, the sign of an
    // open block.
    WriteToggleHeading3(writer_, scripts, user, Html::Literal("T"), "d", "i");
    const std::string heading = Take();
    EXPECT_EQ(heading.rfind("<h3 onmouseover=\"this.style.cursor='hand'\" onclick=\"ToggleDisplay( 'd', 'i', ", 0), 0u)
        << heading;
    EXPECT_NE(heading.find("minus.bmp"), std::string::npos);

    // With false the left bar is hidden and the content, toggle bar and title move to the left
    // edge. The height is put into the style as it is passed, with its unit.
    WriteLayoutStyles(writer_, false, "400px");
    EXPECT_EQ(Take(),
              "div#wr_leftbar { display: none; }\ndiv#wr_content { margin-left: 5px; }\n"
              "div#wr_togglebar { left: 5px; height: 400px; }\ndiv#wr_titlediv { left: 23px; margin-right: 35px; }\n");
    WriteBoxDisplayStyle(writer_, true, "wr_reportactions");
    WriteDataPageHeight(writer_, "10px");
    EXPECT_EQ(Take(), "div#wr_reportactions { display: block; }\ndiv#wr_datapage { height: 10px; }\n");

    writer_.SetOutputMode(kOutputCSV);
    // A marker value: in CSV nothing can be toggled, so only the title is returned and the
    // caller's attributes are left alone.
    attributes = "unchanged";
    EXPECT_EQ(MakeToggleHeader(writer_, scripts, user, Html::Literal("H"), "d", "i", true, attributes).Markup(), "H");
    EXPECT_EQ(attributes.Markup(), "unchanged");
}

// Checks the written order (files, functions, inline text) and the exact text of the calls.
TEST_F(PagePiecesTest, ScriptList) {
    JavaScriptIncludeList scripts;
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    scripts.Include(JavaScriptIncludeList::kHTMLSelect);
    // The repeat adds no second element and does not move the file behind HTMLSelect.js.
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    scripts.AddFunction(JavaScriptIncludeList::kOpenNewWindow);
    // Unlike a file, a function that is added twice is written twice, as the expected text below
    // shows.
    scripts.AddFunction(JavaScriptIncludeList::kOpenNewWindow);
    scripts.DeclareArray("chosen", {"b", "a'"});
    scripts.Write(writer_);
    const std::string head = Take();
    // The line breaks and the order are part of the comparison; the end of the second element is
    // left open.
    EXPECT_EQ(
        head.rfind("<SCRIPT src=\"/JavaScript/ToggleDisplay.js\" language=\"JavaScript\" type=\"text/javascript\">"
                   "</SCRIPT>\n<SCRIPT src=\"/JavaScript/HTMLSelect.js\"",
                   0),
        0u)
        << head;
    const std::string definition = JavaScriptIncludeList::InlineFunctionText(JavaScriptIncludeList::kOpenNewWindow);
    // The inline text follows the functions directly, and the set puts the element starting with
    // "a" before "b".
    EXPECT_NE(head.find(definition + definition + "var chosen = new Array();\nchosen['a''] = 1;\nchosen['b'] = 1;\n"),
              std::string::npos)
        << head;

    // DeclareChoiceArrays has not been called for this list, so a debug line is logged, but the
    // call comes back complete. Both "1" and the empty switch offer "[None]"; only "0" would leave
    // it out.
    EXPECT_EQ(scripts.ChangeSelectCall("s", "t", "1"), "ChangeSelect( 's', 't', keyValueMap, completeList, '[None]');");
    EXPECT_EQ(scripts.ChangeSelectCall("s", "t", ""), "ChangeSelect( 's', 't', keyValueMap, completeList, '[None]');");
    EXPECT_EQ(scripts.PreselectByNameCall("l", "chosen"), "PreselectByName( 'l', chosen );");
    EXPECT_EQ(scripts.MakeSelectedListCall("s", "t"), "MakeSelectedList( 's', 't', 'None selected.' );");
    // The expression goes in bare as code, while the text becomes a quoted script string.
    EXPECT_EQ(scripts.SubmitOptionFormCall("this.form", "x"), "submitOptionForm( this.form, 'x' )");
    EXPECT_EQ(scripts.LoadSelectCall("a", "b", "c"), "LoadSelect( 'a', 'b', 'c' );");
    EXPECT_EQ(scripts.SetAllCheckboxesCall(true), "SetAllCheckboxes( 1 );");
    EXPECT_EQ(scripts.UpdateProgressCall(7), "UpdateProgress(7)");
    // The sizes arrive as numbers and are written as quoted strings, and the empty features become
    // ''.
    EXPECT_EQ(OpenNewWindowCall("page=X", "w", 570, 300, ""), "OpenNewWindow( 'page=X', 'w', '570', '300', '' )");

    // A list with nothing registered writes no script element at all.
    JavaScriptIncludeList none;
    none.Write(writer_);
    EXPECT_EQ(Take(), "");
    writer_.SetOutputMode(kOutputCSV);
    // The same filled list as above, so the empty result comes from the CSV mode alone.
    scripts.Write(writer_);
    EXPECT_EQ(Take(), "");
}

// What someone else wrote stays inside its frame: the frame's attribute
// holds the whole document (no quote of the content ends it), the sandbox
// gives neither the page's origin, forms, pop-ups nor a navigation of the
// window, the document's policy comes before anything of the content and
// runs no script but the frame's own, and the content comes sanitized.
TEST_F(PagePiecesTest, ASandboxedFrameHoldsItsDocumentAndPolicy) {
    // The content tries three ways out: a script that changes the window's address, an encoded
    // quote in an attribute, and a stray quote and bracket that would close the tag around it.
    const std::string content = "<p title=\"a &quot;b&quot;\">x</p><script>top.location='/'</script>\"><b>out</b>";
    // The base address and the stylesheet's path each contain a quote, so the escaping of the
    // frame's own settings is checked as well.
    const ForeignFrame frame{"http://h/R\"eport/", "/c\".css", {"http://h"}, "viewer", "Its scripts stay out.", {}};
    // Sanitized here on its own with the frame's origins and base address, so the result can be
    // looked up in the finished document below.
    const std::string sanitized = SanitizeForeignHtml(content, {frame.ownOrigins, frame.baseAddress, {}}).markup;
    // The script disappears together with its text, the encoded quotes stay encoded, and the stray
    // bracket becomes "&gt;".
    EXPECT_EQ(sanitized, "<p title=\"a &quot;b&quot;\">x</p>\"&gt;<b>out</b>");
    WriteSandboxedFrame(writer_, "A \"title\"", MakeSandboxedDocument(writer_, content, frame));
    const std::string page = Take();
    // The document sits escaped in an attribute of the frame, so it is read back before its parts
    // are compared.
    const std::string document = SandboxedFrameDocument(page);
    // The policy first; a notice where the content's scripts were left out.
    EXPECT_EQ(document.rfind("<!DOCTYPE html>\n<html><head>\n<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                                 SandboxedDocumentPolicy() +
                                 "\">\n<meta http-equiv=\"x-dns-prefetch-control\" content=\"off\">\n"
                                 "<base href=\"http://h/R&quot;eport/\">\n"
                                 "<link rel=\"stylesheet\" href=\"/c&quot;.css\" type=\"text/css\">\n</head><body>\n",
                             0),
              0u)
        << document;
    // The order in the body is the notice, the sanitized content and then the frame's own script.
    EXPECT_NE(document.find(">Its scripts stay out.</p>\n" + sanitized +
                            "\n<script>(function(){var own=Object.getOwnPropertyDescriptor,"),
              std::string::npos)
        << document;
    // Loads from this server and data: only, no connections, no forms, the
    // base address only here, and one script: the height reporter, by its
    // hash (sha256 of its text, in base64).
    for (const char* directive :
         {"default-src 'none'", "img-src 'self' data:", "style-src 'self' 'unsafe-inline' data:",
          "font-src 'self' data:", "connect-src 'none'", "form-action 'none'", "base-uri 'self'"})
        EXPECT_NE(SandboxedDocumentPolicy().find(directive), std::string::npos) << directive;
    // Scripts are allowed by hash, so a change to the reporter's text changes the hash the policy
    // must contain.
    EXPECT_NE(SandboxedDocumentPolicy().find("; script-src 'sha256-"), std::string::npos);
    EXPECT_EQ(SandboxedDocumentPolicy().find("unsafe-inline' data:; font"), std::string::npos);
    // With 'self' the content could load script files of this server into the frame.
    EXPECT_EQ(SandboxedDocumentPolicy().find("script-src 'self'"), std::string::npos);

    // Its sandbox: scripts (the reporter's) and a clicked navigation of the
    // window (links to this server's pages), nothing else.
    const std::string tag = SandboxedFrameTag(page);
    // Compared as a whole, so any further sandbox permission, such as allow-same-origin, makes the
    // test fail.
    EXPECT_EQ(tag,
              "<iframe id=\"wr_customReportFrame\" title=\"A &quot;title&quot;\" "
              "sandbox=\"allow-scripts allow-top-navigation-by-user-activation\" "
              "style=\"width:100%;height:600px;border:0;\" ");
    EXPECT_EQ(page.find("<script>top."), std::string::npos);
    // The page outside the frame listens for messages, since a sandboxed document with no access
    // to the page can only report its height that way.
    EXPECT_NE(page.find("</iframe>\n<script>window.addEventListener('message'"), std::string::npos) << page;
    // Content without scripts gets no notice.
    WriteSandboxedFrame(writer_, "plain", MakeSandboxedDocument(writer_, "<p>plain</p>", frame));
    // The same frame settings with harmless content: the notice depends on a script having been
    // removed, not on a text being set.
    EXPECT_EQ(SandboxedFrameDocument(Take()).find("Its scripts stay out."), std::string::npos);
}

// The viewer's own archived page keeps its scripts in a frame of its own
// kind: the old policy, pop-ups and a clicked navigation of the window,
// which every link of it takes.
TEST_F(PagePiecesTest, AnOwnPageFrameKeepsItsPage) {
    // A complete page with its own head and a script file, to show that it is passed on whole.
    const std::string own =
        "<html><head><script src=\"/JavaScript/swfobject.js\"></script></head><body>x</body></html>";
    // The sandbox is passed explicitly, because an own page gets other permissions than the
    // default frame above.
    WriteSandboxedFrame(writer_, "own", MakeOwnPageDocument(writer_, own), kOwnPageFrameSandbox);
    const std::string page = Take();
    const std::string document = SandboxedFrameDocument(page);
    // The page stands in the document unchanged, script included, without the sanitizing of
    // foreign content. The base target "_top" makes its links open in the window instead of inside
    // the frame.
    EXPECT_EQ(document.rfind("<!DOCTYPE html>\n<html><head>\n<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                                 std::string(kOwnPageDocumentPolicy) + "\">\n<base target=\"_top\">\n</head><body>\n" +
                                 own + "\n<script>",
                             0),
              0u)
        << document;
    const std::string tag = SandboxedFrameTag(page);
    // Compared with the frame for foreign content, only allow-popups is added.
    EXPECT_NE(tag.find("sandbox=\"allow-scripts allow-popups allow-top-navigation-by-user-activation\""),
              std::string::npos);
    // Together with allow-scripts, allow-same-origin would give the framed scripts the page's
    // origin, and they could reach the page around them.
    EXPECT_EQ(tag.find("allow-same-origin"), std::string::npos);
}

}  // namespace
