// The upgrades from the older schema versions, on databases built in the
// old shapes and filled with a small deployment: the whole chain runs to the
// current version, every table ends in the shape of a new database's, and
// the rows that the migrations move are where they belong.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Objects/ObjectFieldsXML.h"
#include "Database/Queries/Operators/Operators.h"
#include "Database/Queries/Sites/SiteWrites.h"
#include "Database/Schema/DatabaseUpgrade.h"
#include "Database/Schema/DatabaseUpgradeInternal.h"
#include "Database/Schema/LegacyUpgrades.h"
#include "Database/Schema/LegacyUpgradesInternal.h"
#include "Database/Schema/SchemaScripts.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Database/Schema/SchemaWriter.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Signing/CertificateSetEncoding.h"
#include "Sharewell/Signing/SigningTestSupport.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/Trust/MastheadItem.h"

namespace {

using signing_test::ReadText;

const char kActionSiteURL[] = "http://server:52311/cgi-bin/vngather.exe/actionsite";

// A masthead document of a site, signed by the deployment's site certificate.
std::string SiteMasthead(CommandLinePKI& pki, const std::string& gatherURL, std::uint32_t uniqueID,
                         const std::vector<std::string>& operators = {}) {
    std::string document =
        "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"masthead-part\"\r\n"
        "X-Patchel-Site-Masthead-Version: 2\r\nX-Patchel-Site-Name: site\r\nX-Patchel-Site-Gather-URL: " +
        gatherURL + "\r\n" + (uniqueID ? "X-Patchel-Site-Unique-Site-ID: " + std::to_string(uniqueID) + "\r\n" : "") +
        "\r\n\r\n--masthead-part\r\nContent-ID: Operator-List\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
        "version=2\r\n";
    for (const std::string& line : operators) document += line + "\r\n";
    document += "\r\n--masthead-part\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n\r\n--masthead-part--\r\n";
    return pki.Sign(document, pki.Site(), {&pki.Authority()}, "sha256");
}

std::uint32_t SiteIDOf(const std::string& masthead) {
    MastheadItem item;
    item.LoadText(ConstData(masthead), 7, MastheadTrustAnchors::GetInstance());
    return item.GetSiteID();
}

// A table's columns as the catalogue describes them: name, type, nullability
// and default, in order; and its constraints and indexes.
std::string DescribeTable(DatabaseConnection& connection, const std::string& table) {
    std::string text;
    for (const std::string& line : QueryColumn(
             connection,
             "select column_name || ' ' || data_type || coalesce('(' || character_maximum_length || ')', '') || ' ' "
             "|| is_nullable || ' ' || coalesce(column_default, '') from information_schema.columns where "
             "table_schema = current_schema() and table_name = '" +
                 table + "' order by column_name")) {
        text += line + "\n";
    }
    for (const std::string& line :
         QueryColumn(connection,
                     "select conname || ' ' || pg_get_constraintdef(oid) from pg_constraint where conrelid = "
                     "to_regclass('" +
                         table + "') order by conname")) {
        text += line + "\n";
    }
    for (const std::string& line :
         QueryColumn(connection,
                     "select regexp_replace(indexdef, ' ON [^ ]+\\.', ' ON ') from pg_indexes where schemaname = "
                     "current_schema() and tablename = '" +
                         table + "' order by indexname")) {
        text += line + "\n";
    }
    for (const std::string& line :
         QueryColumn(connection, "select tgname from pg_trigger where not tgisinternal and tgrelid = to_regclass('" +
                                     table + "') order by tgname")) {
        text += "trigger " + line + "\n";
    }
    return text;
}

std::map<std::string, std::string> DescribeSchema(DatabaseConnection& connection) {
    std::map<std::string, std::string> tables;
    for (const std::string& table :
         QueryColumn(connection,
                     "select relname from pg_class where relnamespace = current_schema()::regnamespace "
                     "and relkind = 'r' order by relname")) {
        tables[table] = DescribeTable(connection, table);
    }
    return tables;
}

class LegacyUpgradeTest : public SchemaDatabaseTest {
protected:
    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindActionSite, pki_.Root().certificate.Get());
        Execute("CREATE EXTENSION IF NOT EXISTS citext");
    }

    UpgradeResult Upgrade() {
        UpgradeSettings settings;
        settings.databaseName = role_->GetDatabase();
        settings.importHistoricalOperators = &ImportHistoricalOperators;
        settings.showAllExternalSitesToAll = &ShowAllExternalSitesToAll;
        settings.registerServerFromMasthead = [this](DatabaseConnection&) { registered_ = true; };
        return UpgradeDatabase(settings, *connection_, status_);
    }

    // Inserts an action-site object of the old object tables, its version the
    // latest, with text fields and blob fields.
    void OldObject(std::int32_t id, bool isPatchel, std::uint32_t version, std::int32_t parent, int contentType,
                   const std::string& name, const std::map<std::string, std::string>& fields = {},
                   const std::map<std::string, std::string>& blobs = {}) {
        const std::string bytes =
            version == 0 ? std::string() : std::string{'\0', '\0', '\0', static_cast<char>(version)};
        {
            ODBCStatement statement(connection_->GetODBCHandle());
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
            ODBCStatement statement(connection_->GetODBCHandle());
            ODBCParameters parameters(statement);
            parameters.Integer(id);
            parameters.SmallInteger(static_cast<std::int16_t>(isPatchel ? 1 : 0));
            parameters.Bytes(std::string_view(bytes));
            parameters.Bytes(std::string_view(bytes));
            statement.ExecuteDirect(
                "insert into VERSIONS ( Sitename, ID, IsPatchel, LatestVersion, FirstVersion ) values ( 'ActionSite', "
                "?, ?, ?, ? )");
        }
        for (const auto& [field, value] : fields) {
            ODBCStatement statement(connection_->GetODBCHandle());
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
            ODBCStatement statement(connection_->GetODBCHandle());
            ODBCParameters parameters(statement);
            parameters.Integer(id);
            parameters.SmallInteger(static_cast<std::int16_t>(isPatchel ? 1 : 0));
            parameters.Bytes(std::string_view(bytes));
            parameters.Text(field);
            parameters.Bytes(std::string_view(value));
            statement.ExecuteDirect(
                "insert into BLOBFIELDS ( Sitename, ID, IsPatchel, Version, FieldName, FieldNumber, FieldContents ) "
                "values ( 'ActionSite', ?, ?, ?, ?, 0, ? )");
        }
    }

    void SetField(const std::string& name, const std::string& value) {
        ODBCStatement statement(connection_->GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.Text(name);
        parameters.LongText(value);
        statement.ExecuteDirect("insert into ADMINFIELDS ( FieldName, FieldContents ) values ( ?, ? )");
    }

    // The statistics tables of 1.58 from today's, keyed by the old object ID.
    std::string OldStatisticsTable(const char* table) {
        std::string text = GetSchemaDefinitions().at(std::string(table) == "STATISTICAL_SAMPLES" ? "statistical_samples"
                                                                                                 : "statistical_bins");
        text = text.substr(0, text.find("\n---"));
        std::string kept;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
            at = end == std::string::npos ? text.size() : end + 1;
            bool drop = false;
            for (const char* column : {"AnalysisID", "PropertyID", "ReportNumber", "Sequence", "OriginServerID",
                                       "OriginSequence", "CONSTRAINT"}) {
                if (line.find(std::string("    ") + column + " ") == 0) drop = true;
            }
            if (!drop) kept += line;
        }
        const std::size_t open = kept.find('(');
        kept.insert(open + 1, "\n    ID integer NOT NULL,");
        const std::size_t close = kept.rfind(',');
        kept.erase(close, 1);
        return kept;
    }

    // A deployment of version 1.58.
    void Build158() {
        const std::string createRoles =
            "DO $$ BEGIN FOR n IN 0..5 LOOP BEGIN EXECUTE format('CREATE ROLE vnt_approval_level_%s NOLOGIN', n); "
            "EXCEPTION WHEN duplicate_object THEN NULL; END; END LOOP; END $$";
        role_->ExecuteAsAdministrator(createRoles);
        role_->ExecuteAsAdministrator("GRANT vnt_approval_level_2 TO " + role_->GetName());
        role_->ExecuteAsAdministrator("ALTER ROLE " + role_->GetName() + " CREATEROLE");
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
            Execute(sql);
        }
        Execute(OldStatisticsTable("STATISTICAL_SAMPLES"));
        Execute(OldStatisticsTable("STATISTICAL_BINS"));
        for (int level = 0; level <= 5; ++level) {
            Execute("CREATE VIEW APPROVAL_VIEW" + std::to_string(level) +
                    " AS SELECT * FROM APPROVAL WHERE Level = " + std::to_string(level));
        }

        // The deployment: its server, operators, sites and their mastheads.
        Execute("insert into DBINFO values ( 'Viravoziri 1.58', 3 )");
        Execute(
            "insert into USERINFO ( Username, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, "
            "AuthorizationLevel, Comments ) values ( 'ann', '2004-01-01', '2004-02-01', 1, NULL, 1001, 'master' ), "
            "( 'bob', '2004-01-02', '2004-02-02', 2, 0, 10, NULL ), ( 'carl', '2004-01-03', '2004-02-03', 3, NULL, "
            "10, NULL ), ( 'jane', '2004-01-04', '2004-02-04', 4, 1, 10, NULL )");
        // Made once, so that a second deployment of the test is the same.
        if (!bob_.certificate) {
            bob_ = pki_.MakeOperator("Bob", "Operator", 7, "bob");
            jane_ = pki_.MakeOperator("Jane", "Operator", 8, "jane");
        }
        if (actionSiteMasthead_.empty()) {
            actionSiteMasthead_ = SiteMasthead(pki_, kActionSiteURL, 0,
                                               {":seq=1:cn=Ann:type=Administrator:dbname=ann:actions=Enable:dbis=true:",
                                                ":seq=7:cn=Bob:type=Operator:dbname=bob:actions=Enable:dbis=true:",
                                                ":seq=8:cn=Jane:type=Operator:dbname=jane:actions=Enable:dbis=true:"});
            updatesMasthead_ = SiteMasthead(pki_, "http://sites.example/updates", 101);
            goneMasthead_ = SiteMasthead(pki_, "http://sites.example/gone", 102);
        }
        SetField("Masthead", actionSiteMasthead_);
        SetField("SiteCertificate", ReadText(pki_.Site().certificatePath) + ReadText(pki_.Authority().certificatePath));
        SetField("Z:minValidCacheSequence", "7");
        SetField("Z:consoleCacheEpoch", "8");
        SetField("HistoricalMasterOperators", "old_master");
        SetField("HistoricalNMOs", "carl|old_op");
        Execute(std::string("insert into SITENAMEMAP values ( 1, '") + kActionSiteURL +
                "', 'ActionSite', 'ActionSite', 0 ), ( 2, 'http://sites.example/updates', 'Updates', 'Updates', 0 ), "
                "( 3, 'http://sites.example/gone', 'Gone', 'Gone', 1 ), ( 4, 'http://sites.example/lonely', "
                "'Lonely', 'Lonely', 0 )");

        // The action site: its root, the trash, a folder with the sites'
        // subscriptions and a Patchel, the mastheads, actions, analyses and
        // properties, and the certificate stores.
        OldObject(0, false, 1, 0, 0, "ActionSite", {{"Name", "ActionSite"}});
        OldObject(1, false, 1, 0, 3, "Trash");
        OldObject(10, false, 1, 0, 0, "Subscriptions folder");
        OldObject(60, true, 2, 10, 0, "A Patchel", {{"Relevance", "true"}});
        const std::map<std::string, std::pair<std::string, std::string>> sites = {
            {kActionSiteURL, {"ActionSite", actionSiteMasthead_}},
            {"http://sites.example/updates", {"Updates", updatesMasthead_}},
            {"http://sites.example/gone", {"Gone", goneMasthead_}}};
        std::int32_t id = 11;
        for (const auto& [url, site] : sites) {
            OldObject(id++, false, 1, 10, 7, "Subscribe to Site " + url, {{"SMIME", "subscribe " + site.first}});
            OldObject(id++, false, 1, 10, 7, "Unsubscribe from Site " + url, {{"SMIME", "unsubscribe " + site.first}});
            OldObject(id++, false, 1, 0, 2, site.first + "._pxm", {}, {{"Contents", site.second}});
        }
        OldObject(40, false, 3, 0, 7, "Restart", {{"Relevance", "true"}, {"Script", "restart"}});
        OldObject(41, false, 1, 1, 7, "Member", {{"IsMultipleActionGroupMember", "Yes"}});
        OldObject(30, false, 0, 0, 6, "Heartbeat Analysis");
        OldObject(31, false, 0, 30, 5, "Last Heartbeat Time");
        for (const std::int32_t property : {20, 21}) {
            OldObject(property, false, 1, 0, 5, "Copied property",
                      {{"SourceSiteID", "2"},
                       {"SourceTemplateID", "300"},
                       {"SourceQuestionID", "1"},
                       {"IsPropertyOverride", "Yes"}});
        }
        OldObject(22, false, 1, 0, 5, "Own property", {{"Relevance", "names of files"}});
        OldObject(23, false, 1, 0, 5, "Override without source", {{"IsPropertyOverride", "Yes"}});
        AutoX509Stack siteStore = pki_.Stack({&pki_.Site()});
        OldObject(50, false, 1, 0, 2, "CertStore.dat", {}, {{"Contents", WriteX509Stack(siteStore.Get())}});
        OldObject(51, false, 1, 0, 2, "bob_CertStore.dat", {},
                  {{"Contents", WriteX509Stack(pki_.Stack({&bob_}).Get())}});
        std::int32_t store = 70;
        for (const char* name :
             {"jane_CertStore.dat", "Sales_CustomSite-CertStore.dat", "Nothing_CustomSite-CertStore.dat"}) {
            OldObject(store++, false, 1, 0, 2, name, {}, {{"Contents", WriteX509Stack(pki_.Stack({&jane_}).Get())}});
        }

        // Computers and their results.
        Execute(
            "insert into COMPUTERS ( ComputerID, LastReportTime, LastReportSequenceNumber ) values ( 11, "
            "'2004-03-01', 5 ), ( 12, '2004-03-02', NULL ), ( 13, '2004-03-03', -2147483647 )");
        Execute(
            "insert into PATCHELRESULTS ( SiteID, ID, ComputerID, IsRelevant ) values ( 2, 5, 11, 1 ), ( 4, 5, "
            "11, 1 ), ( 2, 5, 99, 1 )");
        Execute(
            "insert into ACTIONRESULTS ( ComputerID, ActionID, TryCount, RetryCount, LineNumber, State ) values "
            "( 11, 40, 1, 0, 2, 3 ), ( 99, 40, 1, 0, 2, 3 )");
        Execute(
            "insert into QUESTIONRESULTS ( ID, ComputerID, IsFailure, IsPlural, ResultsCount, ResultsText ) "
            "values ( 20, 11, 0, 0, 1, 'copied' ), ( 21, 11, 0, 0, 1, 'duplicate' ), ( 22, 12, 0, 1, 2, "
            "repeat('a', 7936) ), ( 22, 11, 0, 1, 2, repeat('b', 7937) ), ( 22, 13, 0, 1, 2, NULL ), ( 20, 99, "
            "0, 0, 1, 'nobody' ), ( 23, 11, 0, 0, 1, 'override' )");
        Execute("insert into LONGQUESTIONRESULTS values ( 22, 13, 'the old long text' )");
        Execute(
            "insert into STATISTICAL_SAMPLES ( ID, SiteID, ComputerID, Time, Success, SumV_1, SumV_X, SumV_X2, "
            "SumV_X3, SumV_X4, SumV_XIsNonZero, SumV_LnAbsX, SumV_Ln2AbsX, SumV_Ln3AbsX, SumV_Ln4AbsX, MinV_X, "
            "MaxV_X, Min_5min_SumV_X, Max_5min_SumV_X, Min_1hr_SumV_X, Max_1hr_SumV_X, Min_1day_SumV_X, "
            "Max_1day_SumV_X ) select ID, 1, ComputerID, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, "
            "1, 1 from ( values ( 20, 11 ), ( 21, 11 ), ( 22, 99 ) ) V ( ID, ComputerID )");
        std::string binColumns;
        std::string binValues;
        for (const std::string& column : QueryColumn(
                 "select column_name from information_schema.columns where table_schema = current_schema() and "
                 "table_name = 'statistical_bins' and column_name not in ( 'id', 'siteid', 'starttime', 'duration' ) "
                 "order by ordinal_position")) {
            binColumns += ", " + column;
            binValues += ", 1";
        }
        Execute("insert into STATISTICAL_BINS ( ID, SiteID, StartTime, Duration" + binColumns +
                " ) values ( 20, 1, "
                "3600.0, 1000000.0" +
                binValues + " ), ( 22, 1, 5.0, 10.0" + binValues + " )");

        // Comments, visibility, unmanaged assets, presets and custom sites.
        Execute(
            "insert into ACTION_COMMENTS ( ActionID, CommentTime, Username, Comment, RowID ) values ( 40, "
            "'2004-04-01', 'ann', 'works', 7 )");
        Execute(
            "insert into PATCHEL_COMMENTS ( SiteID, ID, CommentTime, Username, Comment, RowID ) values ( 2, 5, "
            "'2004-04-02', 'bob', 'patch it', 3 )");
        Execute("insert into PATCHEL_VISIBILITY values ( 2, 5, 1 )");
        Execute("insert into USER_PATCHEL_VISIBILITY values ( 'bob', 2, 5, 0 )");
        Execute("insert into UNMANAGEDASSET_SOURCES ( SourceID, SourceName ) values ( 1, 'scan' )");
        Execute("insert into UNMANAGEDASSET_ASSETS ( AssetID, SourceID, ClientInstalled ) values ( 1, 1, 0 )");
        Execute(
            "insert into UNMANAGEDASSET_FIELDS_TYPES ( FieldID, FieldName ) values ( 1, 'Keywords' ), ( 2, "
            "'Notes' ), ( 3, 'Owner' ), ( 4, 'Location' )");
        Execute("insert into UNMANAGEDASSET_KEY_FIELDS_TYPES values ( 3, 'Owner' )");
        Execute(
            "insert into UNMANAGEDASSET_FIELDS ( AssetID, FieldID, FieldContents, Sequence ) values ( 1, 3, 'old "
            "owner', 1 ), ( 1, 2, 'first note', 1 ), ( 1, 2, 'last note', 5 ), ( 1, 4, 'basement', 2 )");
        Execute("insert into UNMANAGEDASSET_KEY_FIELDS values ( 1, 3, 'key owner' )");
        Execute(
            "insert into ACTIONPRESETS ( PresetIdentity, UserName, IsPrivate, PresetName, PresetData ) values ( "
            "4, 'ann', 0, 'Deploy', 'preset data' )");
        Execute("insert into CUSTOM_SITES values ( 'Sales', 1, '2004-05-01', 0, 'the sales team' )");
        Execute("insert into CUSTOM_SITE_READERS values ( 'Sales', 2 )");
        Execute("insert into CUSTOM_SITE_WRITERS values ( 'Sales', 4, 1, 1, NULL, 'certificate', NULL )");
        Execute("insert into ACTIONS values ( 40, 0 ), ( 41, 0 )");
        Execute("insert into COMPUTER_ADMINISTRATORS values ( 11, 2 )");
    }

    // The results of a check of every moved row, as text, so that two runs
    // can be compared.
    std::string Rows(const std::string& sql) {
        std::string text;
        for (const std::string& row : QueryColumn(sql)) text += row + "\n";
        return text;
    }

    CommandLinePKI pki_;
    CommandLinePKI::Identity bob_;
    CommandLinePKI::Identity jane_;
    std::string actionSiteMasthead_;
    std::string updatesMasthead_;
    std::string goneMasthead_;
    bool registered_ = false;
};

