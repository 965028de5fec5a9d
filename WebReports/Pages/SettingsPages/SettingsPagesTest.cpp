/*
 * Sends requests through the page router as a logged-in user and checks both the page text and
 * what the request left behind: registry values, password files, database sessions and table rows.
 * Two fixtures supply the surroundings, one with a full deployment and a connectable reporting
 * database, the other with a global state that holds no sessions. A small request helper builds
 * fresh page objects per call and decides whether the form token goes along. Steps inside a test
 * build on the state of the steps before them, so their order matters.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabasePasswords.h"
#include "WebReports/Data/Sessions/SessionDeploymentTest.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/SettingsPages/RemoteDatabaseForm.h"
#include "WebReports/Pages/SettingsPages/StoreStatsPageInternal.h"
#include "WebReports/Web/FormTokens/FormTokensInternal.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Router/Dispatch.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

// An empty part is found in any text, so a check with "" proves nothing; the cache cases further
// down give "" a meaning of its own for that reason.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Requests through the page router for a logged-in user of a data context.
class PageRequests {
public:
    // Starts as an administrator, so a test that needs an ordinary user has to call LogIn itself.
    // The context is held by reference and must outlive this object.
    PageRequests(WebReportsDataContext& context) : context_(context) { LogIn("root", true); }
    // Changes both places that know the user: the object handed to the router and the name and
    // session text in the context. Changing one without the other would test a mixture of two
    // users.
    void LogIn(const std::string& name, bool administrator) {
        user_ = WebReportsUser::ForNameAndAdmin(name, administrator);
        context_.SetUser(name, "session of " + name);
    }
    // How a request arrives: as a posted form with the login's token, or as a plain link without
    // one. ByLink is the default, so a test that wants a change to be accepted has to say
    // WithToken.
    enum class Sent { WithToken, ByLink };
    std::string Page(const URLParameters& query, Sent sent = Sent::ByLink) {
        // The page gets a copy, so the caller can send the same form again or alter it after a
        // request.
        URLParameters parameters = query;
        // Set on both paths: a link request puts in an empty token, so the token of an earlier
        // posted request in the same context cannot carry over.
        context_.SetPostedFormToken(sent == Sent::WithToken ? GetFormToken(context_) : std::string());
        // A new jar and writer for this one request, so neither cookies nor output from an earlier
        // page can satisfy a check.
        CookieJar cookies;
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        DispatchPage(writer, context_, parameters, user_, cookies, false);
        // The captured output includes the response head, which is why redirects can be checked by
        // searching for "Location:".
        return client.Output();
    }
    // Takes the parameters as query text and parses them first, so percent-encoded values reach
    // the page decoded, as with %3Cscript%3E in the Settings check below.
    std::string Page(const std::string& query, Sent sent = Sent::ByLink) {
        URLParameters parameters;
        parameters.ParseQueryString(query);
        return Page(parameters, sent);
    }

private:
    WebReportsDataContext& context_;
    WebReportsUser user_;
};

// The result of the enumeration is not looked at: a key that cannot be read gives an empty map,
// and the tests take an empty map to mean that the entry is gone. Callers that use at() on a
// missing value get an exception, which fails the test.
std::map<std::string, std::string> RegistryValues(const std::string& path) {
    std::map<StringPL, StringPL> values;
    EnumerateRegistryStrings(HKEY_LOCAL_MACHINE, path, values);
    std::map<std::string, std::string> texts;
    for (const auto& [name, value] : values) texts[name.c_str()] = value.c_str();
    return texts;
}

// Binary mode keeps the bytes unchanged, so a text inside a store file can be found. A file that
// cannot be opened reads as empty.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file below the folder holding the text (the settings store's hives
// among them).
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text) {
    // Walks all subfolders and compares raw bytes, so a text stored in another encoding would not
    // be found. The caller compares the whole list, which makes an unexpected extra file fail the
    // check.
    std::vector<std::string> found;
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder))
        if (file.is_regular_file() && Contains(ReadWhole(file.path().string()), text))
            found.push_back(file.path().string());
    return found;
}

// A generated deployment with a real global state over it, a reporting
// database, and the settings pages.
class DatabaseSettingsTest : public SessionDeploymentTest {
protected:
    void SetUp() override {
        SessionDeploymentTest::SetUp();
        // A failed ASSERT in the base SetUp leaves just that function, so the failure has to be
        // asked for here before its deployment is used.
        if (HasFatalFailure()) return;
        // The masthead is stored and the configuration read again before the global state is built
        // from that configuration; built earlier, the state would start from the settings before
        // the change.
        StoreActionSiteMasthead();
        WebReportsConfiguration::Instance().Reload();
        InstallSettingsPages();
        state_ = std::make_unique<SessionGlobalState>(WebReportsConfiguration::Instance());
        context_ = std::make_unique<WebReportsDataContext>(*state_, &reporting_.GetDatabase());
        requests_ = std::make_unique<PageRequests>(*context_);
        // The parent key of the database entries has to exist before a test adds or lists entries
        // beneath it.
        ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, RemoteDatabasesKeyPath()));
    }
    void TearDown() override {
        // Taken down against the order of creation: the requests refer to the context and the
        // context to the state. The state is stopped before it is destroyed, and it may be null
        // when SetUp returned early.
        requests_.reset();
        context_.reset();
        if (state_) state_->Stop();
        state_.reset();
        SessionDeploymentTest::TearDown();
    }
    // The add form as a browser sends it, for a connection without a data
    // source to the deployment's database.
    URLParameters AddForm(const std::string& name, const std::string& password) const {
        // The server text has the form "host,port" here, and it goes into DBIP as one value. The
        // password is a parameter of its own, so a test can send a wrong or an empty one.
        const DatabaseConnectionSettings settings = role_->DriverFormSettings();
        URLParameters form;
        form.AddValue("page", "AddToDB2");
        form.AddValue("AddDB", name);
        form.AddValue("DSN", "0");
        form.AddValue("DBIP", settings.Server);
        form.AddValue("DBDatabase", settings.Database);
        form.AddValue("Trusted", "0");
        form.AddValue("DBUsername", settings.UID);
        form.AddValue("DBPassword", password);
        form.AddValue("webReportsURL", "http://reports.example:52380/webreports");
        return form;
    }
    std::vector<std::string> AggregatedBy() {
        // The database joins the addresses with blanks and turns an empty table into '', for which
        // the loop below does not run and the list stays empty.
        const std::string all = QueryText("select coalesce(string_agg(WebReportsURL, ' '), '') from AGGREGATEDBY");
        std::vector<std::string> urls;
        std::size_t start = 0;
        while (start < all.size()) {
            // With "a b" the first round finds the blank at 1, takes "a" and starts again at 2;
            // the second finds none, takes the rest and sets start to the size, which ends the
            // loop. This works because the addresses hold no blanks themselves.
            const std::size_t end = all.find(' ', start);
            urls.push_back(all.substr(start, end == std::string::npos ? end : end - start));
            start = end == std::string::npos ? all.size() : end + 1;
        }
        return urls;
    }

    // The context is given the address of this fixture's database, so TearDown releases the
    // context while the fixture still exists.
    ReportingDatabaseFixture reporting_;
    std::unique_ptr<SessionGlobalState> state_;
    std::unique_ptr<WebReportsDataContext> context_;
    std::unique_ptr<PageRequests> requests_;
};

}  // namespace

// The form without a data source takes the server's port in a field of its
// own, and a second database of the same server (or data source) is another
// target; the same database twice is refused.
TEST_F(DatabaseSettingsTest, APortOfItsOwnAndASecondDatabaseOfTheSameServer) {
    using Sent = PageRequests::Sent;
    PageRequests& pages = *requests_;
    pages.LogIn("root", true);
    const std::string server = role_->DriverFormSettings().Server;
    const std::size_t comma = server.find(',');
    ASSERT_NE(comma, std::string::npos) << "the private PostgreSQL listens on a port of its own: " << server;
    URLParameters form = AddForm("Main", role_->GetPassword());
    // The old value is removed before the new one is added, so the form carries a single DBIP.
    form.Remove("DBIP");
    form.AddValue("DBIP", server.substr(0, comma));
    form.AddValue("DBPort", server.substr(comma + 1));
    const std::string page = pages.Page(form, Sent::WithToken);
    EXPECT_TRUE(Contains(page, "Location: /webreports?page=Settings&Updated=1")) << page;
    // "0" means the entry was saved switched on, which happens when the test connection succeeded;
    // a failed one leaves "1", as the wrong password shows in the next test.
    EXPECT_EQ(RegistryValues(RemoteDatabasesKeyPath() + "\\Main").at("Disable"), "0");
    EXPECT_NE(state_->GetDatabaseID("Main"), -1) << "connected on the port given";
    // The edit form has to take the stored server apart again and show the port in its own field.
    const std::string edit = pages.Page("page=EditRemoteDB&DBName=Main");
    EXPECT_TRUE(Contains(edit, "name=\"DBPort\"")) << edit;
    EXPECT_TRUE(Contains(edit, "value=\"" + server.substr(comma + 1) + "\"")) << edit;

    const std::string refusal = "Same connection properties already belong to a different database.";
    // Without a data source the entry compared against is "Main", saved above. With one, an entry
    // has to be registered first, and it is written directly because no connection is needed to
    // compare properties.
    for (const bool dsn : {false, true}) {
        SCOPED_TRACE(dsn ? "with a data source" : "without a data source");
        if (dsn) {
            RemoteDatabaseEntry registered("ByDSN");
            registered.isDSN = true;
            registered.dsnName = "vntdb";
            registered.userName = "u";
            registered.database = "first";
            ASSERT_TRUE(WriteRemoteDatabase(registered, false));
        }
        RemoteDatabaseEntry other("Other");
        other.isDSN = dsn;
        // Upper case here against "vntdb" in the registered entry: the refusal below shows that
        // data source names are compared without regard to case.
        other.dsnName = dsn ? "VNTDB" : "";
        other.server = dsn ? "" : server;
        other.userName = "u";
        other.database = "second";
        // An empty text means the entry passed. Only the database name changes between this check
        // and the next, so it alone decides between another target and the same one.
        EXPECT_EQ(ValidateRemoteDatabase(*context_, other), "");
        other.database = dsn ? "first" : role_->DriverFormSettings().Database;
        EXPECT_TRUE(Contains(ValidateRemoteDatabase(*context_, other), refusal));
    }
}

// Follows one database from an empty list through refusal, saving, reconnecting, editing, a failed
// connection and deletion. Later steps need what earlier ones stored, so a step cannot be moved or
// dropped without looking at those after it.
TEST_F(DatabaseSettingsTest, AddingEditingAndDeletingADatabaseKeepsItsPasswordOutOfTheSettingsAndThePages) {
    using Sent = PageRequests::Sent;
    PageRequests& pages = *requests_;
    const std::string password = role_->GetPassword();
    EXPECT_TRUE(Contains(pages.Page("page=Settings"), "No Databases being included in reports."));

    // Refused: by a link, and to a user who is no administrator.
    EXPECT_TRUE(Contains(pages.Page(AddForm("Main", password)), "nothing was changed"));
    // The token is valid for this user, so the refusal comes from the missing administrator right
    // and not from the token check.
    pages.LogIn("ann", false);
    EXPECT_TRUE(
        Contains(pages.Page(AddForm("Main", password), Sent::WithToken), "Only administrators may add databases."));
    EXPECT_TRUE(Contains(pages.Page("page=Settings"), "Only administrators are allowed on this page."));
    pages.LogIn("root", true);
    // Neither refused request may have left a key behind, even a partly filled one.
    EXPECT_TRUE(RegistryValues(RemoteDatabasesKeyPath() + "\\Main").empty());

    // The rules, in order; a refused form comes back without the password.
    struct Rule {
        std::string field;
        std::string value;
        std::string message;
    };
    // Each row spoils one field of an otherwise good form, so the message can be traced to that
    // field. The name of 256 characters is over the limit, a host name is refused where an address
    // is wanted, and the two values with a semicolon would otherwise add a setting of their own to
    // a connection string.
    const Rule rules[] = {
        {"AddDB", "Main/Other", "Database name must contain only alphanumeric characters"},
        {"AddDB", std::string(256, 'n'), "Database name must be less than 255 characters."},
        {"AddDB", "", "Database to include must have a name!"},
        {"DBUsername", "", "Database to include must either have a username or a trusted connection!"},
        {"DBIP", "db.example", "Invalid IP address."},
        {"DBUsername", "x;Pwd=y", "Invalid username."},
        {"DBDatabase", "x;Server=elsewhere", "Invalid database name."},
    };
    for (const Rule& rule : rules) {
        URLParameters form = AddForm("Main", password);
        form.Remove(rule.field);
        form.AddValue(rule.field, rule.value);
        const std::string page = pages.Page(form, Sent::WithToken);
        EXPECT_TRUE(Contains(page, rule.message)) << rule.field << "=" << rule.value;
        EXPECT_FALSE(Contains(page, password));
    }
    // Calls the check directly with a data source entry. The name holds a blank, a dot, an
    // underscore and a hyphen, and the answer is about the DSN, so those characters pass the name
    // rule despite the wording of its message.
    EXPECT_EQ(ValidateRemoteDatabase(*context_,
                                     [] {
                                         RemoteDatabaseEntry entry("A b.c_d-e");
                                         entry.isDSN = true;
                                         entry.dsnName = "source;x";
                                         entry.userName = "u";
                                         return entry;
                                     }()),
              "Invalid DSN.  Please try using a different DSN name.");

    // Saved: the password goes to the database's own password file only.
    std::string page = pages.Page(AddForm("Main", password), Sent::WithToken);
    EXPECT_TRUE(Contains(page, "Location: /webreports?page=Settings&Updated=1")) << page;
    const std::map<std::string, std::string> values = RegistryValues(RemoteDatabasesKeyPath() + "\\Main");
    // The password must be missing as a value altogether; an empty or encoded one under that name
    // would also fail here.
    EXPECT_EQ(values.count("Password"), 0u);
    EXPECT_EQ(values.at("Username"), role_->GetName());
    EXPECT_EQ(values.at("Disable"), "0");
    const std::string passwordFile = RemoteDatabasePasswordFile("Main");
    struct stat status {};
    ASSERT_EQ(stat(passwordFile.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others. The folder is checked for 0700 in the same way.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(std::filesystem::path(passwordFile).parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // Saved as "Main" and read as "main": password files are found without regard to case, unlike
    // the edit page further down, which wants the name exactly.
    EXPECT_EQ(ReadRemoteDatabasePassword("main"), password);
    // Searches the whole installation folder, so a copy of the password in a settings hive or any
    // other file there would show up as a second entry.
    EXPECT_EQ(FilesHolding(root_->Path(), password), std::vector<std::string>{passwordFile});
    // The test connected the database and registered this server with it.
    const std::int32_t id = state_->GetDatabaseID("Main");
    EXPECT_NE(id, -1);
    EXPECT_EQ(AggregatedBy(), std::vector<std::string>{"http://reports.example:52380/webreports"});
    // A session connected again from the registry finds the password in its file.
    state_->MarkSessionForRemoval(id);
    state_->DropInvalidSessions();
    EXPECT_EQ(state_->GetDatabaseID("Main"), -1);
    ASSERT_TRUE(state_->ConnectRemote(state_->EnumerateRemoteDatabases()));
    EXPECT_NE(state_->GetDatabaseID("Main"), -1);
    // The statistics page below is expected to count 8 computers, so the new session's stores are
    // loaded before it is asked.
    LoadAll(*state_);

    // No page shows the password.
    for (const char* query : {"page=Settings", "page=EditRemoteDB&DBName=Main", "page=CheckConnections",
                              "page=CheckConnections&RemoteDB=Main", "page=DeleteDB&DBName=Main", "page=StoreStats"}) {
        page = pages.Page(query);
        EXPECT_FALSE(Contains(page, password)) << query;
    }
    EXPECT_TRUE(Contains(pages.Page("page=Settings"), "<b>Main</b>"));
    EXPECT_TRUE(Contains(pages.Page("page=EditRemoteDB&DBName=Main"), "(stored; leave empty to keep it)"));
    EXPECT_TRUE(Contains(pages.Page("page=CheckConnections&RemoteDB=Main"), "Success"));
    // The edit page does not find "main" although "Main" is registered.
    EXPECT_TRUE(Contains(pages.Page("page=EditRemoteDB&DBName=main"), "Could not find the database to edit..."));
    page = pages.Page("page=StoreStats");
    EXPECT_TRUE(Contains(page, "Number of Computers:</b></td><td>8</td>")) << page;
    EXPECT_TRUE(Contains(page, "Grand Total:"));

    // The same name again asks first, and the question holds no password.
    page = pages.Page(AddForm("MAIN", password), Sent::WithToken);
    EXPECT_TRUE(Contains(page, "Database with that name already exists!"));
    EXPECT_FALSE(Contains(page, password));
    // Only the address changes: the session stays and the rows follow.
    URLParameters moved = AddForm("Main", "");
    moved.Remove("webReportsURL");
    moved.AddValue("webReportsURL", "http://reports2.example:52380/webreports");
    moved.AddValue("Overwrite", "1");
    // The id is taken before the save; the same id afterwards shows that the session was not
    // replaced.
    const std::int32_t before = state_->GetDatabaseID("Main");
    EXPECT_TRUE(Contains(pages.Page(moved, Sent::WithToken), "Updated=1"));
    EXPECT_EQ(state_->GetDatabaseID("Main"), before);
    // The new address is added beside the old one, which keeps its row. The deletion at the end
    // relies on having both.
    EXPECT_EQ(AggregatedBy(), (std::vector<std::string>{"http://reports.example:52380/webreports",
                                                        "http://reports2.example:52380/webreports"}));
    EXPECT_EQ(ReadRemoteDatabasePassword("Main"), password);  // an empty field keeps the password

    // A wrong password: the entry is kept switched off and the Settings page
    // says why, its texts shown as text.
    URLParameters wrong = AddForm("Main", "not the password");
    wrong.AddValue("Overwrite", "1");
    page = pages.Page(wrong, Sent::WithToken);
    // The request still ends in a redirect, with the reason carried as a parameter to the Settings
    // page.
    EXPECT_TRUE(Contains(page, "Error=connecterror")) << page;
    EXPECT_EQ(RegistryValues(RemoteDatabasesKeyPath() + "\\Main").at("Disable"), "1");
    // The name is decoded to a script element before the page writes it, so the output must hold
    // the escaped form and not the element itself.
    page = pages.Page("page=Settings&Error=connecterror&DBName=%3Cscript%3Ex%3C%2Fscript%3E&ErrorDetail=bad");
    EXPECT_TRUE(Contains(page, "&lt;script&gt;x&lt;/script&gt;"));
    EXPECT_FALSE(Contains(page, "<script>x"));
    page = pages.Page("page=Settings");
    // The list itself marks the entry, and this request has no error parameters, so the
    // explanation checked below comes from what was stored and not from the link.
    EXPECT_TRUE(Contains(page, "Main (disabled)"));
    // Beside it, why and the way to switch it on again.
    EXPECT_TRUE(Contains(page,
                         "<div class=\"wr_warningbox\">The database 'Main' was switched off by the "
                         "web-reports server: on "))
        << page;
    EXPECT_TRUE(Contains(page, ", when its settings were saved, its test connection failed: ")) << page;
    EXPECT_TRUE(Contains(page, "Edit it, clear &quot;Disable database&quot; and save")) << page;
    EXPECT_TRUE(Contains(page, "vntreg set &quot;HKLM\\")) << page;

    // Deleted: its key, its password file and this server's rows go.
    EXPECT_TRUE(Contains(pages.Page("page=DeleteDB2&DBName=Main"), "nothing was changed"));
    // This form carries the first address again, so that is now this server's own, and the second
    // one counts as another server's. That is why the deletion removes the first row and leaves
    // the second.
    URLParameters again = AddForm("Main", password);  // enabled again, for its rows
    again.AddValue("Overwrite", "1");
    EXPECT_TRUE(Contains(pages.Page(again, Sent::WithToken), "Updated=1"));
    page = pages.Page("page=DeleteDB2&DBName=Main", Sent::WithToken);
    EXPECT_TRUE(Contains(page, "Updated=1")) << page;
    EXPECT_TRUE(RegistryValues(RemoteDatabasesKeyPath() + "\\Main").empty());
    EXPECT_FALSE(HasRemoteDatabasePassword("Main"));
    // Only this server's rows: another server's address stays.
    EXPECT_EQ(AggregatedBy(), std::vector<std::string>{"http://reports2.example:52380/webreports"});
    // No entry of this name was ever saved through the pages here, so there is no key to delete
    // and the page has to report it instead of redirecting as if it had worked.
    EXPECT_TRUE(Contains(pages.Page("page=DeleteDB2&DBName=Other", Sent::WithToken),
                         "Could not delete the registry key (check permissions?)."));
}

namespace {

// The pages that need no database session.
class ServerSettingsTest : public ReportingDatabaseTest {
protected:
    void SetUp() override {
        // The keys are written before the configuration is read again, so that it sees them.
        CreateWebReportsSettingsKeys("127.0.0.1");
        WebReportsConfiguration::Instance().Reload();
        InstallSettingsPages();
    }
    // Members are built in the order of declaration: the temporary root first, then the global
    // state, the context that uses it and the requests that use the context. Reordering them would
    // hand out references to objects not yet built.
    TemporaryInstallationRoot root_;
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, &database_};
    PageRequests pages_{context_};
};

std::string DatabaseValue(const char* name) {
    return ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kWebReportsDatabaseKeyPath, name, "<absent>");
}

}  // namespace

TEST_F(ServerSettingsTest, CacheSettingsDatabaseOptionsAndStatistics) {
    using Sent = PageRequests::Sent;
    struct CacheCase {
        const char* query;
        const char* refresh;  // the stored values afterwards
        const char* writeCache;
        const char* period;
        std::vector<std::string> shown;  // "" for a redirect
    };
    // The rows run one after another over the same stored values, so each expects what earlier
    // ones left. 15 is refused and 16 taken, as the limit itself does not count. "30abc" is stored
    // as typed. CacheOn is stored even when the period beside it is refused, and a period without
    // CacheOn is passed over. The last row has no FormSubmit: its values are stored, but the form
    // comes back instead of a redirect.
    const CacheCase cases[] = {
        {"RefreshPeriod=15&FormSubmit=1",
         "<absent>",
         "<absent>",
         "<absent>",
         {"Refresh period must be an integer greater than 15."}},
        {"RefreshPeriod=16&FormSubmit=1", "16", "<absent>", "<absent>", {""}},
        {"RefreshPeriod=30abc&FormSubmit=1", "30abc", "<absent>", "<absent>", {""}},
        {"CacheOn=1&CacheWritePeriod=0&FormSubmit=1",
         "30abc",
         "1",
         "<absent>",
         {"Write cache period must be greater than 0."}},
        {"RefreshPeriod=2&CacheOn=0&CacheWritePeriod=-1&FormSubmit=1",
         "30abc",
         "0",
         "<absent>",
         {"&nbsp;Refresh period must be an integer greater than 15. &nbsp;Write cache period must be greater than "
          "0. "}},
        {"CacheWritePeriod=5&FormSubmit=1", "30abc", "0", "<absent>", {""}},
        {"CacheOn=1&CacheWritePeriod=6", "30abc", "1", "6", {"Cache Settings", "name=\"RefreshPeriod\""}},
    };
    for (const CacheCase& c : cases) {
        const std::string page = pages_.Page(std::string("page=CacheSettings&") + c.query, Sent::WithToken);
        for (const std::string& text : c.shown) {
            if (text.empty())
                EXPECT_TRUE(Contains(page, "Location: /webreports?page=Settings&msg=cachesettings")) << c.query;
            else
                EXPECT_TRUE(Contains(page, text)) << c.query << "\n" << page;
        }
        EXPECT_EQ(DatabaseValue("RefreshSeconds"), c.refresh) << c.query;
        EXPECT_EQ(DatabaseValue("WriteCacheToDisk"), c.writeCache) << c.query;
        EXPECT_EQ(DatabaseValue("CacheWritePeriod"), c.period) << c.query;
    }
    // The stored text is still "30abc"; the configuration takes the leading digits and gives 30.
    EXPECT_EQ(WebReportsConfiguration::Instance().GetRefreshSeconds(), 30);
    // Not by a link; another user lands on the own account.
    EXPECT_TRUE(Contains(pages_.Page("page=CacheSettings&RefreshPeriod=99&FormSubmit=1"), "nothing was changed"));
    // With a valid token but no administrator right, the pages answer differently: the cache page
    // redirects to the user's own account, while the other two print a refusal.
    pages_.LogIn("ann", false);
    EXPECT_TRUE(Contains(pages_.Page("page=CacheSettings&RefreshPeriod=99", Sent::WithToken),
                         "Location: /webreports?page=EditUser2&UsernameToEdit=ann"));
    EXPECT_TRUE(Contains(pages_.Page("page=DatabaseOptions&formSubmit=1", Sent::WithToken),
                         "The Database Options page is only available to administrative users."));
    EXPECT_TRUE(Contains(pages_.Page("page=CheckConnections"), "Only administrators are allowed on this page."));
    pages_.LogIn("root", true);
    // The value 99 was sent twice, once without a token and once by an ordinary user, and neither
    // may have reached the store.
    EXPECT_EQ(DatabaseValue("RefreshSeconds"), "30abc");

    // Database options: ticked, not ticked, and a box without the form's flag.
    EXPECT_TRUE(Contains(pages_.Page("page=DatabaseOptions&formSubmit=1&disableRelevance=1", Sent::WithToken),
                         "Location: /webreports?page=Settings&msg=dboptions"));
    EXPECT_EQ(DatabaseValue("DisableRelevance"), "1");
    // A browser sends nothing for an unticked box, so the form's flag with no disableRelevance has
    // to be stored as "0" and not taken as no change.
    pages_.Page("page=DatabaseOptions&formSubmit=1", Sent::WithToken);
    EXPECT_EQ(DatabaseValue("DisableRelevance"), "0");
    // Without the flag the ticked box is ignored and "0" stays. The form comes back with the
    // request's parameters as fields, including one the page does not know.
    const std::string options = pages_.Page("page=DatabaseOptions&disableRelevance=1&Foreign=x", Sent::WithToken);
    EXPECT_EQ(DatabaseValue("DisableRelevance"), "0");
    EXPECT_TRUE(Contains(options, "name=\"Foreign\" value=\"x\""));
    EXPECT_TRUE(Contains(options, "name=\"page\" value=\"DatabaseOptions\""));
    EXPECT_TRUE(Contains(pages_.Page("page=Settings&Updated=1&msg=dboptions"), "Database options have been updated."));

    // Statistics without sessions: the address space and the last table.
    const std::string statistics = pages_.Page("page=StoreStats");
    for (const char* label : {"Commit:", "Max Free Block:", "Shared Action Results:", "Grand Total:"})
        EXPECT_TRUE(Contains(statistics, label)) << label;
    struct Figure {
        std::uint64_t value;
        bool bytes;
        const char* text;
    };
    // The first two values lie on either side of the rounding step: 524 / 1048576 is about
    // 0.0004997 and shows as 0.000, 525 gives about 0.0005007 and shows as 0.001. The next two
    // pass the limits of signed and unsigned 32-bit numbers, and 42 is a count, written without a
    // unit.
    for (const Figure& figure :
         {Figure{524, true, "0.000 MB"}, Figure{525, true, "0.001 MB"}, Figure{2147483648u, true, "2048.000 MB"},
          Figure{std::uint64_t{6} << 40, true, "6291456.000 MB"}, Figure{42, false, ">42<"}}) {
        MemoryClientWriter output;
        WebReportsHTML writer(output);
        WriteStatisticRow(writer, "Label:", figure.value, figure.bytes);
        EXPECT_TRUE(Contains(output.Output(), figure.text)) << output.Output();
    }
    // Window names for any database name.
    EXPECT_EQ(MakeJavaScriptIdentifier("Main DB-1"), "Main_20DB_2d1");
    // An identifier may not begin with a digit, so an underscore is put in front.
    EXPECT_EQ(MakeJavaScriptIdentifier("1st"), "_1st");
    // Quote, brackets, semicolons and slashes are all replaced, so the name cannot end the script
    // text it is written into.
    EXPECT_EQ(MakeJavaScriptIdentifier("x');alert(1);//"), "x_27_29_3balert_281_29_3b_2f_2f");
}
