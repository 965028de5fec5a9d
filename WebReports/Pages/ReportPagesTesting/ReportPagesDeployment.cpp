/*
 * Builds a complete small deployment in a test database, loads a session state over it and renders
 * report pages from it into memory. The constructor does all the building, and its order counts:
 * keys and mastheads, then schema and seeds, then site content, then settings, then the agents'
 * reports, and last the session that reads it all. Rendering goes through RenderWith, which makes
 * a new context, user and writer for each page, while the session state and the database are
 * shared by the tests of a suite. The fixture functions near the end keep one such deployment per
 * suite, and the last helpers take rendered output apart for assertions.
 */
#include "WebReports/Pages/ReportPagesTesting/ReportPagesDeployment.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <regex>
#include <thread>
#include <utility>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Objects/DatabaseObject.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "ReportIngest/Testing/SeedStatements.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Time/ZonedTime.h"
#include "Sharewell/Trust/MastheadSignaturePolicy.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/SessionsSnapshot.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "WebReports/Data/Sessions/SessionDataContext.h"
#include "WebReports/Data/Sessions/SessionGlobalState.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/ReportCore/ReportBase.h"
#include "WebReports/Web/Router/CreateReportPage.h"
#include "WebReports/Web/Router/PageTable.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace report_pages_test {

namespace {

constexpr char kDeploymentURL[] = "http://root.example:52311/cgi-bin/vngather.exe/actionsite";
// This text is the join between the parts: the seeded site, the publisher's masthead, the baseline
// components and the source fields of actions and activations all carry it. A reference written
// with another spelling would point at no site of the deployment.
constexpr char kSiteURL[] = "http://sites.example/cgi-bin/vngather.exe/testupdates";
constexpr char kSitename[] = "Updates for Testing__12";

// Makes an SQL string literal by doubling single quotes, so it's becomes 'it''s'. Backslashes and
// line breaks pass through unchanged, which suits a plain literal but not one with the E prefix.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

// Works in one pass over the source text, so the ampersand of an entity it has just written is not
// escaped again. Text that already holds entities is escaped a second time: the &amp; in
// ComponentsXML becomes &amp;amp; inside a Fields document, and reading the field once gives the
// component XML back.
std::string EscapeXML(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

// One field of an external object. The number is 0 for fields of the object itself; the analyses
// below use 1 for the three fields that describe their action.
struct FieldRow {
    std::string name;
    int number;
    std::string value;
};

// A Fields document as the site loader stores it, with its field count.
std::string FieldsExpression(const std::vector<FieldRow>& fields) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Object>";
    for (const FieldRow& field : fields)
        xml += "<Fields><Name>" + EscapeXML(field.name) + "</Name><Number>" + std::to_string(field.number) +
               "</Number><Contents>" + EscapeXML(field.value) + "</Contents></Fields>";
    // The count includes its own entry, hence the plus one: an object with the single field
    // Relevance is stored with a count of 2.
    xml += "<Fields><Name>__FieldCount</Name><Number>0</Number><Contents>" + std::to_string(fields.size() + 1) +
           "</Contents></Fields></Object>";
    // The result is an SQL expression that yields UTF-8 bytes, not a literal, so callers put it
    // into a statement without further quoting.
    return "convert_to(" + Quoted(xml) + ", 'UTF8')";
}

// Writes a multipart text with three property parts whose identifiers run from 1 to 3, so the name
// array is read at property - 1. The boundary B in the header has to match the --B before each
// part and the closing --B--.
std::string AnalysisTemplate() {
    std::string text = "Content-Type: multipart/related; boundary=\"B\"\r\n\r\n";
    const char* const names[] = {"Result One", "Result Two", "Result Three"};
    for (int property = 1; property <= 3; ++property)
        text += "--B\r\nContent-Type: application/x-vantrel-zazadivi-property\r\nSubject: " +
                std::string(names[property - 1]) + "\r\nX-Property-ID: " + std::to_string(property) +
                "\r\n\r\nresult " + std::to_string(property) + "\r\n";
    return text + "--B--\r\n";
}

// Two groups, the second without a name. Three components refer to the deployment's own external
// site, while the last names a site URL that the deployment does not seed, so pages also meet a
// component whose source cannot be found.
std::string ComponentsXML() {
    const std::string site = kSiteURL;
    return "<BaselineComponentCollection>"
           "<BaselineComponentGroup Name=\"Security &amp; Fixes\">"
           "<BaselineComponent Name=\"Patchel 1\" IncludeInRelevance=\"true\" SourceSiteURL=\"" +
           site +
           "\" SourceID=\"1\"><Relevance>true</Relevance></BaselineComponent>"
           "<BaselineComponent Name=\"Patchel 2\" IncludeInRelevance=\"true\" SourceSiteURL=\"" +
           site +
           "\" SourceID=\"2\"><Relevance>true</Relevance></BaselineComponent>"
           "</BaselineComponentGroup><BaselineComponentGroup>"
           "<BaselineComponent Name=\"Task 17\" IncludeInRelevance=\"true\" SourceSiteURL=\"" +
           site +
           "\" SourceID=\"17\"><Relevance>true</Relevance></BaselineComponent>"
           "<BaselineComponent Name=\"Elsewhere\" IncludeInRelevance=\"true\" "
           "SourceSiteURL=\"http://nowhere.example/site\" SourceID=\"5\"><Relevance>true</Relevance>"
           "</BaselineComponent></BaselineComponentGroup></BaselineComponentCollection>";
}

}  // namespace

