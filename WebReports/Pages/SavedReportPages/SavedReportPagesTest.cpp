/*
 * Drives the saved-report pages through the router's dispatch against a test reporting database,
 * then checks both the HTML or redirect that comes back and the rows that were stored. The fixture
 * keeps one context, one user and one database for a whole test, so log-ins, reports and settings
 * carry over from one request to the next and the expected row counts add up along the way. A
 * request changes something only when it is sent with the form token of the current login, which
 * is why most changes are tried by a link first or checked against the count. The last fixture
 * calls the custom-report editor directly instead of going through the router.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/SavedReports/WebReport.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/SavedReportPages/SavedReportPages.h"
#include "WebReports/Web/FormTokens/FormTokensInternal.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/Router/Dispatch.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SavedReportPagesTest : public ReportingDatabaseTest {
protected:
    void SetUp() override {
        // The settings keys have to exist before Reload reads them, and both come before the first
        // page is dispatched.
        CreateWebReportsSettingsKeys("127.0.0.1");
        WebReportsConfiguration::Instance().Reload();
        InstallSavedReportPages();
        // Only "root" starts with 'r', so the last argument is true for that one user; ann and bob
        // are ordinary users.
        for (const char* name : {"ann", "bob", "root"}) database_.AddUser(name, "no login", name[0] == 'r');
        LogIn("ann", false);
    }
    // Replaces user_ as a whole, so settings made on it before, such as ReadOnlyUser or
    // ResultsPerPage, are gone after the next log-in. The name need not be in the database: a test
    // below logs in "carl", who was never added. Whether the user is an administrator comes from
    // the argument, not from the user's row.
    void LogIn(const std::string& name, bool administrator, bool readOnly = false) {
        user_ = WebReportsUser::ForNameAndAdmin(name, administrator);
        if (readOnly) user_.SetSetting("ReadOnlyUser", "1");
        context_.SetUser(name, "session of " + name);
    }
    // How a request reaches the server: as a posted form carrying the login's token, or as a plain
    // link without one.
    enum class Sent { WithToken, ByLink };
    // Takes the parameters by value, so a test can send the same form twice, once by link and once
    // with the token, whatever the dispatch does to its copy.
    std::string Page(URLParameters parameters, Sent sent = Sent::ByLink) {
        // Set again on every call: a token posted by one request must not count for the next. It
        // is fetched from the context at this point, so it belongs to whoever logged in last.
        context_.SetPostedFormToken(sent == Sent::WithToken ? GetFormToken(context_) : std::string());
        CookieJar cookies;
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        DispatchPage(writer, context_, parameters, user_, cookies, false);
        return client.Output();
    }
    std::string Page(const std::string& query, Sent sent = Sent::ByLink) {
        URLParameters parameters;
        parameters.ParseQueryString(query);
        return Page(parameters, sent);
    }
    StoredReportStore& Store() { return database_.GetStoredReportStore(); }
    // A report stored directly, for the user named.
    std::int32_t Add(const std::string& owner, const std::string& name, bool isPublic,
                     std::int32_t type = WebReport::kTemplate) {
        WebReport report;
        report.name = name;
        report.isPublic = isPublic;
        report.type = type;
        report.category = "Cat " + name;
        // Only a template has a query to re-create its page; an external link keeps its URL in
        // data and a custom report its HTML.
        report.urlParameters = type == WebReport::kTemplate ? "ReportType=sc&page=CreateNewReport2" : "";
        report.data = type == WebReport::kExternal ? "https://example.com/" + name : "<p>" + name + "</p>";
        Store().AddReport(report, WebReportsUser::ForName(owner), context_);
        // The id is read after AddReport, which fills it in on the object passed to it.
        return StoredReportNumber(report.id);
    }
    // Lists the names in the shared list as an administrator gets it; the second list is needed
    // for the call but not looked at. The tests that compare the result store their reports as
    // public.
    std::vector<std::string> StoredNames() {
        std::vector<WebReport> shared;
        std::vector<WebReport> own;
        Store().EnumerateReports(shared, own, WebReportsUser::ForNameAndAdmin("root", true));
        std::vector<std::string> names;
        for (const WebReport& report : shared) names.push_back(report.name);
        return names;
    }
    // Counts the table's rows directly, whatever their owner or visibility, so "nothing was
    // stored" does not depend on what a user may see.
    std::size_t StoredCount() {
        return static_cast<std::size_t>(std::stoi(fixture_.QueryText("select count(*) from WEBREPORTS")));
    }
    // The form the import page posts. The content type travels with the file's own value, and the
    // file name is a separate parameter, so a test can make the two disagree with the chosen
    // format or leave the name empty. No SaveReportName is added: a test that needs one adds it
    // itself.
    URLParameters Import(const std::string& content, const std::string& contentType, const std::string& format,
                         const std::string& fileName = "report.vntwrpt") {
        URLParameters form;
        form.AddValue("page", "ImportReport");
        form.AddValue("addreport", "1");
        form.AddValue("xmlReport", content, contentType);
        form.AddValue("wr__filename", fileName);
        form.AddValue("ReportFormat", format);
        form.AddValue("SaveReportPublic", "1");
        return form;
    }

    TemporaryInstallationRoot root_;
    // Declared before context_, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the context never outlives the state it refers to.
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, &database_};
    WebReportsUser user_;
};

}  // namespace

TEST_F(SavedReportPagesTest, SavingReportsAndTheRules) {
    // From a report page's "Store Report": a template that re-creates it.
    std::string page = Page("page=SaveReport&oldPage=CreateNewReport2&ReportType=sc&ReportName=All%20Computers");
    // Without SaveReportSubmit the page only shows its form; the hidden input makes the next post
    // a real save.
    EXPECT_TRUE(Contains(page, "name=\"SaveReportName\""));
    EXPECT_TRUE(Contains(page, "name=\"SaveReportSubmit\" value=\"1\""));
    const std::string save =
        "page=SaveReport&oldPage=CreateNewReport2&ReportType=sc&ReportName=All%20Computers&SaveReportSubmit=1"
        "&SaveReportName=Weekly&SaveReportPublic=1&ReportDescription=%20%20Every%20week%20%20&SortColumn=0-1"
        "&ColumnSortOrder=-0";
    EXPECT_TRUE(Contains(Page(save), "nothing was changed"));  // a link never stores
    page = Page(save, Sent::WithToken);
    EXPECT_TRUE(Contains(page, "Location: /webreports?page=StoredReport&PublicSortColumn=0-1")) << page;
    // Exactly one name: the request sent by link above left no row behind.
    ASSERT_EQ(StoredNames(), std::vector<std::string>{"Weekly"});
    const WebReport stored = ParseWebReportXML(fixture_.QueryText("select ReportXML from WEBREPORTS"));
    // What is left of the request: the save form's own fields and ReportName are dropped, and
    // oldPage=CreateNewReport2 takes the place of page=SaveReport. The names come out in byte
    // order, capitals first, so "page" is last.
    EXPECT_EQ(stored.urlParameters, "ColumnSortOrder=-0&ReportType=sc&SortColumn=0-1&page=CreateNewReport2");
    // "%20%20Every%20week%20%20" loses the blanks at both ends but keeps the one inside.
    EXPECT_EQ(stored.description, "Every week");
    EXPECT_EQ(stored.category, "All Computers");  // the kind of the page it re-creates

    // The rules, each refused with its message and nothing stored.
    WebReportsConfiguration::Instance().SetReportsValue("AllowUserReport", "0");
    struct Rule {
        std::string query;
        std::string message;
    };
    // Each request reaches the rule named by its message, and the order of the rules matters: the
    // blank name and the public report also lack an oldPage, yet the page rule, which comes last,
    // is not the one reported. The public report is refused because AllowUserReport is now 0; the
    // same flag passed for "Weekly". The name of 129 characters is one over the limit, and "HTTP"
    // shows that the scheme is compared with its case.
    const Rule rules[] = {
        {"SaveReportName=" + std::string(129, 'n'), "The report name cannot be longer than 128 characters."},
        {"SaveReportName=", "The report name cannot be blank."},
        {"SaveReportName=x&SaveReportPublic=1", "You do not have sufficient privileges to save a public report."},
        {"SaveReportName=x&IsExternal=1", "The external URL cannot be blank."},
        {"SaveReportName=x&IsExternal=1&ReportData=ftp%3A%2F%2Fexample.com", "The external URL must start with"},
        {"SaveReportName=x&IsExternal=1&ReportData=HTTP%3A%2F%2Fexample.com", "The external URL must start with"},
        {"SaveReportName=x&oldPage=DeleteUser&UsernameToDelete=bob", "The report page &quot;DeleteUser&quot;"},
        {"SaveReportName=x&oldPage=SaveReport", "cannot be saved."},
        {"SaveReportName=x", "The report page &quot;&quot; cannot be saved."},
    };
    for (const Rule& rule : rules) {
        // Sent with the token, so that a refusal comes from the rule and not from the token check.
        page = Page("page=SaveReport&SaveReportSubmit=1&" + rule.query, Sent::WithToken);
        // On a failure prints the last 3000 characters, where the form is. The test on the size
        // keeps the unsigned subtraction from wrapping round: a page of 3200 characters starts at
        // 200, one of 1000 at 0.
        EXPECT_TRUE(Contains(page, rule.message)) << rule.query << "\n"
                                                  << page.substr(page.size() > 3000 ? page.size() - 3000 : 0);
    }
    // With AllowUserReport at 0 an ordinary user gets this sentence in place of the choice between
    // public and private.
    EXPECT_TRUE(Contains(Page("page=SaveReport"), "This report will be private."));
    EXPECT_EQ(StoredCount(), 1u);
    // A password that came with the page's parameters is never stored.
    EXPECT_TRUE(Contains(Page("page=SaveReport&SaveReportSubmit=1&SaveReportPublic=0&SaveReportName=NoSecret"
                              "&oldPage=CreateNewReport2&DBPassword=secret",
                              Sent::WithToken),
                         "Location:"));
    EXPECT_FALSE(Contains(fixture_.QueryText("select string_agg(ReportXML, '') from WEBREPORTS"), "secret"));
    // 128 characters pass; an external link; a copy keeps the copied parameters.
    EXPECT_TRUE(Contains(Page("page=SaveReport&SaveReportSubmit=1&SaveReportPublic=0&oldPage=Main&SaveReportName=" +
                                  std::string(128, 'n'),
                              Sent::WithToken),
                         "Location:"));
    // An external link needs no oldPage: the page rule is for templates only. SaveReportPublic is
    // left out, so the report keeps the visibility a new one starts with.
    EXPECT_TRUE(Contains(Page("page=SaveReport&SaveReportSubmit=1&IsExternal=1&SaveReportName=Site&ReportData="
                              "https%3A%2F%2Fexample.com%2F",
                              Sent::WithToken),
                         "Location:"));
    // Patchel Progress asks first how its Patchels are chosen on opening.
    page = Page("page=SaveReport&oldPage=PatchelProgressReport&PatchelParam=1");
    // Without PreviouslyStored the save page stops at this question, before it reads any of the
    // save fields.
    EXPECT_TRUE(Contains(page, "Please select the way the report should be created on load")) << page;
    // PreviouslyStored=1 marks the question as answered, so the same page now goes on to save.
    EXPECT_TRUE(Contains(Page("page=SaveReport&oldPage=PatchelProgressReport&PreviouslyStored=1&IncludeRecent=5"
                              "&SaveReportSubmit=1&SaveReportPublic=0&SaveReportName=Progress",
                              Sent::WithToken),
                         "Location:"));
    const std::int32_t bobs = Add("bob", "Bobs", false);
    // Another user's private report cannot be copied by its number.
    page = Page("page=SaveReport&ReportID=" + std::to_string(bobs) + "&SaveReportSubmit=1&SaveReportName=Stolen",
                Sent::WithToken);
    // The report is not open to ann, so nothing is copied and the request is handled as a new
    // template without an oldPage. Hence the empty page name in the message, which says nothing of
    // the report with that number.
    EXPECT_TRUE(Contains(page, "The report page &quot;&quot; cannot be saved."));
    // Read-only users are refused by the router, and by the rule on import.
    LogIn("carl", false, true);
    EXPECT_TRUE(Contains(Page("page=SaveReport&SaveReportSubmit=1&SaveReportName=r&oldPage=Main", Sent::WithToken),
                         "As a Read-Only user"));
    EXPECT_EQ(StoredCount(), 6u);
}

TEST_F(SavedReportPagesTest, SectionsSortAndPageApart) {
    // No report at all: the title area and the buttons only.
    std::string page = Page("page=StoredReport");
    EXPECT_TRUE(Contains(page, "Report Management"));
    EXPECT_TRUE(Contains(page, "Import Report"));
    EXPECT_FALSE(Contains(page, "Public Reports"));
    EXPECT_FALSE(Contains(page, "My Reports"));
    // Beta is stored before Alpha, so finding Alpha first below shows that the page sorts and does
    // not just list rows as they were added.
    for (const char* name : {"Beta", "Alpha"}) Add("bob", name, true);
    for (const char* name : {"Delta", "Gamma"}) Add("ann", name, false);
    // The first text has to be present. npos is the largest position, so a page that lacks the
    // second text passes as well.
    const auto before = [](const std::string& text, const char* first, const char* second) {
        return text.find(first) != std::string::npos && text.find(first) < text.find(second);
    };
    page = Page("page=StoredReport");
    EXPECT_TRUE(before(page, "Alpha", "Beta"));
    EXPECT_TRUE(before(page, "Delta", "Gamma"));
    // The public section by category, descending: the own one keeps its order.
    page = Page("page=StoredReport&PublicSortColumn=1-0&PublicColumnSortOrder=-1");
    // Add names the categories "Cat Alpha" and "Cat Beta", so descending by category puts Beta
    // first.
    EXPECT_TRUE(before(page, "Beta", "Alpha"));
    EXPECT_TRUE(before(page, "Delta", "Gamma"));
    // One row a page (pages count from 1): each section pages by its own
    // parameter.
    user_.SetSetting("ResultsPerPage", "1");
    // Sorted by name, the public section has Alpha on page 1 and Beta on page 2. The own section
    // gets no page parameter and stays on its page 1, which is Delta.
    page = Page("page=StoredReport&PublicResultPage=2");
    EXPECT_TRUE(Contains(page, "Beta"));
    EXPECT_FALSE(Contains(page, "Alpha"));
    EXPECT_TRUE(Contains(page, "Delta"));
    EXPECT_FALSE(Contains(page, "Gamma"));
    // The other way round: the own section moves on to Gamma while the public one is back on
    // Alpha.
    page = Page("page=StoredReport&MyResultPage=2");
    EXPECT_TRUE(Contains(page, "Alpha"));
    EXPECT_TRUE(Contains(page, "Gamma"));
    EXPECT_FALSE(Contains(page, "Delta"));
}

TEST_F(SavedReportPagesTest, ReportManagementAndFavourites) {
    // One report for each case the pages tell apart: the user's own private one, another user's
    // public one and another user's private one.
    const std::int32_t own = Add("ann", "Own", false);
    const std::int32_t shared = Add("bob", "Shared", true);
    const std::int32_t hidden = Add("bob", "Hidden", false);
    std::string page = Page("page=StoredReport");
    for (const char* text : {"Public Reports", "My Reports", "Own", "Shared", "ReportCheckBox", "Delete Reports",
                             "Import Report", "Add External Link", "SubmitFavoriteForm('AddFavoriteReport'"})
        EXPECT_TRUE(Contains(page, text)) << text;
    EXPECT_FALSE(Contains(page, "Hidden"));
    EXPECT_FALSE(Contains(page, "Content Reports"));
    // The description of a private report of another user is not shown.
    EXPECT_TRUE(Contains(Page("page=StoredReportDescription&ReportID=" + std::to_string(shared)),
                         "No description is available for this report."));
    // The name of the private report must not slip out through the description page either.
    EXPECT_FALSE(Contains(Page("page=StoredReportDescription&ReportID=" + std::to_string(hidden)), "Hidden"));

    // Favourites change only through the posted form.
    Page("page=AddFavoriteReport&ReportID=" + std::to_string(shared));
    // Sent by link, so the request above changed nothing.
    EXPECT_TRUE(Store().GetFavoriteReports("ann").empty());
    // Adding a favourite twice is answered the same way both times, but the count below shows that
    // it is kept once.
    for (int twice = 0; twice < 2; ++twice)
        EXPECT_TRUE(Contains(Page("page=AddFavoriteReport&ReportID=" + std::to_string(shared), Sent::WithToken),
                             "favoriteAdded=1"));
    EXPECT_EQ(Store().GetFavoriteReports("ann").size(), 1u);
    // The message comes from the parameter in the redirect's address, so it can be asked for
    // without adding anything.
    EXPECT_TRUE(Contains(Page("page=StoredReport&favoriteAdded=1"), "Report added to your Favorites."));
    // For a report that is already a favourite the list offers the removal instead.
    EXPECT_TRUE(Contains(Page("page=StoredReport"),
                         "SubmitFavoriteForm('RemoveFavoriteReport', '" + std::to_string(shared) + "')"));
    Page("page=RemoveFavoriteReport&ReportID=" + std::to_string(shared), Sent::WithToken);
    EXPECT_TRUE(Store().GetFavoriteReports("ann").empty());

    // The Favorites box of every page names only the favourites open to the
    // user: not another user's private report posted by its number, nor a
    // shared one once its owner made it private.
    const auto favouritesBox = [](const std::string& text) {
        // Cuts the Favorites list out of the page. The reports' names also stand in the tables of
        // the same page, so a search of the whole page could not tell whether the box names them.
        // A page without the box gives an empty string.
        const std::size_t start = text.find("id=\"wr_favList\"");
        if (start == std::string::npos) return std::string();
        return text.substr(start, text.find("</ul>", start) - start);
    };
    // Bob's private report is posted by its number like the others, and the count of 3 below shows
    // that it is stored as a favourite. What keeps it from the user is the check made when the box
    // is written.
    for (const std::int32_t number : {shared, hidden, own})
        Page("page=AddFavoriteReport&ReportID=" + std::to_string(number), Sent::WithToken);
    EXPECT_EQ(Store().GetFavoriteReports("ann").size(), 3u);
    std::string box = favouritesBox(Page("page=StoredReport"));
    EXPECT_TRUE(Contains(box, ">Shared<")) << box;
    EXPECT_TRUE(Contains(box, ">Own<")) << box;
    EXPECT_FALSE(Contains(box, "Hidden")) << box;
    // Works on a copy of the stored report and writes it back as bob, its owner.
    WebReport madePrivate = *Store().FindReport(shared);
    madePrivate.isPublic = false;
    Store().UpdateReport(madePrivate, WebReportsUser::ForName("bob"));
    box = favouritesBox(Page("page=StoredReport"));
    // The favourite was not removed; the box leaves the report out because it is no longer open to
    // ann.
    EXPECT_FALSE(Contains(box, "Shared")) << box;
    EXPECT_TRUE(Contains(box, ">Own<")) << box;
    // An administrator's box names them all.
    Store().AddFavoriteReport("root", StoredReportID(hidden));
    LogIn("root", true);
    EXPECT_TRUE(Contains(favouritesBox(Page("page=StoredReport")), ">Hidden<"));
    // Puts the visibility back, so that the rest of the test sees the report as it was added.
    madePrivate.isPublic = true;
    Store().UpdateReport(madePrivate, WebReportsUser::ForName("bob"));
    LogIn("ann", false);

    // A read-only user: no check boxes, no buttons.
    LogIn("ann", false, true);
    // The report list stays open to a read-only user; only the means to change something are
    // missing.
    page = Page("page=StoredReport");
    EXPECT_FALSE(Contains(page, "name=\"ReportCheckBox\""));
    EXPECT_FALSE(Contains(page, "Delete Reports"));

    // Opening a saved report: the router takes its stored query; another
    // user's private report is unknown.
    LogIn("ann", false);
    // The router's loader returns false for a private report of another user just as for an
    // unknown number, so both get this message.
    page = Page("page=Report&ReportID=" + std::to_string(hidden));
    EXPECT_TRUE(Contains(page, "Could not find the report identified by")) << page;
    page = Page("page=Report&ReportID=" + std::to_string(own));
    EXPECT_FALSE(Contains(page, "Could not find the report identified by"));
    // What counts is that the router got past the lookup. What the report page itself then prints
    // is left open, so any of the three texts will do.
    EXPECT_TRUE(Contains(page, "All Computers") || Contains(page, "Own") || Contains(page, "not available"));
}

TEST_F(SavedReportPagesTest, ImportingReports) {
    WebReport exported;
    // The single byte beyond ASCII has to survive being written to XML, posted, read back and
    // stored.
    exported.name = "Exported \xe9";
    exported.description = "From another server";
    exported.urlParameters = "ReportType=sc&page=CreateNewReport2";
    const std::string document = WriteWebReportXML(exported);

    // The document's name wins over the form's.
    URLParameters form = Import(document, "text/xml", "xml");
    form.AddValue("SaveReportName", "Form name");
    // By link first: a complete and valid form still stores nothing without the token.
    EXPECT_TRUE(Contains(Page(form), "nothing was changed"));
    std::string page = Page(form, Sent::WithToken);
    EXPECT_TRUE(Contains(page, "Location: /webreports?page=StoredReport")) << page;
    EXPECT_EQ(StoredNames(), std::vector<std::string>{"Exported \xe9"});

    // An HTML file becomes a custom report under the form's name.
    form = Import("<p>?relevance names of bes computers?</p>", "application/octet-stream", "html");
    // An HTML file carries no report name, so here the form's name is the one that is used.
    form.AddValue("SaveReportName", "Custom one");
    EXPECT_TRUE(Contains(Page(form, Sent::WithToken), "Location:"));

    // Refused, with nothing stored.
    const std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
        "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]><VNTWebReport><Name>&lol2;</Name>"
        "<URLParameters>page=Main</URLParameters></VNTWebReport>";
    // An entity that names a local file. Besides the refusal, the loop below checks that no text
    // from such a file shows up in the page.
    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><VNTWebReport><Name>&x;"
        "</Name></VNTWebReport>";
    // A well-formed document whose query opens a page that is no report: the import applies the
    // same page rule as saving does.
    WebReport wrongPage;
    wrongPage.name = "Deleting";
    wrongPage.urlParameters = "UsernameToDelete=bob&page=DeleteUser";
    // The save page drops a password parameter and stores the rest; an import that contains one is
    // refused as a whole.
    WebReport secret;
    secret.name = "Secret";
    secret.urlParameters = "page=Main&Password=x";
    struct Hostile {
        std::string content;
        std::string contentType;
        std::string format;
        std::string fileName;
        std::string message;
    };
    // The rows go through the import's checks one by one: documents with entities or an unexpected
    // structure, queries that may not be stored, a content type that does not fit the format, a
    // file one byte over the limit (4194305), and an empty file or file name. The last document is
    // readable but has no name, and since Import adds none to the form, the name rule refuses it.
    const Hostile hostile[] = {
        {bomb, "text/xml", "xml", "a.vntwrpt", "Invalid Web Reports XML file."},
        {external, "text/xml", "xml", "a.vntwrpt", "Invalid Web Reports XML file."},
        {WriteWebReportXML(wrongPage), "text/xml", "xml", "a.vntwrpt", "The report page &quot;DeleteUser&quot;"},
        {WriteWebReportXML(secret), "text/xml", "xml", "a.vntwrpt", "The report's parameters cannot be saved."},
        {"<VNTWebReport><Name><b>x</b></Name></VNTWebReport>", "text/xml", "xml", "a", "Invalid Web Reports XML file."},
        {"<VNTWebReport><Other/></VNTWebReport>", "text/xml", "xml", "a", "Invalid Web Reports XML file."},
        {"\x89PNG", "image/png", "html", "a.png", "File contains binary data (image/png)."},
        {std::string(kLargestReportImport + 1, 'x'), "text/html", "html", "a.html", "The file is too large to import."},
        {"", "", "xml", "", "File does not exist or has an incorrect type."},
        {document, "text/xml", "xml", "", "Choose a valid file."},
        {"<VNTWebReport><Type>CustomReport</Type></VNTWebReport>", "text/xml", "xml", "a",
         "The report name cannot be blank."},
    };
    for (const Hostile& h : hostile) {
        page = Page(Import(h.content, h.contentType, h.format, h.fileName), Sent::WithToken);
        EXPECT_TRUE(Contains(page, h.message)) << h.message;
        // Text from the file named by the external entity must not appear, not even inside an
        // error message.
        EXPECT_FALSE(Contains(page, "root:x:0")) << h.message;
    }
    // The exported report and "Custom one"; none of the refused files added a row.
    EXPECT_EQ(StoredCount(), 2u);
    // Without AllowUserCustom only administrators import.
    WebReportsConfiguration::Instance().SetReportsValue("AllowUserCustom", "0");
    // The document that was imported at the start of this test is now refused, although it holds a
    // template and not a custom report: the setting closes the whole import page to ordinary
    // users.
    EXPECT_TRUE(Contains(Page(Import(document, "text/xml", "xml"), Sent::WithToken),
                         "You do not have sufficient privileges to import custom reports."));
}

TEST_F(SavedReportPagesTest, DeletingAndEditingReports) {
    const std::int32_t own = Add("ann", "Own", false);
    const std::int32_t others = Add("bob", "Others", true);
    // Stored for "Ann" while the login is "ann": the edits further down work only because the
    // creator's name is compared without regard to ASCII case.
    const std::int32_t external = Add("Ann", "Link", true, WebReport::kExternal);
    const std::int32_t custom = Add("bob", "Custom", true, WebReport::kCustom);
    Store().AddFavoriteReport("bob", StoredReportID(own));
    // Two activities for the same report, one naming it by its number and one by owner and name.
    // Deleting the report affects only the first.
    ScheduledActivity mailing("ann", ScheduledActivity::kStoredReport, std::to_string(own), 1200000000, 0, false);
    ScheduledActivity byName("ann", ScheduledActivity::kStoredReport, "ann/Own/0", 1200000000, 0, false);
    ScheduledActivityStore& activities = database_.GetScheduledActivityStore();
    activities.AddActivity(mailing);
    activities.AddActivity(byName);

    EXPECT_TRUE(Contains(Page("page=DeleteSavedReportConfirm"), "No reports were selected to be deleted."));
    // Ann's own report is marked twice and bob's once, so the same request covers a duplicate and
    // a report she may not delete.
    const std::string marked = "&reportIdentifier=" + std::to_string(own) + "&reportIdentifier=" + std::to_string(own) +
                               "&reportIdentifier=" + std::to_string(others);
    std::string page = Page("page=DeleteSavedReportConfirm" + marked);
    EXPECT_TRUE(Contains(page, "Are you sure you wish to delete reports?"));
    EXPECT_TRUE(Contains(page, "could not be found, or are not deletable by the current user."));
    // Bob's report is listed by its number only, among those that cannot be deleted.
    EXPECT_TRUE(Contains(page, "<li>" + std::to_string(others)));
    // The first and the last position of the cell are the same, so the duplicate mark did not
    // produce a second row.
    EXPECT_EQ(page.find("<td>Own</td>"), page.rfind("<td>Own</td>"));  // listed once
    EXPECT_TRUE(Contains(page, "name=\"page\" value=\"DeleteSavedReport\""));

    Page("page=DeleteSavedReport" + marked);  // by a link: nothing
    EXPECT_EQ(StoredCount(), 4u);
    EXPECT_TRUE(Contains(Page("page=DeleteSavedReport" + marked, Sent::WithToken), "Location:"));
    // Of the marked reports only ann's own went, from 4 rows to 3. Bob's stayed although the
    // request as a whole ended in the normal redirect.
    EXPECT_EQ(StoredCount(), 3u);
    // The favourite was another user's, so deleting a report clears it from everyone's favourites
    // and not just from the owner's.
    EXPECT_TRUE(Store().GetFavoriteReports("bob").empty());
    // The activity is disabled, not removed: it can still be fetched by its ID.
    EXPECT_TRUE(activities.GetActivity(mailing.GetID()).IsDisabled());
    EXPECT_FALSE(activities.GetActivity(byName.GetID()).IsDisabled());  // named in another form

    // Editing: the owner in any case, the rules, the fields that stay.
    const std::string link = "page=EditStoredReport&ReportID=" + std::to_string(external);
    page = Page(link);
    EXPECT_TRUE(Contains(page, "Rename Report"));
    EXPECT_TRUE(Contains(page, "name=\"ReportData\""));  // its URL can change
    page = Page(link + "&EditReportSubmit=1&SaveReportName=" + std::string(129, 'x'), Sent::WithToken);
    EXPECT_TRUE(Contains(page, "The report name cannot be longer than 128 characters."));
    // The category is sent empty and the description as a single blank, to see what an edit does
    // with fields that hold nothing.
    page = Page(link + "&EditReportSubmit=1&SaveReportName=Renamed&ReportCategory=&ReportDescription=%20",
                Sent::WithToken);
    EXPECT_TRUE(Contains(page, "Location: /webreports?page=StoredReport")) << page;
    const WebReport renamed = Store().GetReport(external);
    EXPECT_EQ(renamed.name, "Renamed");
    // The empty category did not overwrite the stored one.
    EXPECT_EQ(renamed.category, "Cat Link");
    // The name of the login that made the edit, not the "Ann" the report was stored under.
    EXPECT_EQ(renamed.lastEditedBy, "ann");
    // The report is public, so ann may open it, but being able to see a report does not allow her
    // to edit it.
    EXPECT_TRUE(Contains(Page("page=EditStoredReport&ReportID=" + std::to_string(custom)),
                         "Non-administrative users can only rename reports which belong to them."));
    LogIn("bob", false);
    // The same page serves both kinds: its title is "Edit Report" for a custom report and "Rename
    // Report" for the external link above.
    EXPECT_TRUE(Contains(Page("page=EditStoredReport&ReportID=" + std::to_string(custom)), "Edit Report"));
    // Without AllowUserCustom a user who is not an administrator stores no
    // custom report's HTML, not even into an own report.
    WebReportsConfiguration::Instance().SetReportsValue("AllowUserCustom", "0");
    const std::string customEdit = "page=EditStoredReport&ReportID=" + std::to_string(custom) +
                                   "&EditReportSubmit=1&SaveReportName=Custom&ReportData=%3Cscript%3Ex%3C%2Fscript%3E";
    EXPECT_TRUE(
        Contains(Page(customEdit, Sent::WithToken), "You do not have sufficient privileges to save custom reports."));
    // Bob owns the report, yet the refused edit left its HTML as it was.
    EXPECT_EQ(Store().GetReport(custom).data, "<p>Custom</p>");
    LogIn("root", true);
    // The same form passes for an administrator, who is neither the owner nor bound by
    // AllowUserCustom.
    EXPECT_TRUE(Contains(Page(customEdit, Sent::WithToken), "Location: /webreports?page=StoredReport"));
    // The HTML is stored exactly as it was posted, script included. Escaping is a matter for the
    // pages that show it in a text area.
    EXPECT_EQ(Store().GetReport(custom).data, "<script>x</script>");
    WebReportsConfiguration::Instance().SetReportsValue("AllowUserCustom", "1");
    // A report that is not there is never created.
    EXPECT_TRUE(
        Contains(Page("page=EditStoredReport&ReportID=999&EditReportSubmit=1&SaveReportName=New", Sent::WithToken),
                 "Could not find the report to edit."));
    // Without any ReportID the answer is the same as for a number that does not exist.
    EXPECT_TRUE(Contains(Page("page=EditStoredReport&EditReportSubmit=1&SaveReportName=New", Sent::WithToken),
                         "Could not find the report to edit."));
    // Others, the renamed link and Custom are left: a failed edit never turns into a new report.
    EXPECT_EQ(StoredCount(), 3u);
    // The key of a stored report is its plain number, the form in which the disabled activity
    // above named its report.
    EXPECT_EQ(MakeStoredReportKey(context_, StoredReportID(12)), "12");
}

// Whose HTML a custom report holds: a report typed in is its writer's; a
// copy stored by another user is his report with its author's HTML, as long
// as he does not change the HTML (a text area gives it back with CR LF line
// breaks: no change); an import is nobody's, its importer's neither; an edit
// of the HTML makes it the editor's, a rename does not.
TEST_F(SavedReportPagesTest, WhoseHTMLAStoredReportHolds) {
    InstallRouterPages();  // the Create Report page's blank custom report
    const std::string html = "<p>one</p>\n<script>x()</script>\n";
    // Posts a public report with the token as whoever is logged in. It has to be public, because
    // the lookup below reads the shared list only.
    const auto save = [&](const std::vector<std::pair<std::string, std::string>>& fields) {
        URLParameters form;
        for (const auto& [name, value] : fields) form.AddValue(name, value);
        form.AddValue("SaveReportSubmit", "1");
        form.AddValue("SaveReportPublic", "1");
        return Page(form, Sent::WithToken);
    };
    // Returns the first shared report of that name, so it suits only names that are unique at that
    // moment. "Typed" has to be looked up before the import further down stores a second report
    // with that name.
    const auto stored = [&](const std::string& name) {
        std::vector<WebReport> shared, own;
        Store().EnumerateReports(shared, own, WebReportsUser::ForNameAndAdmin("root", true));
        for (const WebReport& report : shared)
            if (report.name == name) return report;
        // Marks the test as failed but lets it go on with an empty report, so the checks that
        // follow show their own differences too.
        ADD_FAILURE() << "no report " << name;
        return WebReport();
    };
    const std::string typedPage =
        save({{"page", "CreateNewReport2"}, {"ReportType", "av"}, {"SaveReportName", "Typed"}, {"ReportData", html}});
    EXPECT_TRUE(Contains(typedPage, "Location:")) << typedPage;
    const WebReport typed = stored("Typed");
    EXPECT_EQ(typed.type, WebReport::kCustom);
    // Nothing was copied, so there is no earlier HTML to compare with and the writer becomes the
    // author.
    EXPECT_EQ(typed.htmlAuthor, "ann");
    const std::string number = std::to_string(StoredReportNumber(typed.id));

    LogIn("root", true);
    // The text of html as a form might post it: CR LF for every line break and one more break in
    // front. Neither counts as a change.
    std::string crlf = "\r\n<p>one</p>\r\n<script>x()</script>\r\n";
    for (const auto& [name, data] : std::vector<std::pair<std::string, std::string>>{
             {"Copy as posted", crlf}, {"Copy without its text", ""}, {"Copy changed", "<p>root's</p>"}}) {
        std::vector<std::pair<std::string, std::string>> fields = {
            {"page", "SaveReport"}, {"oldPage", "CustomReport"}, {"ReportID", number}, {"SaveReportName", name}};
        // For the copy without its text the field is left out altogether, and the save page keeps
        // the HTML it took from the copied report.
        if (!data.empty()) fields.emplace_back("ReportData", data);
        EXPECT_TRUE(Contains(save(fields), "Location:")) << name;
    }
    // The owner and the author part here: the copy belongs to root, who stored it, while the HTML
    // in it is still ann's.
    EXPECT_EQ(stored("Copy as posted").username, "root");
    EXPECT_EQ(stored("Copy as posted").htmlAuthor, "ann");
    EXPECT_EQ(stored("Copy without its text").htmlAuthor, "ann");
    EXPECT_EQ(stored("Copy changed").htmlAuthor, "root");

    // Imports: the report's exported document, and an HTML file.
    URLParameters form =
        Import(fixture_.QueryText("select ReportXML from WEBREPORTS where ID = " + number), "text/xml", "xml");
    // The exported document is ann's report, and no name is added to the form, so it is stored as
    // "Typed" once more, this time for root.
    EXPECT_TRUE(Contains(Page(form, Sent::WithToken), "Location:"));
    form = Import(html, "text/html", "html", "report.html");
    form.AddValue("SaveReportName", "Imported HTML");
    EXPECT_TRUE(Contains(Page(form, Sent::WithToken), "Location:"));
    // Ann's own "Typed" is kept out by the user name, so 2 means that both imports are there and
    // that neither has an author, not even the one in the exported document's source.
    EXPECT_EQ(fixture_.QueryText("select count(*) from WEBREPORTS where Username = 'root' and HTMLAuthor is null and "
                                 "ReportName in ('Typed', 'Imported HTML')"),
              "2");

    // Edits of ann's report: a rename by the administrator (its text posted
    // back) keeps it hers, a change of its text makes it his, her own change
    // hers again.
    const auto edit = [&](const std::string& name, const std::string& data) {
        // Edits the same report each time, found by its number because its name changes, and
        // returns the author recorded afterwards. The author therefore carries over from one call
        // to the next, and the order of the calls below matters.
        URLParameters edited;
        edited.AddValue("page", "EditStoredReport");
        edited.AddValue("ReportID", number);
        edited.AddValue("EditReportSubmit", "1");
        edited.AddValue("SaveReportName", name);
        edited.AddValue("SaveReportPublic", "1");
        edited.AddValue("ReportData", data);
        EXPECT_TRUE(Contains(Page(edited, Sent::WithToken), "Location:")) << name;
        return Store().GetReport(StoredReportNumber(typed.id)).htmlAuthor;
    };
    // The posted text differs from the stored one only in its line breaks and the break at the
    // start, so a rename by root leaves ann as the author.
    EXPECT_EQ(edit("Renamed", crlf), "ann");
    EXPECT_EQ(edit("Changed", "<p>root's change</p>"), "root");
    LogIn("ann", false);
    // Root's edit made him the author but not the owner, so ann may still edit the report, and her
    // change of the text makes it hers again.
    EXPECT_EQ(edit("Changed again", "<p>ann's again</p>"), "ann");
}

namespace {

// The custom-report editor: "Configure Report" of a custom report (its
// parameters and "EditReport") opens the saved-report editor for the same
// report, whichever identifier parameter named it.
class CustomReportEditorTest : public SavedReportPagesTest {
protected:
    // Calls the editor's function directly, with the page and EditReport parameters that the
    // "Configure Report" link of a custom report sends. The token is cleared, since showing the
    // form needs none.
    std::string Edit(const std::string& query) {
        URLParameters parameters;
        parameters.ParseQueryString("page=CustomReport&EditReport=1&" + query);
        context_.SetPostedFormToken(std::string());
        CookieJar cookies;
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        PageContext page{writer, parameters, context_, 2, user_, cookies, ""};
        EditCustomReportPage(page);
        return client.Output();
    }
};

}  // namespace

TEST_F(CustomReportEditorTest, EditReportOpensTheSavedReportEditorForTheSameReport) {
    // Two custom reports of the same owner, so that opening the wrong one would succeed and show
    // up only in the name and number checked below.
    const std::int32_t custom = Add("ann", "Ann's custom", true, WebReport::kCustom);
    const std::int32_t other = Add("ann", "Other", true, WebReport::kCustom);
    // The second query names both reports: CustomReportID has to win over ReportID.
    for (const std::string& query : {"ReportID=" + std::to_string(custom), "CustomReportID=" + std::to_string(custom) +
                                                                               "&ReportID=" + std::to_string(other)}) {
        const std::string page = Edit(query);
        EXPECT_TRUE(Contains(page, "Edit Report")) << query << "\n" << page;
        // The apostrophe may be escaped or not, as the value stands in double quotes. In the text
        // area below, the angle brackets have to be escaped in either case, or the report's HTML
        // would become part of the page.
        EXPECT_TRUE(Contains(page, "value=\"Ann&#39;s custom\"") || Contains(page, "value=\"Ann's custom\"")) << page;
        EXPECT_TRUE(Contains(page, "&lt;p&gt;Ann&#39;s custom&lt;/p&gt;") || Contains(page, "&lt;p&gt;Ann's custom"))
            << page;
        // Its form posts to the editor's own page, for that report.
        EXPECT_TRUE(Contains(page, "name=\"page\" value=\"EditStoredReport\"")) << page;
        // The form names the report by ReportID in both cases, even where the request had a
        // different number in that parameter.
        EXPECT_TRUE(Contains(page, "name=\"ReportID\" value=\"" + std::to_string(custom) + "\"")) << page;
        // EditReport is not carried along: the form goes to the editor's own page, which does not
        // need it.
        EXPECT_FALSE(Contains(page, "name=\"EditReport\""));
    }
    // Another user's report, and a read-only user, are refused as on that page.
    LogIn("bob", false);
    EXPECT_TRUE(Contains(Edit("ReportID=" + std::to_string(custom)),
                         "Non-administrative users can only rename reports which belong to them."));
    LogIn("ann", false, true);
    // Ann owns the report, so the refusal comes from her read-only setting alone.
    EXPECT_TRUE(Contains(Edit("ReportID=" + std::to_string(custom)),
                         "As a Read-Only user, you do not have sufficient permissions to access this page."));
}