// A new database of today's schema, described table by table.
std::map<std::string, std::string> FreshSchema() {
    static const std::map<std::string, std::string> schema = [] {
        TestDatabaseRole role(TestDatabaseRole::OwnDatabase);
        EnsureConsoleRole(role);
        std::unique_ptr<DatabaseConnection> connection = role.Connect();
        RecordingStatusUpdater status;
        WriteTestSchema(role, connection, status);
        return DescribeSchema(*connection);
    }();
    return schema;
}

// Every table of today's schema has exactly its shape; what the upgrade
// keeps besides are the old tables the Parts keep.
void ExpectTodaysShape(DatabaseConnection& connection, const std::set<std::string>& kept) {
    const std::map<std::string, std::string> fresh = FreshSchema();
    const std::map<std::string, std::string> upgraded = DescribeSchema(connection);
    for (const auto& [table, description] : fresh) {
        const auto found = upgraded.find(table);
        ASSERT_NE(found, upgraded.end()) << table;
        EXPECT_EQ(found->second, description) << table;
    }
    for (const auto& [table, description] : upgraded) {
        if (fresh.count(table) == 0) {
            EXPECT_EQ(kept.count(table), 1u) << "left over: " << table;
        }
    }
}

TEST_F(LegacyUpgradeTest, From158EveryRowReachesItsPlace) {
    Build158();
    const UpgradeResult result = Upgrade();
    ASSERT_EQ(result.outcome, UpgradeOutcome::Upgraded);
    EXPECT_EQ(QueryText("select Version || ' ' || ServerID from DBINFO"), "Viravoziri 1.97 0");
    EXPECT_TRUE(registered_);
    EXPECT_EQ(QueryText("select count(*) from pg_class where relname = 'upgrade_progress'"), "0");
    ExpectTodaysShape(*connection_, {"pre70_property_mapping", "pre70_properties", "pre70_textfields"});

    // Operators: 1001 is a master, who sees every asset; others keep their
    // setting or get 2; the historical names are deleted rows.
    EXPECT_EQ(Rows("select Username || ' ' || IsMaster || ' ' || UnmanagedAssetPrivilege || ' ' || IsDeleted from "
                   "USERINFO order by Username"),
              "ann 1 1 0\nbob 0 0 0\ncarl 0 2 0\njane 0 1 0\nold_master 1 2 1\nold_op 0 2 1\n");
    EXPECT_EQ(QueryText("select count(*) from pg_roles r join pg_auth_members m on m.roleid = r.oid join pg_roles "
                        "u on u.oid = m.member where r.rolname like 'vnt_approval_level_%' and u.rolname = '" +
                        role_->GetName() + "'"),
              "0");
    EXPECT_EQ(QueryText("select count(*) from pg_class where relname in ( 'approval', 'approval_view0', "
                        "'siteversions' ) and relnamespace = current_schema()::regnamespace"),
              "0");

    // Sites: the mastheads' site IDs, their texts, a deleted site's
    // unsubscription, the lonely site dropped, the decorated names.
    const auto siteID = [](const std::string& masthead) {
        return std::to_string(static_cast<std::int32_t>(SiteIDOf(masthead)));
    };
    EXPECT_EQ(Rows("select SiteID || ' ' || Sitename || ' ' || OldSiteID || ' ' || SubscribeSMIME || '|' || "
                   "UnsubscribeSMIME from SITENAMEMAP order by OldSiteID"),
              siteID(actionSiteMasthead_) + " ActionSite 1 subscribe ActionSite|\n" + siteID(updatesMasthead_) +
                  " Updates__0 2 subscribe Updates|\n" + siteID(goneMasthead_) + " Gone__0 3 unsubscribe Gone|\n");
    EXPECT_EQ(QueryText("select Masthead from SITENAMEMAP where OldSiteID = 2"), updatesMasthead_);

    // Computers and results under the new site IDs; results of computers or
    // sites that are gone stay behind.
    EXPECT_EQ(Rows("select ComputerID || ' ' || ReportNumber from COMPUTERS order by ComputerID"),
              "11 5\n12 0\n13 2147483649\n");
    EXPECT_EQ(Rows("select SiteID || ' ' || ID || ' ' || ComputerID || ' ' || ReportNumber from PATCHELRESULTS"),
              siteID(updatesMasthead_) + " 5 11 5\n");
    EXPECT_EQ(Rows("select ComputerID || ' ' || ActionID || ' ' || ReportNumber from ACTIONRESULTS"), "11 40 5\n");

    // Properties: the copy keyed by its source, the duplicate in the trash
    // with its results and statistics, texts over 7,936 bytes in the long table.
    const std::string actionSite = siteID(actionSiteMasthead_);
    const std::string updates = siteID(updatesMasthead_);
    EXPECT_EQ(Rows("select ID || ' ' || SiteID || ' ' || AnalysisID || ' ' || PropertyID from PRE70_PROPERTY_MAPPING "
                   "order by ID"),
              "20 " + updates + " 300 1\n22 " + actionSite + " 22 1\n");
    EXPECT_EQ(QueryText("select ParentID from PRE70_PROPERTIES where ID = 21"), "1");
    EXPECT_EQ(Rows("select SiteID || ' ' || AnalysisID || ' ' || PropertyID || ' ' || ComputerID || ' ' || "
                   "coalesce(length(ResultsText)::text, 'null') || ' ' || ReportNumber from QUESTIONRESULTS order by "
                   "AnalysisID, ComputerID"),
              actionSite + " 22 1 11 null 5\n" + actionSite + " 22 1 12 7936 0\n" + actionSite +
                  " 22 1 13 null 2147483649\n" + updates + " 300 1 11 6 5\n");
    EXPECT_EQ(Rows("select AnalysisID || ' ' || ComputerID || ' ' || length(ResultsText) from LONGQUESTIONRESULTS "
                   "order by ComputerID"),
              "22 11 7937\n22 13 17\n");
    EXPECT_EQ(Rows("select AnalysisID || ' ' || ComputerID || ' ' || ReportNumber from STATISTICAL_SAMPLES"),
              "300 11 5\n");
    EXPECT_EQ(Rows("select AnalysisID || ' ' || StartTime || ' ' || Duration || ' ' || OriginServerID from "
                   "STATISTICAL_BINS order by AnalysisID"),
              "22 5 10 0\n300 1000000 3600 0\n");

    // Comments, visibility, assets, presets, custom sites, administrators.
    EXPECT_EQ(QueryText("select ActionID || ' ' || RowID || ' ' || Comment from ACTION_COMMENTS"), "40 7 works");
    EXPECT_EQ(QueryText("select SiteID || ' ' || RowID from PATCHEL_COMMENTS"), updates + " 3");
    EXPECT_EQ(QueryText("select SiteID || ' ' || IsVisible from PATCHEL_VISIBILITY"), updates + " 1");
    EXPECT_EQ(QueryText("select SiteID || ' ' || Username from USER_PATCHEL_VISIBILITY"), updates + " bob");
    EXPECT_EQ(Rows("select FieldID || ' ' || FieldContents from UNMANAGEDASSET_FIELDS order by FieldID"),
              "2 last note\n3 key owner\n4 basement\n");
    EXPECT_EQ(Rows("select FieldName || ' ' || IsFilterable || IsEditable from UNMANAGEDASSET_FIELDS_TYPES order by "
                   "FieldID"),
              "Keywords 11\nNotes 01\nOwner 10\nLocation 00\n");
    EXPECT_EQ(QueryText("select PresetID || ' ' || convert_from(PresetData, 'UTF8') from ACTIONPRESETS where "
                        "PresetName = 'Deploy' and UserName = 'ann'"),
              "4 preset data");
    EXPECT_EQ(QueryText("select Sitename || ' ' || UserID || ' ' || ServerID from CUSTOM_SITE_WRITERS"), "Sales 4 0");
    EXPECT_EQ(QueryText("select ComputerID || ' ' || UserID || ' ' || IsAdministerable from COMPUTER_ADMINISTRATORS"),
              "11 2 1");

    // Certificates: Bob's single one is his publisher certificate; Jane's,
    // found in two stores, belongs to nobody; each store records its site.
    const std::string bobHash = GetCertificateSHA1Hash(bob_.certificate.Get()).ToHex();
    const std::string janeHash = GetCertificateSHA1Hash(jane_.certificate.Get()).ToHex();
    EXPECT_EQ(QueryText("select encode(PublisherCertSHA1Hash, 'hex') from USERINFO where Username = 'bob'"), bobHash);
    EXPECT_EQ(QueryText("select coalesce(encode(PublisherCertSHA1Hash, 'hex'), 'none') from USERINFO where Username "
                        "= 'jane'"),
              "none");
    EXPECT_EQ(QueryText("select count(*) from CERTIFICATES"), "3");
    EXPECT_EQ(Rows("select SiteType || ' ' || SiteTag from SITE_SUPPORTING_CERTIFICATES where encode(SHA1Hash, 'hex') "
                   "= '" +
                   janeHash + "' order by SiteType"),
              "1 jane\n2 Sales\n");

    // The action site's objects in their tables, the clean-up done.
    EXPECT_EQ(Rows("select ID || ' ' || ParentID || ' ' || Name from ACTION_DEFS order by ID"),
              "40 0 Restart\n41 1 Member\n");
    EXPECT_EQ(QueryText("select fn_ExtractField( 'Script', 0, Fields ) from ACTION_DEFS where ID = 40"), "restart");
    EXPECT_EQ(Rows("select ID || ' ' || IsPatchel || ' ' || ParentID from LOCAL_OBJECT_DEFS where ID in ( 0, 1, 10, "
                   "11, 30, 31, 60 ) order by ID, IsPatchel"),
              "0 0 0\n1 0 0\n30 0 0\n60 1 0\n");
    EXPECT_EQ(QueryText("select count(*) from LOCAL_OBJECT_DEFS where Name like '%._pxm'"), "0");
    EXPECT_EQ(QueryText("select IsDeleted from ACTION_FLAGS where ActionID = 41"), "1");
    EXPECT_EQ(QueryText("select IsDeleted from ACTION_FLAGS where ActionID = 40"), "0");

    // Admin fields and the identity row.
    EXPECT_EQ(QueryText("select FieldContents from ADMINFIELDS where FieldName = 'Z:usePre70ClientCompatibleMIME'"),
              "true");
    EXPECT_EQ(QueryText("select count(*) from ADMINFIELDS where FieldName in ( 'Z:minValidCacheSequence', "
                        "'Z:consoleCacheEpoch', 'Z:use701ActionSiteFileNames' )"),
              "0");
    EXPECT_EQ(QueryText("select MaxObjectID from DBINFO"), "72");
    EXPECT_EQ(QueryText("select count(*) from pg_proc where proname = 'pre70_fetch_questionresultsadmin'"), "1");
    EXPECT_EQ(QueryText("select count(*) from ACTIONSTATESTRINGS"), "40");
}