// The order of the members matters when the constructor throws: the destructor of Deployment does
// not run then, and these members are released from the last to the first. The connection is
// declared after the role so that it closes before the role goes.
struct Deployment::Parts {
    std::unique_ptr<CommandLinePKI> pki;
    std::unique_ptr<CommandLinePKI> publisher;
    std::unique_ptr<CommandLinePKI::Identity> admin;
    std::unique_ptr<CommandLinePKI::Identity> bob;
    std::string masthead;
    std::unique_ptr<TestDatabaseRole> role;
    std::unique_ptr<DatabaseConnection> connection;
    std::unique_ptr<TemporaryInstallationRoot> root;
    std::unique_ptr<test_support::TemporaryFolder> folder;
    WebReportsConfiguration configuration;

    void Execute(const std::string& sql) { ExecuteSQLStatement(connection->GetODBCHandle(), sql); }

    // The remote-database entry of the database; a copy names the server
    // another way ("localhost" for the address).
    RemoteDatabaseEntry Entry(const std::string& name, bool copy) const {
        const DatabaseConnectionSettings settings = role->DriverFormSettings();
        RemoteDatabaseEntry entry(name);
        entry.isDSN = false;
        entry.server = copy ? "localhost," + settings.Server.substr(settings.Server.find(',') + 1) : settings.Server;
        entry.driver = settings.Driver;
        entry.userName = settings.UID;
        entry.password = role->GetPassword();
        entry.database = settings.Database;
        return entry;
    }

    // Stores an external object as two rows that must agree: the definition at version 00000001
    // and the VERSIONS row that names this version as both first and latest. Changing the version
    // in one place means changing it in all three.
    void AddExternalObject(std::uint32_t id, const std::string& name, std::int32_t parent,
                           const std::vector<FieldRow>& fields) {
        Execute(
            "insert into EXTERNAL_OBJECT_DEFS (Sitename, ID, IsPatchel, Version, ParentID, CreationTime, UserName, "
            "ContentType, Name, Fields) values (" +
            Quoted(kSitename) + ", " + std::to_string(id) + ", 1, decode('00000001', 'hex'), " +
            std::to_string(parent) + ", timestamp '2026-03-04 05:06:07', 'loader', 0, " + Quoted(name) + ", " +
            FieldsExpression(fields) + ")");
        Execute("insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) values (" +
                Quoted(kSitename) + ", " + std::to_string(id) +
                ", 1, decode('00000001', 'hex'), decode('00000001', 'hex'))");
    }

    // An action-site object as the console writes it: issued and signed by
    // the operator at the time given (seconds after 2026-01-01 00:00 UTC).
    void AddActionSiteObject(std::uint32_t id, unsigned contentType, std::int32_t parent, const std::string& name,
                             const CommandLinePKI::Identity& signer, const std::string& issuer, std::int64_t issued,
                             const std::vector<std::pair<std::string, std::string>>& fields) {
        DatabaseObject object(
            CPropertiesRow(kActionSiteName, id, false, ManyVersion(), parent, ZonedTime(), issuer, contentType, name));
        object.SetFieldText("Relevance", "true");
        object.SetFieldText("Issuer", ConstData(issuer));
        // 1767225600 is the number of seconds from 1970-01-01 to 2026-01-01, both at 00:00 UTC,
        // added to the default ZonedTime as the starting point. An issued value of 1000 therefore
        // gives 2026-01-01 00:16:40.
        const ZonedTime time =
            ZonedTime::FromInstant(Instant::FromZonedTime(ZonedTime()) + TimeInterval::Seconds(1767225600 + issued), 0);
        object.SetFieldText("TimeIssued", ConstData(FormatZonedTime(time)));
        for (const auto& [field, value] : fields) object.SetFieldText(field.c_str(), ConstData(value));
        // The signed text is the object's name with a line end. The signer is passed apart from
        // the issuer's name, so a caller must hand over the identity that belongs to that name, as
        // the calls below do for admin and bob.
        object.SetFieldText("SMIME", ConstData(pki->Sign(name + "\r\n", signer)));
        CreateObject(*connection, object);
    }
};

