#include "WebReports/Web/Html/ForeignHtml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> kOwnOrigins = {"http://reports.example:52380", "http://127.0.0.1:8080"};

std::string Sanitized(const std::string& html) { return SanitizeForeignHtml(html, {kOwnOrigins, "", {}}).markup; }

struct ForeignCase {
    const char* what;
    const char* html;
    const char* expected;
};

// What someone else's markup becomes: what is shown stays, what reaches out
// goes (each channel that no frame policy governs among them).
const ForeignCase kForeignCases[] = {
    {"text, tables and styles stay",
     "<p class=\"x\" style=\"color:red\">A &amp; B</p><table border=1><tr>"
     "<td colspan=2>c</td></tr></table>",
     "<p class=\"x\" style=\"color:red\">A &amp; B</p><table border=\"1\"><tr><td colspan=\"2\">c</td></tr></table>"},
    {"scripts go, with their text", "<p>a</p><script>new RTCPeerConnection({})</script><p>b</p>", "<p>a</p><p>b</p>"},
    {"speculation rules are a script", "<script type=\"speculationrules\">{\"prerender\":[]}</script>x", "x"},
    {"event attributes and javascript: links go",
     "<a href=\"javascript:open('http://h/')\" onclick=\"open()\">t</a><img src=x onerror=\"open()\">",
     "<a title=\"javascript:open('http://h/')\">t</a><img src=\"x\">"},
    {"resource hints go",
     "<link rel=preconnect href=\"https://a.evil\"><link rel=dns-prefetch href=//b.evil>"
     "<link rel=prefetch href=/x><link rel=prerender href=/y><link rel=preload href=/z>",
     ""},
    {"a style sheet that is also a hint goes", "<link rel=\"stylesheet preconnect\" href=\"/s.css\">", ""},
    {"this server's style sheet stays, its rel as it was judged",
     "<link rel=\"StyleSheet\" href=\"/css/r.css\" type=\"text/css\"><link rel=\"stylesheet \" href=\"/a.css\">",
     "<link rel=\"stylesheet\" href=\"/css/r.css\" type=\"text/css\"><link rel=\"stylesheet\" href=\"/a.css\">"},
    {"another host's style sheet goes", "<link rel=stylesheet href=\"http://evil.example/s.css\">", ""},
    {"frames, objects, forms and media go",
     "<iframe src=\"/f\"></iframe><object data=\"/o\">o</object><embed src=\"/e\"><form action=\"/p\">in form<input "
     "name=d value=v><textarea>t</textarea><select><option>s</option></select></form><video "
     "poster=\"/p\"><source src=\"/v\"></video><svg><image href=\"/i\"/></svg>",
     "in form"},
    {"meta refresh and a base elsewhere go",
     "<meta http-equiv=refresh content=\"0;url=http://evil/\"><base href=\"http://evil/\">x", "x"},
    {"a base of this server stays", "<base href=\"http://reports.example:52380/sites/a/\">x",
     "<base href=\"http://reports.example:52380/sites/a/\">x"},
    {"a link elsewhere keeps its text and shows its address, to read and copy",
     "<a href=\"https://vendor.example/kb?d=SIM-1000\" target=_blank ping=\"http://p/\">the <b>article</b></a>"
     "<a href=\" https://v.example/\">https://v.example/</a><a href=\"//h.example/x\"><img src=\"/i.gif\"></a>",
     "<a title=\"https://vendor.example/kb?d=SIM-1000\">the <b>article</b> (https://vendor.example/kb?d=SIM-1000)</a>"
     "<a title=\" https://v.example/\">https://v.example/</a>"
     "<a title=\"//h.example/x\"><img src=\"/i.gif\"> (//h.example/x)</a>"},
    {"links within this server stay: to its pages in the window, to a place of the content in the frame's own "
     "document, to its files in the frame",
     "<a href=\"/webreports?page=X\">a</a><a href=\"http://127.0.0.1:8080/x\">b</a><a href=\"#s\">c</a>"
     "<a href=\"HTTP://Reports.Example:52380\">d</a><a href=\"about:srcdoc#t\">e</a>",
     "<a href=\"/webreports?page=X\" target=\"_top\">a</a><a href=\"http://127.0.0.1:8080/x\">b</a>"
     "<a href=\"about:srcdoc#s\">c</a><a href=\"HTTP://Reports.Example:52380\" target=\"_top\">d</a>"
     "<a href=\"about:srcdoc#t\">e</a>"},
    {"an address that only starts like this server's is another host's",
     "<img src=\"http://reports.example:52380@evil.example/i\"><img src=\"http://reports.example:523800/i\">"
     "<img src=\"//evil.example/i\"><img src=\"\\\\evil.example/i\"><img src=\" java\tscript:x\">",
     "<img><img><img><img><img>"},
    {"pictures of this server and data: stay",
     "<img src=\"/images/a.gif\" alt=\"a\"><img src=\"data:image/gif;"
     "base64,R0lG\" width=1>",
     "<img src=\"/images/a.gif\" alt=\"a\"><img src=\"data:image/gif;base64,R0lG\" width=\"1\">"},
    {"a link to data: goes", "<a href=\"data:text/html,x\">d</a>", "<a title=\"data:text/html,x\">d</a>"},
    {"style rules stay, and cannot end their element",
     "<style>p::after { content: \"</p><script>x()</script>\" }</style>",
     "<style>p::after { content: \"\\3c /p>\\3c script>x()\\3c /script>\" }</style>"},
    {"a style element ends where the browser ends it", "<style>p {} /* </style><script>x()</script> */",
     "<style>p {} /* </style> */"},
    {"a noscript's fallback is shown, the html, head and body are left out",
     "<html><head><title>T</title></head><body><noscript><b>no script</b></noscript></body></html>",
     "<b>no script</b>"},
    {"comments and processing instructions go", "<!-- <img src=http://evil/> --><?x y?><p>p</p>", "<p>p</p>"},
    {"a whole document's head stays in place",
     "<!DOCTYPE html><html><head><link rel=stylesheet href=/r.css><title>T</title><script src=/s.js></script>"
     "</head><body class=k>x</body></html>",
     "<link rel=\"stylesheet\" href=\"/r.css\">x"},
    {"quotes and markup characters of values are escaped", "<p title='a\"b&lt;c' id=\"i\">&lt;script&gt;</p>",
     "<p title=\"a&quot;b&lt;c\" id=\"i\">&lt;script&gt;</p>"},
    {"bytes of any page encoding pass as they came", "<p>caf\xc3\xa9 \xe9</p>", "<p>caf\xc3\xa9 \xe9</p>"},
    {"a character beyond the bytes is a numeric reference", "<p>&euro;</p>", "<p>&#8364;</p>"},
    {"what follows an element without content stays", "<embed src=\"/e\"><p>after</p>a<wbr>b<source src=/s>c",
     "<p>after</p>a<wbr>bc"},
    {"what a left-out element held stays where the parser puts it",
     "<table><tr><td><m><tr><td>b</td></tr></m></td></tr></table><b><m><center>c</center></m></b>",
     "<table><tr><td></td></tr><tr><td>b</td></tr></table><b></b><center>c</center>"},
    {"a base that names a place of the document goes", "<base href=\"about:srcdoc#x\">x", "x"},
    {"empty content is empty", "", ""},
};

