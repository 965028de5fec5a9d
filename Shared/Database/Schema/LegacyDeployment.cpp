/*
 * Builds a whole 1.58 deployment in a database: the old tables, the rows of a small server, and
 * the mastheads and certificate stores that belong to them. Write goes from the roles to the
 * tables and then to the rows, using WriteOldActionSiteObject for the action site's objects. The
 * numbers are shared across tables, so user, site, computer and object IDs must be changed
 * everywhere at once. Many rows are deliberate edge cases, such as results of a computer that does
 * not exist. Signed texts and operator certificates are made once and kept in the object, so
 * writing a second database repeats the same content.
 */
#include "Database/Schema/LegacyDeployment.h"

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/SchemaScripts.h"
#include "Sharewell/Signing/CertificateSetEncoding.h"
#include "Sharewell/Signing/SigningTestSupport.h"

namespace {

// A masthead document of a site, signed by the deployment's site certificate.
std::string SiteMasthead(CommandLinePKI& pki, const std::string& gatherURL, std::uint32_t uniqueID,
                         const std::vector<std::string>& operators = {}) {
    // A multipart document with the operator list as its first part and an empty second part. The
    // header with the unique ID is left out for 0: 101 gives a line ending in 101, while the
    // action site, which passes 0, has no such line.
    std::string document =
        "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"masthead-part\"\r\n"
        "X-Patchel-Site-Masthead-Version: 2\r\nX-Patchel-Site-Name: site\r\nX-Patchel-Site-Gather-URL: " +
        gatherURL + "\r\n" + (uniqueID ? "X-Patchel-Site-Unique-Site-ID: " + std::to_string(uniqueID) + "\r\n" : "") +
        "\r\n\r\n--masthead-part\r\nContent-ID: Operator-List\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
        "version=2\r\n";
    // The operator lines follow directly on version=2, one to a line, so the list part ends with
    // the last of them.
    for (const std::string& line : operators) document += line + "\r\n";
    document += "\r\n--masthead-part\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n\r\n--masthead-part--\r\n";
    // Signing comes last, because the signature covers the complete text; a change made after it
    // would invalidate it.
    return pki.Sign(document, pki.Site(), {&pki.Authority()}, "sha256");
}

// The value is bound as a parameter, so the quotes and line breaks of a masthead need no escaping.
// The old table has no key, so writing a name twice adds a second row instead of replacing the
// first.
void WriteOldAdminField(DatabaseConnection& connection, const std::string& name, const std::string& value) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(name);
    parameters.LongText(value);
    statement.ExecuteDirect("insert into ADMINFIELDS ( FieldName, FieldContents ) values ( ?, ? )");
}

// The statistics tables of 1.58 from today's, keyed by the old object ID.
std::string OldStatisticsTable(const char* table) {
    // Derived from the present definition so that the measure columns need not be listed here. The
    // price is that the edits below depend on how that text is laid out: one column to a line,
    // indented by four blanks.
    std::string text = GetSchemaDefinitions().at(std::string(table) == "STATISTICAL_SAMPLES" ? "statistical_samples"
                                                                                             : "statistical_bins");
    // Keeps the first part only, up to a line that begins with three dashes; without such a line
    // the whole text stays.
    text = text.substr(0, text.find("\n---"));
    std::string kept;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // The line keeps its line break, so the kept lines can simply be joined again. The last
        // line may have none and is taken to the end of the text.
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        at = end == std::string::npos ? text.size() : end + 1;
        bool drop = false;
        for (const char* column : {"AnalysisID", "PropertyID", "ReportNumber", "Sequence", "OriginServerID",
                                   "OriginSequence", "CONSTRAINT"}) {
            // The four blanks before and the one after make this a match of the whole column name
            // at the start of the line: "Sequence" does not also match "OriginSequence", which is
            // why both are listed.
            if (line.find(std::string("    ") + column + " ") == 0) drop = true;
        }
        if (!drop) kept += line;
    }
    const std::size_t open = kept.find('(');
    // The first parenthesis opens the column list, so the old key becomes the first column.
    kept.insert(open + 1, "\n    ID integer NOT NULL,");
    // With the constraint line gone, the last column still ends in a comma, and PostgreSQL rejects
    // a comma before the closing parenthesis. "a integer,\n)" becomes "a integer\n)". This relies
    // on that comma being the last one in the text.
    const std::size_t close = kept.rfind(',');
    kept.erase(close, 1);
    return kept;
}

}  // namespace