// A step that fails leaves the steps before it done and the version the old
// one, says which step failed, and the next run goes on from it.
TEST_F(LegacyUpgradeTest, AFailedStepIsNamedAndTheNextRunContinues) {
    Build158();
    // A sample of a property the mapping does not know cannot be keyed.
    Execute(
        "insert into STATISTICAL_SAMPLES ( ID, SiteID, ComputerID, Time, Success, SumV_1, SumV_X, SumV_X2, "
        "SumV_X3, SumV_X4, SumV_XIsNonZero, SumV_LnAbsX, SumV_Ln2AbsX, SumV_Ln3AbsX, SumV_Ln4AbsX, MinV_X, "
        "MaxV_X, Min_5min_SumV_X, Max_5min_SumV_X, Min_1hr_SumV_X, Max_1hr_SumV_X, Min_1day_SumV_X, "
        "Max_1day_SumV_X ) values ( 999, 1, 11, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 )");
    try {
        Upgrade();
        FAIL() << "the upgrade went through";
    } catch (const UpgradeStepFailed& failure) {
        EXPECT_NE(std::string(failure.what())
                      .find("failed at step 9 of 27 (UpgradeFrom158: statistics and property "
                            "results)"),
                  std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 1.58");
    EXPECT_EQ(GetUpgradeStepsDone(*connection_, "Viravoziri 1.58"), 8);
    // The step's own changes are rolled back: the old statistics table is there.
    EXPECT_EQ(QueryText("select count(*) from STATISTICAL_SAMPLES where ID = 999"), "1");

    Execute("delete from STATISTICAL_SAMPLES where ID = 999");
    ASSERT_EQ(Upgrade().outcome, UpgradeOutcome::Upgraded);
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 1.97");
    EXPECT_EQ(Rows("select AnalysisID || ' ' || ComputerID from STATISTICAL_SAMPLES"), "300 11\n");
}

// Version 1.67 has the current tables but for those the later steps change.
TEST_F(LegacyUpgradeTest, From167TheActionSiteMovesAndTheFlagsAreSet) {
    RecordingStatusUpdater status;
    WriteSchema(*connection_, status);
    for (const char* table : {"ACTION_DEFS", "LOCAL_OBJECT_DEFS", "ACTION_FLAGS", "DBINFO", "SITENAMEMAP",
                              "ACTIONPRESETS", "STATISTICAL_SAMPLES", "STATISTICAL_BINS", "COMPUTER_ADMINISTRATORS"}) {
        Execute(std::string("DROP TABLE ") + table + " CASCADE");
    }
    for (const char* table : {"DBINFO", "SITENAMEMAP", "PROPERTIES", "TEXTFIELDS", "ACTIONS", "ACTIONPRESETS",
                              "STATISTICAL_SAMPLES", "STATISTICAL_BINS", "COMPUTER_ADMINISTRATORS"}) {
        LegacyUpgrade::CreateVersion167Table(*connection_, table);
    }
    Execute("CREATE FUNCTION fetch_questionresultsMaster() RETURNS integer LANGUAGE sql AS 'select 2'");
    Execute("insert into DBINFO ( Version, ServerID ) values ( 'Viravoziri 1.67', 2 )");
    Execute(
        "insert into SITENAMEMAP ( SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, ActionSMIME, "
        "ModificationTime, OldSiteID, IsDeleted, ManyVersion ) values ( 7, 'http://a', 'ActionSite', "
        "'ActionSite', 'm', 'subscribe a', '2005-01-01', 1, 0, ''::bytea ), ( 8, 'http://u', 'Updates', 'Updates', "
        "'m2', 'subscribe u', '2005-01-01', 2, 0, ''::bytea )");
    OldObject(0, false, 1, 0, 0, "ActionSite");
    // Identifiers made on this server (2) and on another (3).
    OldObject(2 * 16777216 + 9, false, 1, 0, 7, "Ours", {{"Relevance", "true"}});
    OldObject(3 * 16777216 + 5, false, 1, 0, 0, "Theirs", {{"Relevance", "false"}});
    Execute("update PROPERTIES set OriginServerID = 2 where ID = 2 * 16777216 + 9");
    Execute("insert into ACTIONS ( ActionID, IsDeleted ) values ( 2 * 16777216 + 9, 0 )");
    Execute(
        "insert into ACTIONPRESETS ( PresetID, UserName, IsPrivate, PresetName, PresetData ) values ( 1, 'ann', "
        "0, 'P', '' )");
    Execute("insert into COMPUTERS ( ComputerID, LastReportTime, ReportNumber ) values ( 11, now(), 9 )");
    Execute("insert into COMPUTER_ADMINISTRATORS values ( 11, 4 )");
    Execute("insert into REPLICATION_SEQUENCES values ( 'PROPERTIES', 1, 2, 77 ), ( 'ACTIONS', 1, 2, 78 )");

    ASSERT_EQ(Upgrade().outcome, UpgradeOutcome::Upgraded);
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 1.97");
    ExpectTodaysShape(*connection_, {"pre70_properties", "pre70_textfields"});
    EXPECT_EQ(Rows("select SiteID || ' ' || Sitename || ' ' || SubscribeSMIME || '|' || UnsubscribeSMIME from "
                   "SITENAMEMAP order by SiteID"),
              "7 ActionSite subscribe a|\n8 Updates__0 subscribe u|\n");
    // A row whose origin is this server is a local row.
    EXPECT_EQ(QueryText("select coalesce(OriginServerID::text, 'local') from ACTION_DEFS"), "local");
    EXPECT_EQ(QueryText("select count(*) from LOCAL_OBJECT_DEFS"), "2");
    EXPECT_EQ(QueryText("select MaxObjectID from DBINFO"), std::to_string(2 * 16777216 + 9));
    EXPECT_EQ(QueryText("select length(PresetData) from ACTIONPRESETS"), "0");
    EXPECT_EQ(Rows("select TableName || ' ' || Sequence from REPLICATION_SEQUENCES order by TableName"),
              "ACTION_DEFS 77\nACTION_FLAGS 78\nLOCAL_OBJECT_DEFS 77\n");
    EXPECT_EQ(QueryText("select FieldContents from ADMINFIELDS where FieldName = 'Z:use701ActionSiteFileNames'"),
              "true");
    EXPECT_EQ(QueryText("select FieldContents from ADMINFIELDS where FieldName = 'Z:usePre70ClientCompatibleMIME'"),
              "true");
    EXPECT_EQ(QueryText("select count(*) from pg_proc where proname = 'pre70_fetch_questionresultsmaster'"), "1");
}

// Version 1.96 differs only in the keys of the property results.
TEST_F(LegacyUpgradeTest, From196TheResultsAreRekeyed) {
    WriteFreshSchema();
    Execute("insert into DBINFO ( Version, ServerID, DatabaseEpoch ) values ( 'Viravoziri 1.96', 0, now() )");
    Execute("alter table QUESTIONRESULTS drop constraint pk_questionresults");
    Execute(
        "alter table QUESTIONRESULTS add constraint pk_questionresults primary key ( ComputerID, SiteID, "
        "AnalysisID, PropertyID )");
    Execute("create index INDEX_QUESTIONRESULTS_ROWVERSION on QUESTIONRESULTS ( Sequence )");
    Execute(
        "insert into SITENAMEMAP ( SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME, "
        "UnsubscribeSMIME, ModificationTime, IsDeleted, ManyVersion ) values ( 7, 'http://a', 'ActionSite', "
        "'ActionSite', 'm', 's', '', now(), 0, ''::bytea )");
    Execute(
        "insert into VERSIONS values ( 'ActionSite', 30, 0, decode('00000001', 'hex'), decode('00000001', 'hex') "
        ")");
    {
        ODBCStatement statement(connection_->GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.Bytes(SerializeObjectFields({DatabaseField("IsPropertyOverride", 0, "Yes")}));
        statement.ExecuteDirect(
            "insert into LOCAL_OBJECT_DEFS ( ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, "
            "Name, Fields ) values ( 30, 0, decode('00000001', 'hex'), 0, now(), 'ann', 5, 'Override', ? )");
    }
    Execute(
        "insert into QUESTIONRESULTS ( SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, "
        "ResultsCount, ResultsText, ReportNumber ) values ( 7, 30, 1, 11, 0, 0, 1, 'x', 1 ), ( 7, 31, 1, 11, 0, "
        "0, 1, NULL, 1 )");
    Execute("insert into LONGQUESTIONRESULTS values ( 7, 31, 1, 11, 'long' ), ( 7, 32, 1, 11, 'orphan' )");
    Execute(
        "insert into PATCHELRESULTS ( SiteID, ID, ComputerID, IsRelevant, ReportNumber ) values ( 7, 30, 11, 1, 1 "
        ")");
    const std::string fields =
        QueryText("select fn_ExtractField( 'IsPropertyOverride', 0, Fields ) from LOCAL_OBJECT_DEFS");
    ASSERT_EQ(fields, "Yes") << "the fixture's field document";

    ASSERT_EQ(Upgrade().outcome, UpgradeOutcome::Upgraded);
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 1.97");
    ExpectTodaysShape(*connection_, {});
    EXPECT_EQ(Rows("select AnalysisID from QUESTIONRESULTS"), "31\n");
    EXPECT_EQ(Rows("select AnalysisID from LONGQUESTIONRESULTS"), "31\n");
    EXPECT_EQ(QueryText("select count(*) from PATCHELRESULTS"), "0");
    EXPECT_EQ(QueryText("select FieldContents from ADMINFIELDS where FieldName = 'Z:use701ActionSiteFileNames'"),
              "true");
    EXPECT_EQ(QueryText("select count(*) from ADMINFIELDS where FieldName = 'Z:usePre70ClientCompatibleMIME'"), "0");
}

// What a database holds, table by table: the rows as text, sorted, without
// the columns that differ from run to run (row versions and the times the
// upgrade takes from the clock).
std::map<std::string, std::string> Fingerprint(DatabaseConnection& connection) {
    std::map<std::string, std::string> tables;
    for (const std::string& table :
         QueryColumn(connection,
                     "select relname from pg_class where relnamespace = current_schema()::regnamespace "
                     "and relkind = 'r' and relname != 'database_restore_mark' order by relname")) {
        std::string columns;
        for (const std::string& column :
             QueryColumn(connection,
                         "select quote_ident(column_name) from information_schema.columns where table_schema = "
                         "current_schema() and table_name = '" +
                             table +
                             "' and column_name not in ( 'sequence', 'originsequence' ) and data_type not like "
                             "'timestamp%' order by ordinal_position")) {
            columns += (columns.empty() ? "" : " || '|' || ") + std::string("coalesce(") + column + "::text, 'null')";
        }
        if (columns.empty()) columns = "''";
        std::string rows;
        for (const std::string& row : QueryColumn(connection, "select " + columns + " from " + table + " order by 1")) {
            rows += row + "\n";
        }
        tables[table] = rows;
    }
    return tables;
}

// The upgrade in a process of its own (the schema tool), killed with
// SIGKILL as soon as it reports the step named; the process's exit status.
int RunSetupKilledAt(const std::vector<std::string>& arguments, const std::string& step) {
    int channel[2];
    if (::pipe(channel) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    std::vector<std::string> all = {VNT_DATABASE_SETUP_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    if (spawned != 0) {
        ::close(channel[0]);
        return -1;
    }
    FILE* output = ::fdopen(channel[0], "r");
    char line[4096];
    while (std::fgets(line, sizeof line, output)) {
        if (!step.empty() && std::string(line).find(step) != std::string::npos) {
            ::kill(child, SIGKILL);
            break;
        }
    }
    std::fclose(output);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Killed in the middle of the chain, twice, the upgrade ends where an
// uninterrupted one ends.
TEST_F(LegacyUpgradeTest, AKilledUpgradeResumesToTheSameEnd) {
    TemporaryInstallationRoot installation;
    const std::string anchors = installation.Path() + "/etc/trust-anchors/actionsite";
    std::filesystem::create_directories(anchors);
    std::filesystem::copy_file(pki_.Root().certificatePath, anchors + "/root.pem");
    const std::string passwordFile = pki_.Path("db-password");
    signing_test::WriteText(passwordFile, role_->GetPassword() + "\n");
    const std::vector<std::string> arguments = {
        "--dsn",          EnsurePrivateDatabase().dsn, "--database", role_->GetDatabase(), "--user",
        role_->GetName(), "--password-file",           passwordFile};
    Build158();
    EXPECT_EQ(RunSetupKilledAt(arguments, "UpgradeFrom158: sites"), 128 + SIGKILL);
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 1.58");
    const int first = GetUpgradeStepsDone(*connection_, "Viravoziri 1.58");
    EXPECT_GE(first, 5);
    EXPECT_LE(first, 6);
    EXPECT_EQ(RunSetupKilledAt(arguments, "WriteSchema"), 128 + SIGKILL);
    EXPECT_GE(GetUpgradeStepsDone(*connection_, "Viravoziri 1.58"), 16);
    EXPECT_EQ(RunSetupKilledAt(arguments, ""), 0);
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 1.97");
    const std::map<std::string, std::string> resumed = Fingerprint(*connection_);

    // The same deployment upgraded in one run.
    connection_.reset();
    role_ = std::make_unique<TestDatabaseRole>(TestDatabaseRole::OwnDatabase);
    connection_ = role_->Connect();
    Execute("CREATE EXTENSION IF NOT EXISTS citext");
    Build158();
    ASSERT_EQ(Upgrade().outcome, UpgradeOutcome::Upgraded);
    const std::map<std::string, std::string> whole = Fingerprint(*connection_);
    ASSERT_EQ(resumed.size(), whole.size());
    for (const auto& [table, rows] : whole) EXPECT_EQ(resumed.at(table), rows) << table;
}

}  // namespace