TEST(ForeignHtmlTest, KeepsWhatIsShownAndDropsWhatReachesOut) {
    for (const ForeignCase& entry : kForeignCases) EXPECT_EQ(Sanitized(entry.html), entry.expected) << entry.what;
}

// The output is read by the browser again: what it makes of it is what the
// sanitizer wrote, so sanitizing it once more changes nothing.
TEST(ForeignHtmlTest, ItsOwnOutputPassesUnchanged) {
    for (const ForeignCase& entry : kForeignCases) {
        const std::string once = Sanitized(entry.html);
        EXPECT_EQ(Sanitized(once), once) << entry.what;
    }
}

// A link of this server opens in the whole window when it names a page
// (which no frame may hold) or a site's files, as the server's dispatch
// reads the address against the frame's base; it stays in the frame when it
// names a file of the server's root.
TEST(ForeignHtmlTest, LinksToPagesOpenInTheWindow) {
    struct LinkCase {
        const char* base;
        const char* href;
        bool window;
    };
    const LinkCase cases[] = {
        {"", "/webreports?page=Main", true},
        {"", "/WebReports?page=Main", true},
        {"", "/", true},
        {"", "?page=Main", true},
        {"", "webreports?page=Main", true},
        {"", "http://reports.example:52380/?page=Main", true},
        {"", "http://reports.example:52380", true},
        {"", "/%77ebreports?page=Main", true},
        {"", "/JavaScript/ToggleDisplay.js", false},
        {"", "/ReportFiles/7/more.html", false},
        {"", "/webreports/more.html", false},
        {"", "\\webreports", true},
        {"http://reports.example:52380/ReportFiles/7/", "more.html", false},
        {"http://reports.example:52380/ReportFiles/7/", "../../webreports?page=Main", true},
        {"http://reports.example:52380/ReportFiles/7/", "?page=Main", false},
        {"http://reports.example:52380/PatchelFiles/Site/3/", "more.html", true},
        {"http://reports.example:52380/PatchelFiles/Site/3/", "img/a.gif", true},
        {"http://reports.example:52380/PatchelFiles/Site/3/", "../../../ReportFiles/7/x.html", false},
        {"http://reports.example:52380/PatchelFiles/Site/3/", "%2e%2e/%2e%2e/%2e%2e/ReportFiles/7/x.html", false},
        {"http://reports.example:52380/PatchelFiles/Site/3/", "/webreports?page=Main", true},
        {"", "/PatchelFiles/Site/3/x.html", true},
        {"", "/ReportFiles/7/x.html%2F..%2F..%2F..%2FPatchelFiles/x", false},
    };
    for (const LinkCase& entry : cases) {
        const std::string markup = "<a href=\"" + std::string(entry.href) + "\">x</a>";
        const std::string sanitized = SanitizeForeignHtml(markup, {kOwnOrigins, entry.base, {}}).markup;
        EXPECT_EQ(sanitized.find(" target=\"_top\"") != std::string::npos, entry.window)
            << entry.base << " " << entry.href << ": " << sanitized;
        EXPECT_NE(sanitized.find("href="), std::string::npos) << sanitized;
    }
}