// Writes one object as 1.58 spreads it: a row each in PROPERTIES and VERSIONS, and one row per
// field in TEXTFIELDS or BLOBFIELDS. The rows belong together by site name, ID, IsPatchel and
// version, so every insert repeats the same four values. No key guards the old tables, so the
// caller must not use an ID twice.
void WriteOldActionSiteObject(DatabaseConnection& connection, std::int32_t id, bool isPatchel, std::uint32_t version,
                              std::int32_t parent, int contentType, const std::string& name,
                              const std::map<std::string, std::string>& fields,
                              const std::map<std::string, std::string>& blobs) {
    // The version is stored as four bytes with the number in the last one: 3 becomes 0, 0, 0, 3.
    // Only numbers up to 255 fit. Version 0 is stored as no bytes at all. The string is built from
    // a list of characters, since a literal would end at its first zero.
    const std::string bytes = version == 0 ? std::string() : std::string{'\0', '\0', '\0', static_cast<char>(version)};
    {
        // The parameters are bound in the order of the question marks, while the site name, time
        // and user are fixed in the SQL text. The block ends this statement before the next one is
        // made.
        ODBCStatement statement(connection.GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.Integer(id);
        parameters.SmallInteger(static_cast<std::int16_t>(isPatchel ? 1 : 0));
        parameters.Bytes(std::string_view(bytes));
        parameters.Integer(parent);
        parameters.SmallInteger(static_cast<std::int16_t>(contentType));
        parameters.Text(name);
        statement.ExecuteDirect(
            "insert into PROPERTIES ( Sitename, ID, IsPatchel, Version, ParentID, CreationTime, UserName, "
            "ContentType, Name ) values ( 'ActionSite', ?, ?, ?, ?, '2004-05-06 07:08:09', 'ann', ?, ? )");
    }
    {
        ODBCStatement statement(connection.GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.Integer(id);
        parameters.SmallInteger(static_cast<std::int16_t>(isPatchel ? 1 : 0));
        // Bound twice, for LatestVersion and FirstVersion: an object written here has no earlier
        // version, even when its number is 3.
        parameters.Bytes(std::string_view(bytes));
        parameters.Bytes(std::string_view(bytes));
        statement.ExecuteDirect(
            "insert into VERSIONS ( Sitename, ID, IsPatchel, LatestVersion, FirstVersion ) values ( 'ActionSite', "
            "?, ?, ?, ? )");
    }
    // FieldNumber is fixed at 0, so an object can have one value per field name, which the map
    // guarantees within one call.
    for (const auto& [field, value] : fields) {
        ODBCStatement statement(connection.GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.Integer(id);
        parameters.SmallInteger(static_cast<std::int16_t>(isPatchel ? 1 : 0));
        parameters.Bytes(std::string_view(bytes));
        parameters.Text(field);
        parameters.LongText(value);
        statement.ExecuteDirect(
            "insert into TEXTFIELDS ( Sitename, ID, IsPatchel, Version, FieldName, FieldNumber, FieldContents ) "
            "values ( 'ActionSite', ?, ?, ?, ?, 0, ? )");
    }
    for (const auto& [field, value] : blobs) {
        ODBCStatement statement(connection.GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.Integer(id);
        parameters.SmallInteger(static_cast<std::int16_t>(isPatchel ? 1 : 0));
        parameters.Bytes(std::string_view(bytes));
        parameters.Text(field);
        // Bound as bytes with an explicit length, so zero bytes inside a certificate store are
        // kept.
        parameters.Bytes(std::string_view(value));
        statement.ExecuteDirect(
            "insert into BLOBFIELDS ( Sitename, ID, IsPatchel, Version, FieldName, FieldNumber, FieldContents ) "
            "values ( 'ActionSite', ?, ?, ?, ?, 0, ? )");
    }
}

// The schema must not contain the tables yet, since they are made with a plain CREATE TABLE.
// Statements on roles go through asAdministrator, the rest through the given connection. Nothing
// here opens a transaction, so after a failure the part already written may remain.
void LegacyDeployment158::Write(DatabaseConnection& connection, const std::string& login,
                                const std::function<void(const std::string&)>& asAdministrator) {
    const auto execute = [&connection](const std::string& sql) {
        ExecuteSQLStatement(connection.GetODBCHandle(), sql);
    };
    // The roles belong to the whole instance: another deployment may make
    // them at the same moment, which fails on the role's name.
    const std::string createRoles =
        "DO $$ BEGIN FOR n IN 0..5 LOOP BEGIN EXECUTE format('CREATE ROLE vnt_approval_level_%s NOLOGIN', n); "
        "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END; END LOOP; END $$";
    // Each of the six roles is created in a block of its own, and PL/pgSQL undoes only the block
    // that failed. If role 2 exists already, the loop still makes 3, 4 and 5.
    asAdministrator(createRoles);
    // Needs the roles made just above. The login is pasted in without quotes here and in the next
    // statement, so it must be a name that PostgreSQL accepts unquoted.
    asAdministrator("GRANT vnt_approval_level_2 TO " + login);
    // A role attribute, not a membership; it lets the login create and manage roles on its own
    // connection.
    asAdministrator("ALTER ROLE " + login + " CREATEROLE");
    // The order matters where a table refers to another: the asset sources come before the assets,
    // and the assets before their fields. Identity columns are BY DEFAULT, so the rows below can
    // give their own IDs; ALWAYS would refuse them. The result tables refer to no computers table,
    // which is what lets in results of a computer that is not there.
    for (const char* sql : {
             "CREATE TABLE USERINFO ( Username citext NOT NULL, UserCreationTime timestamp(3) NOT NULL, "
             "LastLoginTime timestamp(3) NOT NULL, UserID integer GENERATED BY DEFAULT AS IDENTITY, "
             "UnmanagedAssetPrivilege smallint NULL, AuthorizationLevel integer NOT NULL, Comments text NULL, "
             "CONSTRAINT userinfo_old PRIMARY KEY ( UserID ) )",
             "CREATE TABLE SITEVERSIONS ( Sitename citext, Version bytea )",
             "CREATE TABLE CHECKOUT ( Sitename citext, ID integer )",
             "CREATE TABLE APPROVAL ( Sitename citext, ID integer, Level integer )",
             "CREATE TABLE APPROVAL_VERSIONS ( Sitename citext, ID integer, Version bytea )",
             "CREATE TABLE DBINFO ( Version varchar(64) NOT NULL, ServerID smallint )",
             "CREATE TABLE SITENAMEMAP ( SiteID integer NOT NULL, SiteURL text NOT NULL, Sitename citext NOT "
             "NULL, UndecoratedSitename citext NOT NULL, IsDeleted smallint NOT NULL DEFAULT 0, CONSTRAINT "
             "sitenamemap_old PRIMARY KEY ( SiteID ) )",
             "CREATE TABLE PROPERTIES ( Sitename citext NOT NULL, ID integer NOT NULL, IsPatchel smallint NOT "
             "NULL, Version bytea NOT NULL, ParentID integer NOT NULL, CreationTime timestamp(3) NOT NULL, "
             "UserName citext NOT NULL, ContentType smallint NOT NULL, Name varchar(255) NULL, Sequence bigint "
             "NOT NULL DEFAULT 0 )",
             "CREATE TABLE TEXTFIELDS ( Sitename citext NOT NULL, ID integer NOT NULL, IsPatchel smallint NOT "
             "NULL, Version bytea NOT NULL, FieldName citext NOT NULL, FieldNumber integer NOT NULL, "
             "FieldContents text NULL, Sequence bigint NOT NULL DEFAULT 0 )",
             "CREATE TABLE BLOBFIELDS ( Sitename citext NOT NULL, ID integer NOT NULL, IsPatchel smallint NOT "
             "NULL, Version bytea NOT NULL, FieldName citext NOT NULL, FieldNumber integer NOT NULL, "
             "FieldContents bytea NULL )",
             "CREATE TABLE VERSIONS ( Sitename citext NOT NULL, ID integer NOT NULL, IsPatchel smallint NOT "
             "NULL, LatestVersion bytea NOT NULL, FirstVersion bytea NULL )",
             "CREATE TABLE COMPUTERS ( ComputerID integer NOT NULL PRIMARY KEY, IsDeleted smallint NOT NULL "
             "DEFAULT 0, LastReportTime timestamp(3) NOT NULL, IsRelay smallint NOT NULL DEFAULT 0, "
             "LastReportSequenceNumber integer NULL )",
             "CREATE TABLE PATCHELRESULTS ( SiteID integer NOT NULL, ID integer NOT NULL, ComputerID integer NOT "
             "NULL, IsRelevant smallint NOT NULL, FirstBecameRelevant timestamp(3), LastBecameRelevant "
             "timestamp(3), LastBecameNonRelevant timestamp(3), Sequence bigint NOT NULL DEFAULT 0 )",
             "CREATE TABLE QUESTIONRESULTS ( ID integer NOT NULL, ComputerID integer NOT NULL, IsFailure "
             "smallint NOT NULL, IsPlural smallint NOT NULL, ResultsCount integer NOT NULL, ResultsText text "
             "NULL, Sequence bigint NOT NULL DEFAULT 0 )",
             "CREATE TABLE LONGQUESTIONRESULTS ( ID integer NOT NULL, ComputerID integer NOT NULL, ResultsText "
             "text NOT NULL )",
             "CREATE TABLE ACTIONRESULTS ( ComputerID integer NOT NULL, ActionID integer NOT NULL, StartTime "
             "timestamp(3), EndTime timestamp(3), TryCount smallint NOT NULL, RetryCount smallint NOT NULL, "
             "LineNumber smallint NOT NULL, State smallint NOT NULL, Sequence bigint NOT NULL DEFAULT 0 )",
             "CREATE TABLE ACTION_COMMENTS ( ActionID integer NOT NULL, CommentTime timestamp(3) NOT NULL, "
             "Username citext NOT NULL, Comment text NOT NULL, IsDeleted smallint NOT NULL DEFAULT 0, Sequence "
             "bigint NOT NULL DEFAULT 0, RowID integer GENERATED BY DEFAULT AS IDENTITY, CONSTRAINT "
             "pk_action_comments PRIMARY KEY ( ActionID, RowID ) )",
             "CREATE TABLE COMPUTER_COMMENTS ( ComputerID integer NOT NULL, CommentTime timestamp(3) NOT NULL, "
             "Username citext NOT NULL, Comment text NOT NULL, IsDeleted smallint NOT NULL DEFAULT 0, Sequence "
             "bigint NOT NULL DEFAULT 0, RowID integer GENERATED BY DEFAULT AS IDENTITY, CONSTRAINT "
             "pk_computer_comments PRIMARY KEY ( ComputerID, RowID ) )",
             "CREATE TABLE PATCHEL_COMMENTS ( SiteID integer NOT NULL, ID integer NOT NULL, CommentTime "
             "timestamp(3) NOT NULL, Username citext NOT NULL, Comment text NOT NULL, IsDeleted smallint NOT NULL "
             "DEFAULT 0, Sequence bigint NOT NULL DEFAULT 0, RowID integer GENERATED BY DEFAULT AS IDENTITY, "
             "CONSTRAINT pk_patchel_comments PRIMARY KEY ( SiteID, ID, RowID ) )",
             "CREATE TABLE PATCHEL_VISIBILITY ( SiteID integer NOT NULL, PatchelID integer NOT NULL, IsVisible "
             "smallint NOT NULL, Sequence bigint NOT NULL DEFAULT 0 )",
             "CREATE TABLE USER_PATCHEL_VISIBILITY ( Username citext NOT NULL, SiteID integer NOT NULL, "
             "PatchelID integer NOT NULL, IsVisible smallint NOT NULL, Sequence bigint NOT NULL DEFAULT 0 )",
             "CREATE TABLE UNMANAGEDASSET_SOURCES ( SourceID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY "
             "KEY, SourceName citext NOT NULL, StartTime timestamp(3), StopTime timestamp(3), Sequence bigint "
             "NOT NULL DEFAULT 0 )",
             "CREATE TABLE UNMANAGEDASSET_ASSETS ( AssetID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
             "SourceID integer NOT NULL REFERENCES UNMANAGEDASSET_SOURCES, ClientInstalled smallint NOT NULL, "
             "CreationTime timestamp(3), Sequence bigint NOT NULL DEFAULT 0 )",
             "CREATE TABLE UNMANAGEDASSET_FIELDS_TYPES ( FieldID integer GENERATED BY DEFAULT AS IDENTITY "
             "PRIMARY KEY, FieldName citext NOT NULL, Sequence bigint NOT NULL DEFAULT 0 )",
             "CREATE TABLE UNMANAGEDASSET_KEY_FIELDS_TYPES ( FieldID integer NOT NULL, FieldName citext NOT "
             "NULL )",
             "CREATE TABLE UNMANAGEDASSET_FIELDS ( AssetID integer NOT NULL REFERENCES UNMANAGEDASSET_ASSETS, "
             "FieldID integer NOT NULL, FieldContents text NOT NULL, ImportedFieldsIdentity integer, Sequence "
             "bigint NOT NULL DEFAULT 0 )",
             "CREATE TABLE UNMANAGEDASSET_KEY_FIELDS ( AssetID integer NOT NULL, FieldID integer NOT NULL, "
             "FieldContents text NOT NULL )",
             "CREATE TABLE ACTIONPRESETS ( PresetIdentity integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
             "UserName citext NOT NULL, IsPrivate smallint NOT NULL, PresetName citext NOT NULL, PresetData text "
             "NOT NULL )",
             "CREATE TABLE ADMINFIELDS ( FieldName citext NOT NULL, FieldContents text )",
             "CREATE TABLE CUSTOM_SITES ( Sitename citext NOT NULL PRIMARY KEY, CreatorUserID integer NOT NULL, "
             "CreationDate timestamp(3) NOT NULL, IsGloballyReadable smallint NOT NULL, SiteDescription text NOT "
             "NULL )",
             "CREATE TABLE CUSTOM_SITE_READERS ( Sitename citext NOT NULL, UserID integer NOT NULL )",
             "CREATE TABLE CUSTOM_SITE_WRITERS ( Sitename citext NOT NULL, UserID integer NOT NULL, IsOwner "
             "smallint NOT NULL, AuthorizingMasterOperatorID integer, AuthorizingOwnerID integer, Certificate "
             "text NOT NULL, SupportingCerts text, CONSTRAINT pk_customSiteWriters PRIMARY KEY ( Sitename, "
             "UserID, IsOwner ) )",
             "CREATE TABLE ACTIONS ( ActionID integer NOT NULL PRIMARY KEY, IsDeleted smallint NOT NULL DEFAULT "
             "0 )",
             "CREATE TABLE COMPUTER_ADMINISTRATORS ( ComputerID integer NOT NULL, UserID integer NOT NULL, "
             "CONSTRAINT pk_computerAdministrators PRIMARY KEY ( UserID, ComputerID ) )",
             "CREATE FUNCTION fetch_questionresultsAdmin() RETURNS integer LANGUAGE sql AS 'select 1'",
             "CREATE FUNCTION fetch_questionresultsMaster() RETURNS integer LANGUAGE sql AS 'select 2'",
         }) {
        execute(sql);
    }
    // Both must exist before the samples and bins are inserted further down, and before the bins'
    // columns are looked up.
    execute(OldStatisticsTable("STATISTICAL_SAMPLES"));
    execute(OldStatisticsTable("STATISTICAL_BINS"));
    // One view for each of the six levels. Each depends on APPROVAL, so PostgreSQL will not drop
    // that table while they exist unless told to cascade.
    for (int level = 0; level <= 5; ++level) {
        execute("CREATE VIEW APPROVAL_VIEW" + std::to_string(level) +
                " AS SELECT * FROM APPROVAL WHERE Level = " + std::to_string(level));
    }

    // The deployment: its server, operators, sites and their mastheads.
    execute("insert into DBINFO values ( 'Viravoziri 1.58', 3 )");
    // The user IDs 1 to 4 are used again below for custom sites and computer administrators. The
    // privilege column takes all its cases, NULL, 0 and 1, and only user 1 has a level other than
    // 10. Giving the IDs does not advance the identity sequence.
    execute(
        "insert into USERINFO ( Username, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, "
        "AuthorizationLevel, Comments ) values ( 'ann', '2004-01-01', '2004-02-01', 1, NULL, 1001, 'master' ), "
        "( 'bob', '2004-01-02', '2004-02-02', 2, 0, 10, NULL ), ( 'carl', '2004-01-03', '2004-02-03', 3, NULL, "
        "10, NULL ), ( 'jane', '2004-01-04', '2004-02-04', 4, 1, 10, NULL )");
    // Made once, so that a second deployment of the test is the same.
    if (!bob_.certificate) {
        // The numbers 7 and 8 and the names bob and jane appear again as seq and dbname in the
        // masthead's operator list; both places must agree.
        bob_ = pki_.MakeOperator("Bob", "Operator", 7, "bob");
        jane_ = pki_.MakeOperator("Jane", "Operator", 8, "jane");
    }
    if (actionSiteMasthead_.empty()) {
        // carl has a row in USERINFO but no line here, so one operator of the database is unknown
        // to the masthead. The three mastheads are made together, so the check of the first one
        // covers them all.
        actionSiteMasthead_ = SiteMasthead(pki_, kLegacyActionSiteURL, 0,
                                           {":seq=1:cn=Ann:type=Administrator:dbname=ann:actions=Enable:dbis=true:",
                                            ":seq=7:cn=Bob:type=Operator:dbname=bob:actions=Enable:dbis=true:",
                                            ":seq=8:cn=Jane:type=Operator:dbname=jane:actions=Enable:dbis=true:"});
        // Unlike the action site's, these mastheads carry a unique ID and list no operators.
        updatesMasthead_ = SiteMasthead(pki_, "http://sites.example/updates", 101);
        goneMasthead_ = SiteMasthead(pki_, "http://sites.example/gone", 102);
    }
    // The same text is written once more below, as the contents of the action site's masthead
    // object.
    WriteOldAdminField(connection, "Masthead", actionSiteMasthead_);
    // The site's certificate comes first and the authority's after it, joined into one value.
    WriteOldAdminField(
        connection, "SiteCertificate",
        signing_test::ReadText(pki_.Site().certificatePath) + signing_test::ReadText(pki_.Authority().certificatePath));
    WriteOldAdminField(connection, "Z:minValidCacheSequence", "7");
    WriteOldAdminField(connection, "Z:consoleCacheEpoch", "8");
    // Names that no longer have to be operators: old_master and old_op have no row in USERINFO,
    // while carl, in the next field, still has one. Several names are separated by a bar.
    WriteOldAdminField(connection, "HistoricalMasterOperators", "old_master");
    WriteOldAdminField(connection, "HistoricalNMOs", "carl|old_op");
    // Site 3 is marked deleted, though it has a masthead and subscriptions below. Site 4 is the
    // opposite case: it is not deleted but has no masthead object and no subscriptions.
    execute(std::string("insert into SITENAMEMAP values ( 1, '") + kLegacyActionSiteURL +
            "', 'ActionSite', 'ActionSite', 0 ), ( 2, 'http://sites.example/updates', 'Updates', 'Updates', 0 ), "
            "( 3, 'http://sites.example/gone', 'Gone', 'Gone', 1 ), ( 4, 'http://sites.example/lonely', "
            "'Lonely', 'Lonely', 0 )");

    // The action site: its root, the trash, a folder with the sites'
    // subscriptions and a Patchel, the mastheads, actions, analyses and
    // properties, and the certificate stores.
    WriteOldActionSiteObject(connection, 0, false, 1, 0, 0, "ActionSite", {{"Name", "ActionSite"}});
    // Its ID is the parent of action 41 below, which therefore lies in the trash.
    WriteOldActionSiteObject(connection, 1, false, 1, 0, 3, "Trash");
    WriteOldActionSiteObject(connection, 10, false, 1, 0, 0, "Subscriptions folder");
    // The one object here with IsPatchel set, and at version 2, so both values differ from those
    // of its neighbours.
    WriteOldActionSiteObject(connection, 60, true, 2, 10, 0, "A Patchel", {{"Relevance", "true"}});
    // The map is walked in the order of its keys, not as written here, so the IDs given below
    // follow the sorted URLs.
    const std::map<std::string, std::pair<std::string, std::string>> sites = {
        {kLegacyActionSiteURL, {"ActionSite", actionSiteMasthead_}},
        {"http://sites.example/updates", {"Updates", updatesMasthead_}},
        {"http://sites.example/gone", {"Gone", goneMasthead_}}};
    // Three objects for each of three sites take the IDs 11 to 19. A fourth site would run into 20
    // to 22, which the properties below use.
    std::int32_t id = 11;
    for (const auto& [url, site] : sites) {
        // The two subscription actions go into folder 10 with their text in SMIME. The masthead
        // goes to the top level as a blob, under the site's name with its ending added.
        WriteOldActionSiteObject(connection, id++, false, 1, 10, 7, "Subscribe to Site " + url,
                                 {{"SMIME", "subscribe " + site.first}});
        WriteOldActionSiteObject(connection, id++, false, 1, 10, 7, "Unsubscribe from Site " + url,
                                 {{"SMIME", "unsubscribe " + site.first}});
        WriteOldActionSiteObject(connection, id++, false, 1, 0, 2, site.first + "._pxm", {},
                                 {{"Contents", site.second}});
    }
    // Action 40 is the one that the results, the comment and the ACTIONS row further down refer
    // to.
    WriteOldActionSiteObject(connection, 40, false, 3, 0, 7, "Restart", {{"Relevance", "true"}, {"Script", "restart"}});
    WriteOldActionSiteObject(connection, 41, false, 1, 1, 7, "Member", {{"IsMultipleActionGroupMember", "Yes"}});
    // Version 0 is written as an empty version here. The property after it has this analysis as
    // its parent.
    WriteOldActionSiteObject(connection, 30, false, 0, 0, 6, "Heartbeat Analysis");
    WriteOldActionSiteObject(connection, 31, false, 0, 30, 5, "Last Heartbeat Time");
    // Both name the same source site, template and question, so they are two copies of one
    // property. Computer 11 has a result and a sample for each, which makes them compete wherever
    // the copies are brought together.
    for (const std::int32_t property : {20, 21}) {
        WriteOldActionSiteObject(connection, property, false, 1, 0, 5, "Copied property",
                                 {{"SourceSiteID", "2"},
                                  {"SourceTemplateID", "300"},
                                  {"SourceQuestionID", "1"},
                                  {"IsPropertyOverride", "Yes"}});
    }
    WriteOldActionSiteObject(connection, 22, false, 1, 0, 5, "Own property", {{"Relevance", "names of files"}});
    // Claims to override a property but names no source, unlike 20 and 21, so there is nothing to
    // trace it to.
    WriteOldActionSiteObject(connection, 23, false, 1, 0, 5, "Override without source",
                             {{"IsPropertyOverride", "Yes"}});
    // A named variable is not required for the lifetime: in the later calls the temporary stack
    // lives until the whole call is done, so its pointer stays valid too.
    AutoX509Stack siteStore = pki_.Stack({&pki_.Site()});
    WriteOldActionSiteObject(connection, 50, false, 1, 0, 2, "CertStore.dat", {},
                             {{"Contents", WriteX509Stack(siteStore.Get())}});
    // The operator's name stands before the underscore; the site's own store above has no such
    // prefix.
    WriteOldActionSiteObject(connection, 51, false, 1, 0, 2, "bob_CertStore.dat", {},
                             {{"Contents", WriteX509Stack(pki_.Stack({&bob_}).Get())}});
    // The stores get 70, 71 and 72, and all hold the same certificate, so only their names tell
    // them apart: one of an operator, one of the custom site Sales, and one of a custom site that
    // has no row in CUSTOM_SITES.
    std::int32_t store = 70;
    for (const char* name :
         {"jane_CertStore.dat", "Sales_CustomSite-CertStore.dat", "Nothing_CustomSite-CertStore.dat"}) {
        WriteOldActionSiteObject(connection, store++, false, 1, 0, 2, name, {},
                                 {{"Contents", WriteX509Stack(pki_.Stack({&jane_}).Get())}});
    }

    // Computers and their results.
    execute(
        "insert into COMPUTERS ( ComputerID, LastReportTime, LastReportSequenceNumber ) values ( 11, "
        "'2004-03-01', 5 ), ( 12, '2004-03-02', NULL ), ( 13, '2004-03-03', -2147483647 )");
    // Computer 99 has no row in COMPUTERS, so its result belongs to nobody. The result for site 4
    // belongs to the site without a masthead.
    execute(
        "insert into PATCHELRESULTS ( SiteID, ID, ComputerID, IsRelevant ) values ( 2, 5, 11, 1 ), ( 4, 5, "
        "11, 1 ), ( 2, 5, 99, 1 )");
    // The same pair again for actions: the two rows differ only in the computer, of which 99 does
    // not exist.
    execute(
        "insert into ACTIONRESULTS ( ComputerID, ActionID, TryCount, RetryCount, LineNumber, State ) values "
        "( 11, 40, 1, 0, 2, 3 ), ( 99, 40, 1, 0, 2, 3 )");
    // Property 22 has texts of 7936 and 7937 characters, one on each side of a length limit, and a
    // NULL text for computer 13, whose answer is in the long table. Properties 20 and 21 both have
    // an answer from computer 11 with different texts, so it can be seen which one is kept.
    execute(
        "insert into QUESTIONRESULTS ( ID, ComputerID, IsFailure, IsPlural, ResultsCount, ResultsText ) "
        "values ( 20, 11, 0, 0, 1, 'copied' ), ( 21, 11, 0, 0, 1, 'duplicate' ), ( 22, 12, 0, 1, 2, "
        "repeat('a', 7936) ), ( 22, 11, 0, 1, 2, repeat('b', 7937) ), ( 22, 13, 0, 1, 2, NULL ), ( 20, 99, "
        "0, 0, 1, 'nobody' ), ( 23, 11, 0, 0, 1, 'override' )");
    // Completes the row of property 22 and computer 13, the one whose ResultsText is NULL.
    execute("insert into LONGQUESTIONRESULTS values ( 22, 13, 'the old long text' )");
    // Every measure is 1, so the rows differ only in their keys. The samples of 20 and 21 share
    // site, computer and time and would coincide under one property; the third belongs to the
    // missing computer 99.
    execute(
        "insert into STATISTICAL_SAMPLES ( ID, SiteID, ComputerID, Time, Success, SumV_1, SumV_X, SumV_X2, "
        "SumV_X3, SumV_X4, SumV_XIsNonZero, SumV_LnAbsX, SumV_Ln2AbsX, SumV_Ln3AbsX, SumV_Ln4AbsX, MinV_X, "
        "MaxV_X, Min_5min_SumV_X, Max_5min_SumV_X, Min_1hr_SumV_X, Max_1hr_SumV_X, Min_1day_SumV_X, "
        "Max_1day_SumV_X ) select ID, 1, ComputerID, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, "
        "1, 1 from ( values ( 20, 11 ), ( 21, 11 ), ( 22, 99 ) ) V ( ID, ComputerID )");
    std::string binColumns;
    std::string binValues;
    // Reads the columns from the table just made, so the insert follows the definition without a
    // list here. The four columns left out get their own values below. Names are compared in lower
    // case because PostgreSQL folds unquoted names.
    for (const std::string& column : QueryColumn(
             connection,
             "select column_name from information_schema.columns where table_schema = current_schema() and "
             "table_name = 'statistical_bins' and column_name not in ( 'id', 'siteid', 'starttime', 'duration' ) "
             "order by ordinal_position")) {
        // Both strings grow together, which keeps the number of values equal to the number of
        // columns: for two columns a and b they are ", a, b" and ", 1, 1".
        binColumns += ", " + column;
        binValues += ", 1";
    }
    // StartTime and Duration differ within each row, so an exchange of the two columns is visible
    // in the result. The lists built above begin with a comma and are therefore attached directly.
    execute("insert into STATISTICAL_BINS ( ID, SiteID, StartTime, Duration" + binColumns +
            " ) values ( 20, 1, "
            "3600.0, 1000000.0" +
            binValues + " ), ( 22, 1, 5.0, 10.0" + binValues + " )");

    // Comments, visibility, unmanaged assets, presets and custom sites.
    execute(
        "insert into ACTION_COMMENTS ( ActionID, CommentTime, Username, Comment, RowID ) values ( 40, "
        "'2004-04-01', 'ann', 'works', 7 )");
    // The RowID is given as 3 instead of being left to the identity column, so the row can be
    // recognised by it.
    execute(
        "insert into PATCHEL_COMMENTS ( SiteID, ID, CommentTime, Username, Comment, RowID ) values ( 2, 5, "
        "'2004-04-02', 'bob', 'patch it', 3 )");
    // Visible in general but hidden for bob in the next row: the same site and Patchel with
    // opposite values, so the two tables cannot be confused.
    execute("insert into PATCHEL_VISIBILITY values ( 2, 5, 1 )");
    execute("insert into USER_PATCHEL_VISIBILITY values ( 'bob', 2, 5, 0 )");
    // Source, asset and fields must be written in this order, because the foreign keys are checked
    // at each insert.
    execute("insert into UNMANAGEDASSET_SOURCES ( SourceID, SourceName ) values ( 1, 'scan' )");
    execute("insert into UNMANAGEDASSET_ASSETS ( AssetID, SourceID, ClientInstalled ) values ( 1, 1, 0 )");
    // Keywords gets a type but no value below, and only Owner is also a key field.
    execute(
        "insert into UNMANAGEDASSET_FIELDS_TYPES ( FieldID, FieldName ) values ( 1, 'Keywords' ), ( 2, "
        "'Notes' ), ( 3, 'Owner' ), ( 4, 'Location' )");
    execute("insert into UNMANAGEDASSET_KEY_FIELDS_TYPES values ( 3, 'Owner' )");
    // The asset has two notes, with Sequence 1 and 5, so it matters which one is taken as the
    // latest. Its owner appears here as 'old owner' and in the key fields as 'key owner', which
    // shows from which table a value came.
    execute(
        "insert into UNMANAGEDASSET_FIELDS ( AssetID, FieldID, FieldContents, Sequence ) values ( 1, 3, 'old "
        "owner', 1 ), ( 1, 2, 'first note', 1 ), ( 1, 2, 'last note', 5 ), ( 1, 4, 'basement', 2 )");
    execute("insert into UNMANAGEDASSET_KEY_FIELDS values ( 1, 3, 'key owner' )");
    execute(
        "insert into ACTIONPRESETS ( PresetIdentity, UserName, IsPrivate, PresetName, PresetData ) values ( "
        "4, 'ann', 0, 'Deploy', 'preset data' )");
    // Created by user 1, read by user 2 and owned by user 4, whose writer's row names user 1 as
    // the authorizing operator. User 4 is jane, whose certificate is also in the store of Sales
    // above.
    execute("insert into CUSTOM_SITES values ( 'Sales', 1, '2004-05-01', 0, 'the sales team' )");
    execute("insert into CUSTOM_SITE_READERS values ( 'Sales', 2 )");
    execute("insert into CUSTOM_SITE_WRITERS values ( 'Sales', 4, 1, 1, NULL, 'certificate', NULL )");
    // The IDs are those of the action objects Restart and Member; neither is marked deleted,
    // although Member lies in the trash.
    execute("insert into ACTIONS values ( 40, 0 ), ( 41, 0 )");
    // Joins existing rows on both sides: computer 11 and user 2, bob.
    execute("insert into COMPUTER_ADMINISTRATORS values ( 11, 2 )");
}