// An exception anywhere in here ends the building, and SetUpTestSuite turns it into a recorded
// failure. No step is tried again, so a later step may rely on the earlier ones having succeeded.
Deployment::Deployment() : parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    p.pki = std::make_unique<CommandLinePKI>("Reports", kDeploymentURL);
    // The two roots are registered under different kinds, this one for the action site and the
    // publisher's for the enterprise kind. They go into a shared instance, not into this
    // deployment's own state.
    MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindActionSite, p.pki->Root().certificate.Get());
    // The operator list names Carol, with her e-mail address as the
    // administration tool writes it (markup in it, which pages escape).
    p.masthead = p.pki->MakeMastheadText(
        kDeploymentURL, {":seq=3:cn=Carol <carol@example.org>:type=Operator:dbname=Carol:actions=Enable:dbis=false:"});
    // The external site's publisher, whose masthead the site store verifies.
    p.publisher = std::make_unique<CommandLinePKI>("Publisher", kSiteURL);
    MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindEnterprise, p.publisher->Root().certificate.Get());
    const std::string siteMasthead = p.publisher->MakeMastheadText(kSiteURL, {});
    // The last argument is the name that the action-site objects below give as their issuer, so
    // identity and issuer name stay in step.
    p.admin = std::make_unique<CommandLinePKI::Identity>(p.pki->MakeOperator("Admin", "Administrator", 1, "admin"));
    p.bob = std::make_unique<CommandLinePKI::Identity>(p.pki->MakeOperator("Bob", "Operator", 2, "bob"));

    p.role = std::make_unique<TestDatabaseRole>(TestDatabaseRole::OwnDatabase);
    EnsureConsoleRole(*p.role);
    p.connection = p.role->Connect();
    RecordingStatusUpdater status;
    // Comes before the version, the seeds and the content, since all of these write into the
    // tables made here.
    WriteTestSchema(*p.role, p.connection, status);
    SetDatabaseVersionAndServerID(*p.connection, "Viravoziri 1.97", 0);

    ReportGeneratorOptions generator;
    // The first generator covers the computers from kFirstComputer up to, but not including,
    // kFirstBobComputer. The second one, further down, takes the rest: with twelve computers and
    // eight here, it gets 12 - 8 = 4.
    generator.ComputerCount = kFirstBobComputer - kFirstComputer;
    generator.FirstComputerID = kFirstComputer;
    generator.PatchelsPerSite = kAnalysis;  // results for every object up to the analysis
    // Both ends of the range count, hence the plus one: actions 10 to 12 would be three.
    generator.ActionsPerComputer = kLastReportedAction - kFirstAction + 1;
    generator.Sites = {{"Updates for Testing", 12, kSiteURL}};
    FillSeedOptions seed;
    seed.ActionSiteID = kActionSiteID;
    seed.ExternalSiteID = kExternalSiteID;
    // The seeds are made from the same generator options as the report files later on, so the rows
    // in the database and the reports speak of the same computers, sites and actions.
    for (const std::string& statement : FillSeedStatements(generator, seed)) p.Execute(statement);
    p.Execute(
        "insert into USERINFO (Username, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, "
        "IsMaster, IsDeleted) values ('bob', localtimestamp, localtimestamp, 8, 0, 0, 0)");
    // The action site's masthead is kept in two places, this admin field and the site's row in
    // SITENAMEMAP. Both are written from the same text so that they cannot differ.
    SetAdminField(*p.connection, "Masthead", p.masthead);
    {
        ODBCStatement statement(p.connection->GetODBCHandle());
        ODBCParameters parameters(statement);
        // The masthead is bound as a long parameter instead of being spliced into the statement,
        // so it needs no quoting. The block ends the statement before the next one begins on the
        // same connection.
        parameters.LongText(p.masthead);
        statement.ExecuteDirect("update SITENAMEMAP set Masthead = ? where SiteID = " + std::to_string(kActionSiteID));
    }
    {
        ODBCStatement statement(p.connection->GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.LongText(siteMasthead);
        statement.ExecuteDirect("update SITENAMEMAP set Masthead = ? where SiteID = " +
                                std::to_string(kExternalSiteID));
    }

    // The external site's content as the site loader writes it.
    static const char* const severities[] = {"Critical", "Important", "Moderate", "Low", ""};
    // The fields follow from the id, so sorting and grouping meet repeated and absent values. Id
    // 11 gets category Other, source KB1011, size 3 * 1000 = 3000, severity Important and release
    // date 12/15/2025. Id 4 has no severity field at all, because 4 % 5 is 4, and id 3 has no
    // release date, because it divides by 3.
    for (std::uint32_t id = kFirstPatchel; id <= kLastPatchel; ++id) {
        std::vector<FieldRow> fields = {{"Relevance", 0, "true"},
                                        {"Category", 0, id % 2 == 0 ? "Security" : "Other"},
                                        {"Source", 0, "Vendor"},
                                        {"Source ID", 0, "KB" + std::to_string(1000 + id)},
                                        {"Download Size", 0, std::to_string((id % 4) * 1000)},
                                        {"MIME_x-patchel-cve", 0, "CVE-2026-" + std::to_string(100 + id)}};
        if (id % 5 != 4) fields.push_back({"Source Severity", 0, severities[id % 5]});
        if (id % 3 != 0) fields.push_back({"Source Release Date", 0, std::to_string(id % 12 + 1) + "/15/2025"});
        // Two names are out of the ordinary. One holds markup and both kinds of quote, which pages
        // must escape. The other starts in lower case: a sort that minds case puts "apply Fixes"
        // after the "Patchel" names, one that ignores case puts it before them.
        const std::string name = id == kHostilePatchel ? "<script>alert('p3')</script> & \"Quoted\""
                                 : id == 11            ? "apply Fixes"
                                                       : "Patchel " + std::to_string(id);
        p.AddExternalObject(id, name, 0, fields);
    }
    p.AddExternalObject(kHiddenPatchel, "Hidden Patchel", 0, {{"Relevance", 0, "true"}});
    // Carries the same name as Patchel 1 under another id, so a page that tells objects apart by
    // name alone would mix the two up.
    p.AddExternalObject(kTwinPatchel, "Patchel 1", 0, {{"Relevance", 0, "true"}});
    // Fills each id from kFirstTask up to the one before kBaseline, so no other object may use an
    // id in that range.
    for (std::uint32_t id = kFirstTask; id < kBaseline; ++id)
        p.AddExternalObject(id, "Task " + std::to_string(id), 0, {{"Patchel Type", 0, "Task"}});
    p.AddExternalObject(kBaseline, "Baseline of Fixes", 0,
                        {{"Patchel Type", 0, "Baseline"}, {"componentsxml", 0, ComponentsXML()}});
    p.AddExternalObject(kHiddenBaseline, "Hidden Baseline", 0,
                        {{"Patchel Type", 0, "Baseline"}, {"componentsxml", 0, ComponentsXML()}});
    // These fields serve three analyses that differ by what is written elsewhere: activations are
    // added below for the first, none for the idle one, and the hidden one gets a visibility row.
    const std::vector<FieldRow> analysis = {{"Patchel Type", 0, "Analysis"},
                                            {"content-id", 1, "Action1"},
                                            {"actiontype", 1, "application/x-vantrel-analysis-template"},
                                            {"actionscript", 1, AnalysisTemplate()}};
    p.AddExternalObject(kComputerGroup, "Group <Twenty> & \"Co\"", 0,
                        {{"Patchel Type", 0, "ComputerGroup"}, {"EvaluateMembershipOnClient", 0, "true"}});
    p.AddExternalObject(kAnalysis, "Results Analysis", 0, analysis);
    p.AddExternalObject(kIdleAnalysis, "Idle Analysis", 0, analysis);
    p.AddExternalObject(kHiddenAnalysis, "Hidden Analysis", 0, analysis);
    // What hides these three objects is this table, not their definitions. Their rows above look
    // like those of visible objects, so a new hidden object needs an entry here as well.
    p.Execute("insert into PATCHEL_VISIBILITY (SiteID, PatchelID, IsVisible) values (" +
              std::to_string(kExternalSiteID) + ", " + std::to_string(kHiddenPatchel) + ", 0), (" +
              std::to_string(kExternalSiteID) + ", " + std::to_string(kHiddenBaseline) + ", 0), (" +
              std::to_string(kExternalSiteID) + ", " + std::to_string(kHiddenAnalysis) + ", 0)");

    // The action site's objects as the console writes them.
    const auto source = [](std::uint32_t patchel) -> std::vector<std::pair<std::string, std::string>> {
        // Ties an action to the external object it was made from, by site URL and id. An action
        // given an empty list instead, such as Custom Action, has no source.
        return {{"SourcePatchelId", std::to_string(patchel)},
                {"SourceSiteURL", kSiteURL},
                {"SourceSiteName", "Updates for Testing"}};
    };
    // Takes the list by value and returns it with the membership mark added, so it works on a
    // temporary: member({}) gives a group member without a source.
    const auto member = [](std::vector<std::pair<std::string, std::string>> fields) {
        fields.emplace_back("IsMultipleActionGroupMember", "Yes");
        return fields;
    };
    // In these calls the second argument is the content type: 8 for the group, 7 for actions, 6
    // for activations of analyses and 5 for the retrieved properties further down. The two members
    // name the group as their parent and share its issue time of 3000.
    p.AddActionSiteObject(kGroup, 8, 0, "Group of Two", *p.admin, "admin", 3000, {});
    p.AddActionSiteObject(10, 7, 0, "Deploy Patchel One", *p.admin, "admin", 1000, source(1));
    p.AddActionSiteObject(11, 7, 0, "<b>Deploy</b> 'Two' & more", *p.admin, "admin", 1100, source(2));
    p.AddActionSiteObject(12, 7, 0, "Run Task", *p.admin, "admin", 1200, source(kFirstTask));
    p.AddActionSiteObject(13, 7, 0, "Apply Baseline", *p.bob, "bob", 1300, source(kBaseline));
    p.AddActionSiteObject(14, 7, 0, "Custom Action", *p.admin, "admin", 1400, {});
    p.AddActionSiteObject(15, 7, static_cast<std::int32_t>(kGroup), "First Member", *p.admin, "admin", 3000,
                          member(source(4)));
    p.AddActionSiteObject(16, 7, static_cast<std::int32_t>(kGroup), "Second Member", *p.admin, "admin", 3000,
                          member({}));
    p.AddActionSiteObject(18, 7, 0, "Deploy Hidden", *p.admin, "admin", 1800, source(kHiddenPatchel));
    const std::vector<std::pair<std::string, std::string>> activation = {
        {"SourceSiteURL", kSiteURL}, {"SourcePatchelID", std::to_string(kAnalysis)}};
    // A copy of the same source fields with the operator-site mark added. The one analysis is thus
    // activated twice, by admin for the whole deployment and by bob as a local activation.
    std::vector<std::pair<std::string, std::string>> local = activation;
    local.emplace_back("IsOperatorSite", "Yes");
    p.AddActionSiteObject(kGlobalActivation, 6, 0, "Results Analysis", *p.admin, "admin", 500, activation);
    p.AddActionSiteObject(kLocalActivation, 6, 0, "Results Analysis", *p.bob, "bob", 600, local);

    // Comments (deleted ones among them) and the historical counts.
    p.Execute(
        "insert into ACTION_COMMENTS (ActionID, CommentTime, Username, Comment, IsDeleted, RowID) values "
        "(10, '2026-01-02 10:00:00', 'ann', 'looks <b>good</b>', 0, 1), "
        "(10, '2026-01-02 09:00:00', 'Zed', 'first', 0, 2), "
        "(10, '2026-01-02 11:00:00', 'bob', 'withdrawn', 1, 3)");
    // The row numbers start again for each object, so 1 occurs for object 1 and for object 100.
    // The ids are written out here and do not follow a change to the constants.
    p.Execute(
        "insert into PATCHEL_COMMENTS (SiteID, ID, CommentTime, Username, Comment, IsDeleted, RowID) values "
        "(2, 1, '2026-01-03 10:00:00', 'ann', 'patch <i>soon</i>', 0, 1), "
        "(2, 1, '2026-01-03 11:00:00', 'bob', 'gone', 1, 2), "
        "(2, 100, '2026-01-03 12:00:00', 'ann', 'analysis note', 0, 1)");
    // Two Critical counts, 10 and 20, fall within the same hour on 5 January, one count has no
    // severity, and there are no counts between 5 and 10 January. Grouping by hour or by day has
    // to deal with each of these.
    p.Execute(
        "insert into HISTORICAL_PATCHEL_COUNTS (RelevantPatchels, Time, Severity) values "
        "(10, '2026-01-05 10:05:00', 'Critical'), (4, '2026-01-05 10:05:00', NULL), "
        "(20, '2026-01-05 10:40:00', 'Critical'), (30, '2026-01-05 11:10:00', 'Low'), "
        "(12, '2026-01-10 09:00:00', 'Critical'), (8, '2026-01-11 09:00:00', 'Critical'), "
        "(5, '2026-01-12 09:00:00', 'Low')");
    // The times match those of the Patchel counts except for 12 January, which has no computer
    // count. At 11:10 the count is 0 while 30 Patchels are relevant, so a figure per computer has
    // nothing to divide by there.
    p.Execute(
        "insert into HISTORICAL_COMPUTER_COUNTS (ComputerCount, Time) values "
        "(4, '2026-01-05 10:05:00'), (5, '2026-01-05 10:40:00'), (0, '2026-01-05 11:10:00'), "
        "(8, '2026-01-10 09:00:00'), (8, '2026-01-11 09:00:00')");

    // Retrieved properties of the action site, comments on computers, one
    // more operator and unmanaged assets.
    p.AddActionSiteObject(static_cast<std::uint32_t>(kTagProperty), 5, 0, "Tag", *p.admin, "admin", 100,
                          {{"Question", "tag of client"}});
    p.AddActionSiteObject(static_cast<std::uint32_t>(kClientSettingsProperty), 5, 0, "Client Settings", *p.admin,
                          "admin", 100, {{"Question", "settings of client"}, {"IsReserved", "Yes"}});
    // Computer 1000 has comments by admin and by ADMIN, which differ in case only, and a withdrawn
    // one. Computer 1008 starts again at row 1, since rows are numbered for each computer.
    p.Execute(
        "insert into COMPUTER_COMMENTS (ComputerID, CommentTime, Username, Comment, IsDeleted, RowID) values "
        "(1000, '2026-01-04 10:00:00', 'admin', " +
        Quoted("<img src=x onerror=alert(1)> \"c\" & 'd'") +
        ", 0, 1), (1000, '2026-01-04 11:00:00', 'ADMIN', 'second look', 0, 2), "
        "(1000, '2026-01-04 12:00:00', 'admin', 'withdrawn', 1, 3), "
        "(1008, '2026-01-04 13:00:00', 'bob', 'bob was here', 0, 1)");
    p.Execute(
        "insert into USERINFO (Username, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, "
        "IsMaster, IsDeleted) values ('Carol', '2026-01-02 03:04:05', '1970-01-01 00:00:00', 9, 0, 0, 0)");
    p.Execute("insert into UNMANAGEDASSET_SOURCES (SourceID, SourceName) values (1, 'Scanner'), (2, " +
              Quoted(kHostileComputerName) + ")");
    p.Execute(
        "insert into UNMANAGEDASSET_ASSETS (AssetID, SourceID, ClientInstalled) values (1, 1, 1), (2, 2, 0), "
        "(3, 1, 0)");
    // The third field is not filterable, and only asset 2 has a value for it. Asset 3 gets no
    // field values at all.
    p.Execute(
        "insert into UNMANAGEDASSET_FIELDS_TYPES (FieldID, FieldName, IsFilterable, IsEditable) values "
        "(1, 'OS', 1, 0), (2, 'Owner <b>', 1, 0), (3, 'Hidden', 0, 0)");
    p.Execute("insert into UNMANAGEDASSET_FIELDS (AssetID, FieldID, FieldContents) values (1, 1, 'Linux'), (1, 2, " +
              Quoted(kHostileTag) + "), (2, 1, 'Windows'), (2, 3, 'secret')");
    // The store reads the asset tables up to the sources' highest row
    // version, so the sources are written last, as the console does.
    p.Execute("update UNMANAGEDASSET_SOURCES set SourceName = SourceName");

    // The web-reports settings in an installation root of their own.
    p.root = std::make_unique<TemporaryInstallationRoot>();
    CreateWebReportsSettingsKeys("reports.example");
    p.folder = std::make_unique<test_support::TemporaryFolder>("reportpages");
    for (const char* name : {"buffer", "bad", "data", "private"})
        std::filesystem::create_directory(p.folder->Path() + "/" + name);
    const std::string preferences = std::string(kWebReportsKeyPath) + "\\Preferences";
    CreateRegistryKey(HKEY_LOCAL_MACHINE, preferences);
    WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(preferences), StringPL("Data Directory"),
                        StringPL(p.folder->Path() + "/data"));
    WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(preferences), StringPL("Private Data Directory"),
                        StringPL(p.folder->Path() + "/private"));
    // The configuration object was made together with Parts, before the root and its keys existed,
    // so it has to read the settings again now.
    p.configuration.Reload();

    // The agents' reports through the filling service's passes: the first
    // eight computers administered by admin, the last four by bob as well.
    ReportGenerator first(generator);
    // Starts as a copy, so sites, Patchels and actions stay the same for both generators, while
    // the computers, administrators and seed differ.
    ReportGeneratorOptions bobs = generator;
    bobs.ComputerCount = kComputerCount - generator.ComputerCount;
    bobs.FirstComputerID = kFirstBobComputer;
    bobs.Administrators = {"admin", "bob"};
    bobs.Seed = 7;
    ReportGenerator second(bobs);
    const std::string buffer = p.folder->Path() + "/buffer";
    // Returns the number at which the next file starts. The second call goes on from there, so its
    // files do not replace those of the first in the shared buffer folder.
    const std::uint64_t next = WritePlainReportFiles(FileLocation(buffer), first.MakeRound(true), 1);
    WritePlainReportFiles(FileLocation(buffer), second.MakeRound(true), next);
    ::setenv("VNT_FILL_DATABASE", p.role->GetDatabase().c_str(), 1);
    ::setenv("VNT_FILL_USER", p.role->GetName().c_str(), 1);
    ::setenv("VNT_FILL_PASSWORD", p.role->GetPassword().c_str(), 1);
    // The paths stand in single quotes for the shell and so must not hold one themselves. The
    // database, user and password are not on the command line: the program finds them in the
    // environment set just above.
    const std::string command =
        std::string("'") + VNT_STORE_FILL_PATH + "' '" + buffer + "' '" + p.folder->Path() + "/bad'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("the fill failed: " + command);
    p.Execute("select update_historical_counts()");
    // The property values the agents would have reported, and a computer
    // name with markup and quotes.
    const std::string tag = "(1, " + std::to_string(kTagProperty) + ", 1, ";
    // After the shared prefix come computer, failure, plural, count, text and report number. Each
    // value ends with a line break, and the count is the number of lines: 1005 has two, 1004 none.
    // 1000 and 1001 differ in case only, 1003 failed, 1007 has no row, and 1009 to 1011 hold 10, 9
    // and 9, which sort one way as text and another as numbers. The client settings are
    // percent-encoded: name%3Dvalue%20one stands for name=value one.
    p.Execute(
        "insert into QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, "
        "ResultsCount, ResultsText, ReportNumber) values " +
        tag + "1000, 0, 0, 1, E'alpha\\n', 1), " + tag + "1001, 0, 0, 1, E'Alpha\\n', 1), " + tag + "1002, 0, 0, 1, " +
        Quoted(std::string(kHostileTag) + "\n") + ", 1), " + tag + "1003, 1, 0, 1, E'boom\\n', 1), " + tag +
        "1004, 0, 1, 0, '', 1), " + tag + "1005, 0, 1, 2, E'alpha\\nbeta\\n', 1), " + tag + "1006, 0, 0, 1, " +
        Quoted(std::string(kLongTagLength, 'L') + "\n") + ", 1), " + tag + "1008, 0, 0, 1, E'beta\\n', 1), " + tag +
        "1009, 0, 0, 1, E'10\\n', 1), " + tag + "1010, 0, 0, 1, E'9\\n', 1), " + tag +
        "1011, 0, 0, 1, E'9\\n', 1), (1, " + std::to_string(kClientSettingsProperty) +
        ", 1, 1000, 0, 1, 2, E'name%3Dvalue%20one\\nplain\\n', 1)");
    // Changes a row that the fill has stored, so it must come after it: earlier there would be no
    // row to update, and the statement would quietly change nothing.
    p.Execute("update QUESTIONRESULTS set ResultsText = " + Quoted(std::string(kHostileComputerName) + "\n") +
              " where ComputerID = " + std::to_string(kHostileComputer) +
              " and SiteID = 1 and AnalysisID = 1 and PropertyID = 1");

    // One session over the database, loaded whole.
    state_ = std::make_unique<SessionGlobalState>(p.configuration);
    if (!state_->ConnectDatabase(p.Entry(DatabaseName(), false), false))
        throw std::runtime_error("the session did not connect");
    LoadAll();
}