TEST(ForeignHtmlTest, SaysWhetherItLeftScriptsOut) {
    const ForeignHtmlPlace place{kOwnOrigins, "", {}};
    for (const char* scripted :
         {"<script>x()</script>", "<p onclick=\"x()\">p</p>", "<a href=\" JavaScript:x()\">a</a>",
          "<div onmouseover=\"x()\">b</div>", "<svg><script>x()</script></svg>",
          "<html><head><title>T</title></head><body onload=\"x()\"><p>p</p></body></html>",
          "<!DOCTYPE html><HTML onpageshow=\"x()\"><BODY>p</BODY></HTML>", "text<body onload=x()>late body"})
        EXPECT_TRUE(SanitizeForeignHtml(scripted, place).scriptsLeftOut) << scripted;
    for (const char* plain : {"<p>script</p>", "<a href=\"/js/x.js\">x.js</a>", "<noscript>n</noscript>",
                              "<html><body class=\"one\">online</body></html>"})
        EXPECT_FALSE(SanitizeForeignHtml(plain, place).scriptsLeftOut) << plain;
}

// Relative pictures and style sheets come from the reader of the files
// beside the content, as it gives them (a data: address, or nothing);
// addresses of the server's root and other places stay addresses.
TEST(ForeignHtmlTest, ReadsRelativePicturesFromTheFilesBesideIt) {
    std::vector<std::string> asked;
    const ForeignHtmlPlace place{kOwnOrigins, "http://reports.example:52380/PatchelFiles/S/1/",
                                 [&asked](std::string_view address) {
                                     asked.emplace_back(address);
                                     return address == "missing.gif" ? std::string() : "data:image/gif;base64,R0lG";
                                 }};
    EXPECT_EQ(SanitizeForeignHtml("<img src=\" pic.gif\" alt=a><img src=\"missing.gif\"><img src=\"/images/x.gif\">"
                                  "<table background=\"sub/bg.png\"><tr><td>c</td></tr></table>"
                                  "<link rel=stylesheet href=\"site.css\"><link rel=stylesheet href=\"gone.css\">"
                                  "<a href=\"page.html\">p</a>",
                                  place)
                  .markup,
              "<img src=\"data:image/gif;base64,R0lG\" alt=\"a\"><img><img src=\"/images/x.gif\">"
              "<table background=\"data:image/gif;base64,R0lG\"><tr><td>c</td></tr></table>"
              "<link rel=\"stylesheet\" href=\"data:image/gif;base64,R0lG\">"
              "<link rel=\"stylesheet\" href=\"data:image/gif;base64,R0lG\">"
              "<a href=\"page.html\" target=\"_top\">p</a>");
    EXPECT_EQ(asked, (std::vector<std::string>{"pic.gif", "missing.gif", "sub/bg.png", "site.css", "gone.css"}));
    // A base names a folder or a page, never a picture to read; the url()s
    // of styles are read as pictures are.
    asked.clear();
    EXPECT_EQ(SanitizeForeignHtml("<base href=\"pic.gif\"><style>@font-face{src:url( 'f.woff' )} b{background:"
                                  "URL(/images/a.gif)}</style><p style=\"background:url(bg.png)\">p</p>",
                                  place)
                  .markup,
              "<base href=\"pic.gif\"><style>@font-face{src:url(\"data:image/gif;base64,R0lG\")} "
              "b{background:URL(/images/a.gif)}</style><p style=\"background:url(&quot;data:image/gif;base64,R0lG"
              "&quot;)\">p</p>");
    EXPECT_EQ(asked, (std::vector<std::string>{"f.woff", "bg.png"}));
}

