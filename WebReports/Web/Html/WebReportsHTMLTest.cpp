/*
 * Checks the text that WebReportsHTML and the link and paging helpers around it produce, comparing
 * it whole where the exact bytes matter and by fragments where only parts do. Markup goes from the
 * writer into a MemoryClientWriter, and the tests read it back from there. The writer carries
 * state from call to call, such as its output mode, the stripe row and the link forms already
 * written. GoogleTest builds a new fixture for each test, and inside a test a second client and
 * writer pair is made where that state would get in the way.
 */
#include "WebReports/Web/Html/WebReportsHTML.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/PageLinksTestSupport.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ResultPager.h"

namespace {

// Members are constructed in the order they are declared, so client_ has to stay above writer_,
// which is initialised with it.
class WebReportsHTMLTest : public ::testing::Test {
protected:
    // Copies the output before clearing the client, so an expectation sees only what was written
    // since the previous call.
    std::string Take() {
        std::string text = client_.Output();
        client_.Clear();
        return text;
    }
    TemporaryInstallationRoot root_;
    MemoryClientWriter client_;
    WebReportsHTML writer_{client_};
};

TEST_F(WebReportsHTMLTest, OutputModes) {
    struct Case {
        const char* query;
        HTMLOutputMode mode;
    };
    // The rows fix both precedence and what counts as true: printable wins over CSV and CSV over
    // simple, "ExportCSV=0" is false and lets "Enlarge=1" decide, and an empty value is false too.
    const Case cases[] = {{"PrintableVersion=1&ExportCSV=1", kOutputPrintable},
                          {"ExportCSV=0&Enlarge=1", kOutputSimple},
                          {"SimpleOutput=", kOutputNormal},
                          {"", kOutputNormal},
                          {"ExportCSV=1&SimpleOutput=1", kOutputCSV}};
    for (const Case& c : cases) {
        URLParameters parameters;
        parameters.ParseQueryString(c.query);
        // One writer serves all the rows, so the call must also set the mode back: the third row
        // expects normal right after the second left it simple.
        writer_.SetOutputModeFromParameters(parameters);
        EXPECT_EQ(writer_.GetOutputMode(), c.mode) << c.query;
    }
    URLParameters twice;
    twice.ParseQueryString("ExportCSV=1&ExportCSV=0");
    EXPECT_THROW(writer_.SetOutputModeFromParameters(twice), MoreThanOneURLValue);
}

TEST_F(WebReportsHTMLTest, HiddenParametersLeaveOutCredentials) {
    URLParameters parameters;
    // Names are matched with their case: "Username" is dropped while "username" is kept as an
    // ordinary parameter. The repeated "a" must give two inputs, in the order sent.
    parameters.ParseQueryString("a=1&a=2&Password=p&username=u&Username=U");
    writer_.WriteHiddenRequestParameters(parameters);
    EXPECT_EQ(Take(),
              "<input type=hidden name=\"a\" value=\"1\"><input type=hidden name=\"a\" value=\"2\">"
              "<input type=hidden name=\"username\" value=\"u\">");
}

TEST_F(WebReportsHTMLTest, ResponseHeadCarriesCookies) {
    CookieJar cookies;
    cookies.AddCookie(Cookie("a", "1"));
    cookies.AddCookie(Cookie("b", "2"));
    writer_.WriteResponseHead(cookies, "text/html");
    // The security headers come from the writer itself, so this pins their place, after the
    // cookies and before the content type, and not their wording.
    EXPECT_EQ(Take(),
              "HTTP/1.0 200 OK\r\nSet-Cookie: a=1; HttpOnly; SameSite=Lax\r\n"
              "Set-Cookie: b=2; HttpOnly; SameSite=Lax\r\n" +
                  writer_.SecurityHeaders() + "Content-type: text/html\r\n\r\n");
    // With the HTTP head omitted, as for a page that goes into a file, both head methods must
    // write nothing, cookies included.
    MemoryClientWriter fileClient;
    WebReportsHTML file(fileClient);
    file.SetOmitHTTPHead(true);
    file.WriteResponseHead(cookies, "text/html");
    file.WriteHTMLResponseHead();
    EXPECT_EQ(fileClient.Output(), "");
}

TEST_F(WebReportsHTMLTest, StripedCells) {
    // Empty class names select the wr_ defaults. The class changes with StartStripedRow, not with
    // each cell: the cell marked x=1 comes two row starts after the table start and is even again.
    writer_.StartStripedTable("", "", "");
    writer_.StartStripedCell("");
    writer_.StartStripedRow("");
    writer_.StartStripedCell("");
    writer_.StartStripedRow("");
    writer_.StartStripedCell("x=1");
    const std::string page = Take();
    EXPECT_NE(page.find("<td  class=\"wr_evenRowCell\" >"), std::string::npos);
    EXPECT_NE(page.find("<td  class=\"wr_oddRowCell\" >"), std::string::npos);
    EXPECT_NE(page.find("<td  class=\"wr_evenRowCell\" x=1>"), std::string::npos);
}

TEST_F(WebReportsHTMLTest, ResultCounts) {
    // A total of zero takes the plural and has no range, which leaves the space before the
    // bracket.
    writer_.WriteResultCount(ResultPager(0, 10, 1, false), "report", "reports");
    EXPECT_EQ(Take(), "<i>(0 reports found. )</i>");
    writer_.WriteResultCount(ResultPager(25, 10, 2, false), "report", "reports");
    EXPECT_EQ(Take(), "<i>(25 reports found. Displaying reports 11-20)</i>");
    writer_.WriteResultCount(ResultPager(1, 10, 1, true), "report", "reports");
    EXPECT_EQ(Take(), "<i>(1 report found. Displaying all results)</i>");
    // Page 3 at 10 a page starts at row 2 * 10 + 1 = 21, which is also the last. The range holds
    // one row and takes the singular, while the total of 21 keeps the plural.
    writer_.WriteResultCount(ResultPager(21, 10, 3, false), "report", "reports");
    EXPECT_EQ(Take(), "<i>(21 reports found. Displaying report 21-21)</i>");
}

TEST_F(WebReportsHTMLTest, LinksEncodeTheirIdentifiers) {
    // The database name is encoded by itself, joined to the ID by a slash and encoded again: the
    // space becomes %20 and then %2520, the slash only %2f. The link text is HTML-escaped instead.
    EXPECT_EQ(MakeComputerLink(kOutputNormal, "My DB", 12, "", "pc<1>").Markup(),
              "<a href=\"/webreports?page=SingleComputerReport&ComputerName=My%2520DB%2f12\" >pc&lt;1&gt;</a>");
    EXPECT_EQ(MakeActionLink(kOutputNormal, "x=1", "db", 7, "").Markup(),
              "<a href=\"/webreports?page=SingleActionReport&ActionID=db%2f7&x=1\" >7</a>");
    EXPECT_EQ(MakeScheduledActivityLink(kOutputCSV, "", 3, "").Markup(), "3");
}

TEST_F(WebReportsHTMLTest, RedirectPage) {
    URLParameters parameters;
    parameters.ParseQueryString("page=Main&Username=u&Password=secret");
    writer_.WriteRedirectPage("f", parameters);
    const std::string page = Take();
    // Looks through the whole page, so the password may appear neither in the hidden inputs nor in
    // the link for browsers without scripts.
    EXPECT_EQ(page.find("secret"), std::string::npos) << page;
    EXPECT_NE(page.find("webreports/?page=Main"), std::string::npos);
    EXPECT_NE(page.find("<BODY onload=\"document.f.submit()\">"), std::string::npos);
    writer_.SetOutputMode(kOutputCSV);
    writer_.WriteRedirectPage("f", parameters);
    EXPECT_EQ(Take(), "");
}

// The paging line posts each page's parameters through an invisible form;
// the go-to form carries them too; a posted login never travels on.
TEST_F(WebReportsHTMLTest, PagingControls) {
    // CommentResultPage is already present here, so each link must replace its value, not add a
    // second one. The q value decodes to <b> and has to come out escaped.
    URLParameters parameters;
    parameters.ParseQueryString("page=X&CommentResultPage=3&Username=u&Password=secret&q=%3Cb%3E");
    struct Case {
        const char* what;
        std::int32_t total, perPage, page;
        std::vector<std::pair<const char*, const char*>> links;  // text, query ("" absent)
        std::vector<const char*> present, absent;
    };
    // Number links reach ten pages either side of the current one: page 13 of 40 links 3 to 23,
    // page 1 stops at 11 and page 25 of 25 begins at 15. The current page is large text without a
    // link, and a single page or an empty result gets no controls.
    const std::vector<Case> cases = {
        {"the middle page",
         50,
         10,
         3,
         {{"Prev", "CommentResultPage=2&page=X&q=&lt;b&gt;"},
          {"Next", "CommentResultPage=4&page=X&q=&lt;b&gt;"},
          {"1", "CommentResultPage=1&page=X&q=&lt;b&gt;"},
          {"5", "CommentResultPage=5&page=X&q=&lt;b&gt;"},
          {"3", ""},
          {"6", ""}},
         {"<font size=\"5\">3</font>", "name=\"GotoPageForm\"", "value=\"3\" id=\"CommentResultPage\"",
          "<u><b>Prev</b></u>"},
         {"secret", "Username", "q=<b>"}},
        {"the first page of 25",
         250,
         10,
         1,
         {{"Prev", ""},
          {"11", "CommentResultPage=11&page=X&q=&lt;b&gt;"},
          {"12", ""},
          {"Next", "CommentResultPage=2&page=X&q=&lt;b&gt;"}},
         {},
         {}},
        {"the last page of 25",
         250,
         10,
         25,
         {{"Next", ""},
          {"14", ""},
          {"15", "CommentResultPage=15&page=X&q=&lt;b&gt;"},
          {"Prev", "CommentResultPage=24&page=X&q=&lt;b&gt;"}},
         {"<font size=\"5\">25</font>"},
         {}},
        {"page 13 of 40",
         400,
         10,
         13,
         {{"2", ""},
          {"3", "CommentResultPage=3&page=X&q=&lt;b&gt;"},
          {"23", "CommentResultPage=23&page=X&q=&lt;b&gt;"},
          {"24", ""}},
         {},
         {}},
        {"a page beyond the last shows the last", 50, 10, 9, {{"Next", ""}}, {"<font size=\"5\">5</font>"}, {}},
        {"one page", 10, 10, 1, {}, {}, {"GotoPageForm", "<table"}},
        {"no rows", 0, 10, 1, {}, {}, {"GotoPageForm"}},
    };
    for (const Case& c : cases) {
        // A writer writes the form for a key only once, so each case needs its own for its links'
        // forms to be in the output it reads.
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        WritePagingControls(writer, parameters, ResultPager(c.total, c.perPage, c.page, false), "Comment");
        const std::string& written = client.Output();
        for (const auto& [text, query] : c.links)
            EXPECT_EQ(PostedLinkQuery(written, text), query) << c.what << ": " << text << "\n" << written;
        for (const char* text : c.present)
            EXPECT_NE(written.find(text), std::string::npos) << c.what << ": " << text << "\n" << written;
        for (const char* text : c.absent) EXPECT_EQ(written.find(text), std::string::npos) << c.what << ": " << text;
    }
    // Prev and the previous page's number share one form, as do Next and
    // the next page's.
    {
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        WritePagingControls(writer, parameters, ResultPager(50, 10, 3, false), "Comment");
        std::map<std::string, std::string> forms;
        for (const PostedLink& link : ReadPostedLinks(client.Output())) forms[link.text] = link.form;
        // From page 3, Prev and "2" both post page 2, and Next and "4" both post page 4, so one
        // form serves each pair; "1" posts another value and needs its own.
        EXPECT_EQ(forms["Prev"], forms["2"]);
        EXPECT_EQ(forms["Next"], forms["4"]);
        EXPECT_NE(forms["1"], forms["2"]);
    }
    // Nothing outside the normal framed page.
    writer_.SetOutputMode(kOutputPrintable);
    // Page 2 of 5 would have controls in normal mode, so the empty output here is due to the
    // printable mode alone.
    WritePagingControls(writer_, parameters, ResultPager(50, 10, 2, false), "");
    EXPECT_EQ(Take(), "");
}

}  // namespace