// Runs the foreground tasks on this thread and waits a millisecond between passes for the
// background work, which gives up after 100 seconds at the earliest. Failures from the background
// are thrown again in each pass, so a broken load ends at once instead of using up the whole wait.
void Deployment::LoadAll() {
    for (int pass = 0; pass < 100000 && !state_->AreAllDatabasesLoaded(); ++pass) {
        state_->ServiceForegroundTasks();
        state_->RethrowBackgroundFailures();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The loop ends either when everything is loaded or when the passes run out, and this tells
    // the two apart.
    if (!state_->AreAllDatabasesLoaded()) throw std::runtime_error("the session did not load");
    // The unmanaged assets load with the first refresh's later tasks.
    const std::shared_ptr<WebReportsSession> session = state_->FindSession(0);
    for (int pass = 0; pass < 100000 && !session->GetUnmanagedAssetStore().IsLoaded(); ++pass) {
        state_->ServiceForegroundTasks();
        state_->RethrowBackgroundFailures();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!session->GetUnmanagedAssetStore().IsLoaded()) throw std::runtime_error("the unmanaged assets did not load");
}

// With load false the new database stays connected but is not waited for, which lets a test look
// at pages while a load is still outstanding.
void Deployment::ConnectCopy(const std::string& name, bool load) {
    if (!state_->ConnectDatabase(parts_->Entry(name, true), false))
        throw std::runtime_error("the copy did not connect");
    if (load) LoadAll();
}

// The order is from user to used. The sessions go first, because they work on the database, the
// settings and the folders. The connection closes next to last, so that nothing of this deployment
// is still connected when the role and its database are released.
Deployment::~Deployment() {
    state_.reset();
    parts_->folder.reset();
    parts_->root.reset();
    parts_->connection.reset();
    parts_->role.reset();
}

// Asks the loaded session for the name instead of using the constant, so identifiers built from it
// follow the name that the session knows.
std::string Deployment::ExternalSiteName() {
    SessionDataContext context(*state_, nullptr);
    return context.GetSiteDisplayName(kExternalSiteID);
}

// Gives the site name, a slash and the id, without encoding. For use in a query it has to go
// through Encoded first.
std::string Deployment::PatchelIdentifier(std::uint32_t id) { return ExternalSiteName() + "/" + std::to_string(id); }

namespace {

// The page of the query's "page" through the report factory, or the Create
// Report page's handler for its second step.
void WritePage(PageContext& page) {
    // CreateNewReport2 is not looked up in the report factory; its handler chooses the report
    // itself. Other names go to the factory, and an unknown one throws, so a misspelt page fails
    // the test instead of giving empty output.
    const std::string name = page.parameters.GetValueOrEmpty("page");
    if (name == "CreateNewReport2") {
        CreateReportFromType(page);
        return;
    }
    std::unique_ptr<ReportBase> report = CreateReport(name, page);
    if (!report) throw std::runtime_error("no report for the page " + name);
    report->PrintReport();
}

}  // namespace

std::string Deployment::RenderWith(const std::string& query, const RenderOptions& options,
                                   const std::function<void(PageContext&)>& handler) {
    SessionDataContext context(*state_, nullptr);
    context.SetUser(options.userName, options.loginKey);
    // Both filters begin with all databases included. The caller's restriction comes after this,
    // so it narrows the full set and is not undone by it.
    context.GetRestrictionFilter().GetDatabases().IncludeAll();
    context.GetReportFilter().GetDatabases().IncludeAll();
    if (options.restrict) options.restrict(context);
    // The visible sets are worked out from the user and the filters, so this has to follow both
    // the user and the restriction. A restriction added later would not be in the sets the page
    // reads.
    context.PrepareVisibleSets();
    MemoryClientWriter client;
    WebReportsHTML writer(client);
    URLParameters parameters;
    parameters.ParseQueryString(query);
    // The mode comes from the query, for example ExportCSV=1, and must be set before the page
    // writes its first byte.
    writer.SetOutputModeFromParameters(parameters);
    WebReportsUser user = WebReportsUser::ForNameAndAdmin(options.userName, options.administrator);
    user.SetSetting("ResultsPerPage", options.resultsPerPage);
    // Applied after ResultsPerPage, so an entry of that name in the settings has the last word.
    for (const auto& [name, value] : options.settings) user.SetSetting(name, value);
    CookieJar cookies;
    PageContext page{writer, parameters, context, 0, user, cookies, ""};
    if (handler)
        handler(page);
    else
        WritePage(page);
    return client.Output();
}

std::string Deployment::Render(const std::string& query, const RenderOptions& options) {
    return RenderWith(query, options, nullptr);
}

// The lock is looked at inside the handler, straight after the page is written and while the
// context of RenderWith still exists. After RenderWith has returned, the context is gone and the
// answer would be about another moment.
bool Deployment::PageLeavesSessionsHeld(const std::string& query, const RenderOptions& options) {
    bool held = true;
    RenderWith(query, options, [&](PageContext& page) {
        WritePage(page);
        held = state_->GetSessionsLock().IsHeldByThisThread();
    });
    return held;
}

void Deployment::Execute(const std::string& sql) { parts_->Execute(sql); }

// Starts a refresh of the sessions and returns once each has reported its end and the tasks queued
// after that have run. A test calls it after Execute when the pages are to show the change.
// Without sessions there is nothing to wait for, and it returns.
void Deployment::Refresh() {
    SessionsSnapshot snapshot;
    if (!state_->GetSessions(snapshot)) return;
    const std::map<std::int32_t, std::shared_ptr<WebReportsSession>> sessions(snapshot.sessions->begin(),
                                                                              snapshot.sessions->end());
    // The map above has its own shared pointers, so the sessions stay alive while the snapshot is
    // let go. Nothing of the snapshot is then held while the refresh runs.
    snapshot = SessionsSnapshot();
    // Declared before the connections, whose handlers refer to it, so the connections are gone
    // before the counter is, also when an exception leaves the function. Being atomic, it counts
    // correctly whichever thread raises the signal.
    std::atomic<std::size_t> done{0};
    std::list<ScopedSignalConnection> connections;  // not movable
    for (const auto& [number, session] : sessions)
        connections.emplace_back(session->GetRefreshCompleteSignal().connect([&] { ++done; }));
    // Comes after the handlers are connected; a session that finished before that would not be
    // counted, and the wait would run to its limit.
    state_->RefreshSessions(false);
    for (int pass = 0; pass < 100000 && done < sessions.size(); ++pass) {
        state_->ServiceForegroundTasks();
        state_->RethrowBackgroundFailures();
        if (done < sessions.size()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (done < sessions.size()) throw std::runtime_error("the refresh did not complete");
    // What the refresh queued last (loads of property results) comes in
    // with later tasks.
    const auto waiting = [&] {
        for (const auto& [number, session] : sessions)
            if (session->GetForegroundTaskCount() != 0) return true;
        return false;
    };
    // No sleep here, since the tasks waited for are already queued on the sessions and each pass
    // works them off.
    for (int pass = 0; pass < 100000 && waiting(); ++pass) {
        state_->ServiceForegroundTasks();
        state_->RethrowBackgroundFailures();
    }
}

// Reads the first column of the first row, ODBC numbering columns from 1, and ignores further
// rows. A query without rows throws, so a test cannot mistake it for an empty text.
std::string Deployment::QueryText(const std::string& sql) {
    ODBCStatement statement(parts_->connection->GetODBCHandle());
    statement.ExecuteDirect(sql);
    if (!statement.Fetch()) throw std::runtime_error("no row from: " + sql);
    std::string text;
    statement.GetStringData(1, text);
    return text;
}

std::vector<std::string> Deployment::QueryColumn(const std::string& sql) {
    // The leading colons pick the free function; without them the name would find this member
    // function, which takes other arguments.
    return ::QueryColumn(*parts_->connection, sql);
}

// Matches the computers of the second generator, the only ones whose administrators include bob.
// It has the form of the restrict option and so runs before the visible sets are prepared.
void RestrictToBob(WebReportsDataContext& context) {
    context.GetRestrictionFilter().GetComputers().properties.AddCondition(
        PropertyCondition("Client Administrators", std::string("bob")), true);
}

void ReportPagesTest::SetUpTestSuite() {
    try {
        deployment_ = new Deployment();
    } catch (const std::exception& error) {
        // When the constructor throws, the assignment has not happened and there is no new object
        // to free. The failure is recorded once here, and the null pointer makes SetUp skip the
        // tests.
        ADD_FAILURE() << "the deployment could not be made: " << error.what();
        delete deployment_;
        deployment_ = nullptr;
    }
}

void ReportPagesTest::TearDownTestSuite() {
    delete deployment_;
    // The pointer is static and shared by the suites built on this fixture, so it is cleared for
    // the next one.
    deployment_ = nullptr;
}

void ReportPagesTest::SetUp() {
    // Skipping in SetUp keeps the test body from running, which would otherwise work on a
    // deployment that does not exist.
    if (deployment_ == nullptr) GTEST_SKIP() << "no deployment";
}

std::vector<std::string> LinkTexts(const std::string& output, const std::string& page) {
    // The page name goes into the pattern as it is, so it may itself be a pattern, and it also
    // matches longer names that begin with it. Only links with plain text inside are found; their
    // texts come in page order, with duplicates kept and entities left as written.
    const std::regex link("page=" + page + "[^\"]*\" ?>([^<]*)</a>");
    std::vector<std::string> texts;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), link); it != std::sregex_iterator(); ++it)
        texts.push_back((*it)[1]);
    return texts;
}

// Encodes the text as the value of a parameter named x and cuts off the two characters x=, so A&B
// gives A%26B by the same rules as real links.
std::string Encoded(const std::string& text) { return URLParameter::WithValue("x", text).ToQueryPart().substr(2); }

// Splits CSV output character by character. The line a,"x ""y"", z" gives one row of two fields, a
// and x "y", z. Commas and line breaks within quotes belong to the field.
std::vector<std::vector<std::string>> CSVRows(const std::string& output) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    // Tells an empty line from a row of empty fields. A blank line gives no row, a line with only
    // "" gives one empty field, and a line with a single comma gives two.
    bool any = false;
    for (std::size_t i = 0; i < output.size(); ++i) {
        const char c = output[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote. The second is skipped
            // here, as it would otherwise be taken for the end of the field.
            if (c == '"' && i + 1 < output.size() && output[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            // Takes a carriage return and the line feed after it as one line end; either of them
            // alone ends a row as well.
            if (c == '\r' && i + 1 < output.size() && output[i + 1] == '\n') ++i;
            if (any || !field.empty()) {
                row.push_back(field);
                rows.push_back(row);
            }
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // Keeps the last row when the output does not finish with a line end.
    if (any || !field.empty()) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace report_pages_test