// What a style sheet's url()s name is read by the reader; other addresses,
// and those it gives nothing for, stay as written, as does broken CSS.
TEST(ForeignHtmlTest, InlinesTheRelativeFilesOfStyleRules) {
    const ForeignFileReader reader = [](std::string_view address) {
        return address == "gone.png" ? std::string() : "data:x;base64," + std::string(address);
    };
    const struct {
        const char* css;
        const char* expected;
    } cases[] = {
        {"a{b:url(x.png)} c{d:url(\"sub/y.woff\") format('woff')}",
         "a{b:url(\"data:x;base64,x.png\")} c{d:url(\"data:x;base64,sub/y.woff\") format('woff')}"},
        {"a{b:url(gone.png)}", "a{b:url(gone.png)}"},
        {"a{b:url(http://elsewhere.example/x.png);c:url(/root.png);d:url(data:image/gif;base64,R0)}",
         "a{b:url(http://elsewhere.example/x.png);c:url(/root.png);d:url(data:image/gif;base64,R0)}"},
        {"a{b:url(x.png", "a{b:url(x.png"},
        {"", ""},
    };
    for (const auto& entry : cases) EXPECT_EQ(InlineStyleFiles(entry.css, reader), entry.expected) << entry.css;
}

// The files a content names: every relative address of a link, a picture,
// a style sheet, a background or a style, also in what is not shown.
TEST(ForeignHtmlTest, ListsTheRelativeFilesItNames) {
    EXPECT_EQ(RelativeFileAddresses("<a href=\"more.html#top\">m</a><img src=\" pic.gif\"><link rel=stylesheet "
                                    "href=\"s.css?v=2\"><table background=\"bg.png\"><tr><td>c</td></tr></table>"
                                    "<style>p{background:url(sub/p.png)}</style><p style=\"x:url('q.png')\">p</p>"
                                    "<script src=\"run.js\"></script><a href=\"/webreports\">w</a>"
                                    "<a href=\"http://h.example/x\">h</a><a href=\"#place\">p</a>"
                                    "<img src=\"data:image/gif;base64,R0\"><a href=\"../up.txt\">u</a>"),
              (std::vector<std::string>{"more.html", "pic.gif", "s.css", "bg.png", "sub/p.png", "q.png", "run.js",
                                        "../up.txt"}));
}

TEST(ForeignHtmlTest, DeepNestingEndsWithinItsBound) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<div>";
    deep += "x";
    const std::string sanitized = Sanitized(deep);
    EXPECT_EQ(sanitized.find("<script"), std::string::npos);
    EXPECT_LT(sanitized.size(), deep.size() * 3);
}

}  // namespace
