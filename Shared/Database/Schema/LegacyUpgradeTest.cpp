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
#include "Database/Schema/LegacyDeployment.h"
#include "Database/Schema/LegacyUpgrades.h"
#include "Database/Schema/LegacyUpgradesInternal.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Database/Schema/SchemaWriter.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Signing/SigningTestSupport.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/Trust/MastheadItem.h"

namespace {

// LoadText checks the masthead against the process-wide trust anchors, so the anchor that SetUp
// adds must be there before the first call. The ID comes back unsigned, and a comparison with a
// database column needs it as a signed number.
std::uint32_t SiteIDOf(const std::string& masthead) {
    MastheadItem item;
    item.LoadText(ConstData(masthead), 7, MastheadTrustAnchors::GetInstance());
    return item.GetSiteID();
}

// A table's columns as the catalogue describes them: name, type, nullability
// and default, in order; and its constraints and indexes.
std::string DescribeTable(DatabaseConnection& connection, const std::string& table) {
    std::string text;
    // Sorting by name rather than by position lets a column that a migration appended at a table's
    // end equal one that a new database declares in the middle. The coalesce calls are needed
    // because in SQL a null operand turns the whole concatenation null, and a column without a
    // length or a default would lose its line.
    for (const std::string& line : QueryColumn(
             connection,
             "select column_name || ' ' || data_type || coalesce('(' || character_maximum_length || ')', '') || ' ' "
             "|| is_nullable || ' ' || coalesce(column_default, '') from information_schema.columns where "
             "table_schema = current_schema() and table_name = '" +
                 table + "' order by column_name")) {
        text += line + "\n";
    }
    // The constraint's name is part of the line, so the same key under another name counts as a
    // difference. to_regclass gives null for a name it cannot find, which yields no rows instead
    // of an error.
    for (const std::string& line :
         QueryColumn(connection,
                     "select conname || ' ' || pg_get_constraintdef(oid) from pg_constraint where conrelid = "
                     "to_regclass('" +
                         table + "') order by conname")) {
        text += line + "\n";
    }
    // The catalogue writes the schema into an index definition, and the two databases compared may
    // use different schemas. The expression takes it out: "CREATE INDEX i ON s.t USING btree (a)"
    // becomes "CREATE INDEX i ON t USING btree (a)".
    for (const std::string& line :
         QueryColumn(connection,
                     "select regexp_replace(indexdef, ' ON [^ ]+\\.', ' ON ') from pg_indexes where schemaname = "
                     "current_schema() and tablename = '" +
                         table + "' order by indexname")) {
        text += line + "\n";
    }
    // Internal triggers are the ones PostgreSQL makes for constraints such as foreign keys, which
    // the constraint lines already cover. Of the others only the name is compared.
    for (const std::string& line :
         QueryColumn(connection, "select tgname from pg_trigger where not tgisinternal and tgrelid = to_regclass('" +
                                     table + "') order by tgname")) {
        text += "trigger " + line + "\n";
    }
    return text;
}

std::map<std::string, std::string> DescribeSchema(DatabaseConnection& connection) {
    std::map<std::string, std::string> tables;
    // The relkind 'r' limits this to ordinary tables, so views, sequences and indexes get no entry
    // of their own. The keys are names as the catalogue stores them, in lower case for tables
    // created without quotes.
    for (const std::string& table :
         QueryColumn(connection,
                     "select relname from pg_class where relnamespace = current_schema()::regnamespace "
                     "and relkind = 'r' order by relname")) {
        tables[table] = DescribeTable(connection, table);
    }
    return tables;
}

// Gives each test a database of its own to fill in an old shape and then upgrade through
// Upgrade(). The connection, the role and the status updater come from the base class, and the
// tests read the outcome back over the same connection.
class LegacyUpgradeTest : public SchemaDatabaseTest {
protected:
    // The base class goes first because Execute needs its connection. The anchor has to be known
    // before a masthead signed under this PKI is loaded, and citext has to be installed before the
    // deployment is written.
    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindActionSite, pki_.Root().certificate.Get());
        Execute("CREATE EXTENSION IF NOT EXISTS citext");
    }

    // Runs the chain from whatever version DBINFO states. A failing step leaves as an exception,
    // and the method can then be called again on the same database to go on.
    UpgradeResult Upgrade() {
        UpgradeSettings settings;
        settings.databaseName = role_->GetDatabase();
        settings.importHistoricalOperators = &ImportHistoricalOperators;
        settings.showAllExternalSitesToAll = &ShowAllExternalSitesToAll;
        // Stands in for the server's registration and only notes that the upgrade called it, so a
        // test can check the call without a real registration.
        settings.registerServerFromMasthead = [this](DatabaseConnection&) { registered_ = true; };
        return UpgradeDatabase(settings, *connection_, status_);
    }

    // Inserts an action-site object of the old object tables.
    void OldObject(std::int32_t id, bool isPatchel, std::uint32_t version, std::int32_t parent, int contentType,
                   const std::string& name, const std::map<std::string, std::string>& fields = {}) {
        WriteOldActionSiteObject(*connection_, id, isPatchel, version, parent, contentType, name, fields);
    }

    // A deployment of version 1.58 in the role's database.
    void Build158() {
        // The connection works as the role, so the role's name is the login that the old approval
        // scheme has to know. Statements that need a superuser go through the role's administrator
        // path instead of this connection.
        deployment_.Write(*connection_, role_->GetName(),
                          [this](const std::string& sql) { role_->ExecuteAsAdministrator(sql); });
    }

    // The results of a check of every moved row, as text, so that two runs
    // can be compared.
    std::string Rows(const std::string& sql) {
        // Each row ends in a newline, so no rows give an empty text and an extra or missing row
        // changes the result. A query that can return several rows needs an "order by" to compare
        // reliably.
        std::string text;
        for (const std::string& row : QueryColumn(sql)) text += row + "\n";
        return text;
    }

    // Must stay declared before deployment_, which keeps a reference to it: members are
    // constructed in the order of their declaration and destroyed in the reverse order.
    CommandLinePKI pki_;
    LegacyDeployment158 deployment_{pki_};
    bool registered_ = false;
};

// A new database of today's schema, described table by table.
std::map<std::string, std::string> FreshSchema() {
    // Building a schema is costly, so the static is filled once per process, on the first call.
    // Only the text outlives the lambda; the role and its connection end with it.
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
    // The comparison runs both ways: the first loop finds tables that are missing or differ, the
    // second finds tables that should have gone. A name in `kept` must be in lower case, as the
    // catalogue has it, and need not exist for the check to pass.
    const std::map<std::string, std::string> fresh = FreshSchema();
    const std::map<std::string, std::string> upgraded = DescribeSchema(connection);
    for (const auto& [table, description] : fresh) {
        const auto found = upgraded.find(table);
        // ASSERT protects the dereference on the next line. It leaves only this function, so the
        // calling test goes on with its own checks.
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
    // The checks that follow read tables that exist only after a complete upgrade, so the test
    // stops here if the outcome is another one.
    ASSERT_EQ(result.outcome, UpgradeOutcome::Upgraded);
    EXPECT_EQ(QueryText("select Version || ' ' || ServerID from DBINFO"), "Viravoziri 1.97 0");
    EXPECT_TRUE(registered_);
    // The table that records the finished steps has served its purpose once the chain is through,
    // and must not stay behind.
    EXPECT_EQ(QueryText("select count(*) from pg_class where relname = 'upgrade_progress'"), "0");
    ExpectTodaysShape(*connection_, {"pre70_property_mapping", "pre70_properties", "pre70_textfields"});

    // Operators: 1001 is a master, who sees every asset; others keep their
    // setting or get 2; the historical names are deleted rows.
    EXPECT_EQ(Rows("select Username || ' ' || IsMaster || ' ' || UnmanagedAssetPrivilege || ' ' || IsDeleted from "
                   "USERINFO order by Username"),
              "ann 1 1 0\nbob 0 0 0\ncarl 0 2 0\njane 0 1 0\nold_master 1 2 1\nold_op 0 2 1\n");
    // Roles belong to the whole PostgreSQL instance and not to one database, so other databases
    // may have approval roles too. The query therefore asks only whether this test's own role is
    // still a member of one.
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
        // The tables hold site IDs as signed 32-bit numbers, so an ID above 2147483647 reads back
        // negative: 4294967295 becomes -1. Without the cast the expected text would differ for
        // such IDs.
        return std::to_string(static_cast<std::int32_t>(SiteIDOf(masthead)));
    };
    // The bar marks where the first text ends, so a text that landed in the other column would
    // change the line. The second column must be empty rather than null, since a null would make
    // the whole concatenation null.
    EXPECT_EQ(Rows("select SiteID || ' ' || Sitename || ' ' || OldSiteID || ' ' || SubscribeSMIME || '|' || "
                   "UnsubscribeSMIME from SITENAMEMAP order by OldSiteID"),
              siteID(deployment_.ActionSiteMasthead()) + " ActionSite 1 subscribe ActionSite|\n" +
                  siteID(deployment_.UpdatesMasthead()) + " Updates__0 2 subscribe Updates|\n" +
                  siteID(deployment_.GoneMasthead()) + " Gone__0 3 unsubscribe Gone|\n");
    // The masthead is signed text, so it has to arrive exactly as it was written; a changed
    // character would break its signature.
    EXPECT_EQ(QueryText("select Masthead from SITENAMEMAP where OldSiteID = 2"), deployment_.UpdatesMasthead());

    // Computers and results under the new site IDs; results of computers or
    // sites that are gone stay behind.
    EXPECT_EQ(Rows("select ComputerID || ' ' || ReportNumber from COMPUTERS order by ComputerID"),
              "11 5\n12 0\n13 2147483649\n");
    // Only one row is expected, so the query needs no order: any further row, such as one of a
    // computer or site that is gone, would lengthen the text and fail the check.
    EXPECT_EQ(Rows("select SiteID || ' ' || ID || ' ' || ComputerID || ' ' || ReportNumber from PATCHELRESULTS"),
              siteID(deployment_.UpdatesMasthead()) + " 5 11 5\n");
    EXPECT_EQ(Rows("select ComputerID || ' ' || ActionID || ' ' || ReportNumber from ACTIONRESULTS"), "11 40 5\n");

    // Properties: the copy keyed by its source, the duplicate in the trash
    // with its results and statistics, texts over 7,936 bytes in the long table.
    const std::string actionSite = siteID(deployment_.ActionSiteMasthead());
    // The properties are now keyed by site, analysis and property. Property 20 is a copy and takes
    // its source's key, the updates site with analysis 300; property 22 is keyed by the action
    // site and its own ID. Property 21, the duplicate, is not in the mapping.
    const std::string updates = siteID(deployment_.UpdatesMasthead());
    EXPECT_EQ(Rows("select ID || ' ' || SiteID || ' ' || AnalysisID || ' ' || PropertyID from PRE70_PROPERTY_MAPPING "
                   "order by ID"),
              "20 " + updates + " 300 1\n22 " + actionSite + " 22 1\n");
    // Parent 1 is the trash, where the duplicate went.
    EXPECT_EQ(QueryText("select ParentID from PRE70_PROPERTIES where ID = 21"), "1");
    // A null length means that the text is in LONGQUESTIONRESULTS. The limit itself still fits:
    // computer 12 keeps its 7936 characters here, while computer 11's 7937 are in the long table,
    // as are computer 13's 17. Report number 2147483649 is beyond a signed 32-bit integer, so the
    // column must be wider.
    EXPECT_EQ(Rows("select SiteID || ' ' || AnalysisID || ' ' || PropertyID || ' ' || ComputerID || ' ' || "
                   "coalesce(length(ResultsText)::text, 'null') || ' ' || ReportNumber from QUESTIONRESULTS order by "
                   "AnalysisID, ComputerID"),
              actionSite + " 22 1 11 null 5\n" + actionSite + " 22 1 12 7936 0\n" + actionSite +
                  " 22 1 13 null 2147483649\n" + updates + " 300 1 11 6 5\n");
    EXPECT_EQ(Rows("select AnalysisID || ' ' || ComputerID || ' ' || length(ResultsText) from LONGQUESTIONRESULTS "
                   "order by ComputerID"),
              "22 11 7937\n22 13 17\n");
    // One row is left, that of the mapped property; the duplicate's samples must not appear under
    // any key.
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
    // The three contents keep their field's number, and the next check shows the field types in
    // the order of those numbers. An asset field without contents has no row here.
    EXPECT_EQ(Rows("select FieldID || ' ' || FieldContents from UNMANAGEDASSET_FIELDS order by FieldID"),
              "2 last note\n3 key owner\n4 basement\n");
    // The two flags are printed side by side without a space: "Notes 01" is not filterable but
    // editable, and "Location 00" is neither.
    EXPECT_EQ(Rows("select FieldName || ' ' || IsFilterable || IsEditable from UNMANAGEDASSET_FIELDS_TYPES order by "
                   "FieldID"),
              "Keywords 11\nNotes 01\nOwner 10\nLocation 00\n");
    // PresetData is binary, so it is decoded to text for the comparison. The name and the user
    // pick out the one preset that the deployment wrote.
    EXPECT_EQ(QueryText("select PresetID || ' ' || convert_from(PresetData, 'UTF8') from ACTIONPRESETS where "
                        "PresetName = 'Deploy' and UserName = 'ann'"),
              "4 preset data");
    EXPECT_EQ(QueryText("select Sitename || ' ' || UserID || ' ' || ServerID from CUSTOM_SITE_WRITERS"), "Sales 4 0");
    EXPECT_EQ(QueryText("select ComputerID || ' ' || UserID || ' ' || IsAdministerable from COMPUTER_ADMINISTRATORS"),
              "11 2 1");

    // Certificates: Bob's single one is his publisher certificate; Jane's,
    // found in two stores, belongs to nobody; each store records its site.
    const std::string bobHash = GetCertificateSHA1Hash(deployment_.Bob().certificate.Get()).ToHex();
    // The database side is encoded as lower-case hex, so the hash has to be in the same form for
    // the comparisons below.
    const std::string janeHash = GetCertificateSHA1Hash(deployment_.Jane().certificate.Get()).ToHex();
    EXPECT_EQ(QueryText("select encode(PublisherCertSHA1Hash, 'hex') from USERINFO where Username = 'bob'"), bobHash);
    // The coalesce makes the missing certificate visible as "none", so that the check tells a null
    // from a wrong hash.
    EXPECT_EQ(QueryText("select coalesce(encode(PublisherCertSHA1Hash, 'hex'), 'none') from USERINFO where Username "
                        "= 'jane'"),
              "none");
    EXPECT_EQ(QueryText("select count(*) from CERTIFICATES"), "3");
    // Jane's certificate was in two stores, so it has two rows here, told apart by the site's type
    // and tag. That is also why it could not be given to her as a publisher certificate.
    EXPECT_EQ(Rows("select SiteType || ' ' || SiteTag from SITE_SUPPORTING_CERTIFICATES where encode(SHA1Hash, 'hex') "
                   "= '" +
                   janeHash + "' order by SiteType"),
              "1 jane\n2 Sales\n");

    // The action site's objects in their tables, the clean-up done.
    EXPECT_EQ(Rows("select ID || ' ' || ParentID || ' ' || Name from ACTION_DEFS order by ID"),
              "40 0 Restart\n41 1 Member\n");
    // Reads one field out of the object's field document, which shows that the rows of the old
    // text table were packed into Fields and can be found there by name.
    EXPECT_EQ(QueryText("select fn_ExtractField( 'Script', 0, Fields ) from ACTION_DEFS where ID = 40"), "restart");
    // The list also asks for 10, 11 and 31, which must give no row. IsPatchel is part of the
    // output and the order because an ID alone does not say which kind of object it is.
    EXPECT_EQ(Rows("select ID || ' ' || IsPatchel || ' ' || ParentID from LOCAL_OBJECT_DEFS where ID in ( 0, 1, 10, "
                   "11, 30, 31, 60 ) order by ID, IsPatchel"),
              "0 0 0\n1 0 0\n30 0 0\n60 1 0\n");
    // An underscore in a LIKE pattern matches any single character, so both "a.bpxm" and "a._pxm"
    // would be counted.
    EXPECT_EQ(QueryText("select count(*) from LOCAL_OBJECT_DEFS where Name like '%._pxm'"), "0");
    // Each object states its count of field rows, which every reader of
    // the object tables checks (the old tables kept none).
    const std::string objects =
        "select convert_from(Fields, 'UTF8') as Text, fn_ExtractField('__FieldCount', 0, Fields) as Stated from "
        "ACTION_DEFS union all select convert_from(Fields, 'UTF8'), fn_ExtractField('__FieldCount', 0, Fields) "
        "from LOCAL_OBJECT_DEFS";
    // The total keeps the next check from passing emptily: no wrong count among no objects would
    // also be 0. The "union all" matters here, since a plain union would merge equal rows.
    EXPECT_EQ(QueryText("select count(*) from ( " + objects + " ) O"), "15");
    // "<Fields>" has eight characters, so removing the tags shortens the text by eight for each
    // row: three rows shorten it by 24, and 24 / 8 = 3 must equal the stated count. A missing
    // count is asked for separately, because comparing with null gives null and the row would slip
    // through.
    EXPECT_EQ(QueryText("select count(*) from ( " + objects +
                        " ) O where Stated is null or Stated::integer != ( length(Text) - length(replace(Text, "
                        "'<Fields>', '')) ) / 8"),
              "0");
    // Action 41 lies under parent 1, the trash, and so must be flagged as deleted; action 40,
    // under parent 0, must not.
    EXPECT_EQ(QueryText("select IsDeleted from ACTION_FLAGS where ActionID = 41"), "1");
    EXPECT_EQ(QueryText("select IsDeleted from ACTION_FLAGS where ActionID = 40"), "0");

    // Admin fields and the identity row.
    EXPECT_EQ(QueryText("select FieldContents from ADMINFIELDS where FieldName = 'Z:usePre70ClientCompatibleMIME'"),
              "true");
    EXPECT_EQ(QueryText("select count(*) from ADMINFIELDS where FieldName in ( 'Z:minValidCacheSequence', "
                        "'Z:consoleCacheEpoch', 'Z:use701ActionSiteFileNames' )"),
              "0");
    EXPECT_EQ(QueryText("select MaxObjectID from DBINFO"), "72");
    // PostgreSQL folds unquoted names to lower case, so pg_proc has to be searched in lower case.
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
    // Only the expected exception is caught; another kind ends the test as a failure. Without the
    // FAIL an upgrade that went through would pass unnoticed.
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
    // The version is not moved on until later in the chain, so the next run enters at the same old
    // version and needs the step count to know where to go on.
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 1.58");
    // The failure was at step 9, so eight steps count as done. Their progress has survived
    // although the ninth was rolled back.
    EXPECT_EQ(GetUpgradeStepsDone(*connection_, "Viravoziri 1.58"), 8);
    // The step's own changes are rolled back: the old statistics table is there.
    EXPECT_EQ(QueryText("select count(*) from STATISTICAL_SAMPLES where ID = 999"), "1");

    // With the cause removed, the second run starts at step 9. It must not repeat the eight
    // finished steps, whose old tables may be gone.
    Execute("delete from STATISTICAL_SAMPLES where ID = 999");
    ASSERT_EQ(Upgrade().outcome, UpgradeOutcome::Upgraded);
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 1.97");
    EXPECT_EQ(Rows("select AnalysisID || ' ' || ComputerID from STATISTICAL_SAMPLES"), "300 11\n");
}

// Version 1.67 has the current tables but for those the later steps change.
TEST_F(LegacyUpgradeTest, From167TheActionSiteMovesAndTheFlagsAreSet) {
    RecordingStatusUpdater status;
    // Starts from today's schema and turns it back. The tables that later steps change are dropped
    // and made again in their 1.67 shape, and ACTION_DEFS, LOCAL_OBJECT_DEFS and ACTION_FLAGS are
    // left out, as their contents are still in PROPERTIES, TEXTFIELDS and ACTIONS.
    WriteSchema(*connection_, status);
    for (const char* table : {"ACTION_DEFS", "LOCAL_OBJECT_DEFS", "ACTION_FLAGS", "DBINFO", "SITENAMEMAP",
                              "ACTIONPRESETS", "STATISTICAL_SAMPLES", "STATISTICAL_BINS", "COMPUTER_ADMINISTRATORS"}) {
        Execute(std::string("DROP TABLE ") + table + " CASCADE");
    }
    // Comes after the drops because several names, such as DBINFO and SITENAMEMAP, are in both
    // lists and could not be created twice.
    for (const char* table : {"DBINFO", "SITENAMEMAP", "PROPERTIES", "TEXTFIELDS", "ACTIONS", "ACTIONPRESETS",
                              "STATISTICAL_SAMPLES", "STATISTICAL_BINS", "COMPUTER_ADMINISTRATORS"}) {
        LegacyUpgrade::CreateVersion167Table(*connection_, table);
    }
    // Stands for an old function that the upgrade has to rename with the prefix pre70_; the last
    // check looks for it.
    Execute("CREATE FUNCTION fetch_questionresultsMaster() RETURNS integer LANGUAGE sql AS 'select 2'");
    // ServerID 2 decides which rows count as local and which object identifiers count as this
    // server's own.
    Execute("insert into DBINFO ( Version, ServerID ) values ( 'Viravoziri 1.67', 2 )");
    Execute(
        "insert into SITENAMEMAP ( SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, ActionSMIME, "
        "ModificationTime, OldSiteID, IsDeleted, ManyVersion ) values ( 7, 'http://a', 'ActionSite', "
        "'ActionSite', 'm', 'subscribe a', '2005-01-01', 1, 0, ''::bytea ), ( 8, 'http://u', 'Updates', 'Updates', "
        "'m2', 'subscribe u', '2005-01-01', 2, 0, ''::bytea )");
    OldObject(0, false, 1, 0, 0, "ActionSite");
    // Identifiers made on this server (2) and on another (3).
    OldObject(2 * 16777216 + 9, false, 1, 0, 7, "Ours", {{"Relevance", "true"}});
    // The factor 16777216 is 2 to the power 24, so the server's number sits above the low 24 bits:
    // this object is 50331653, and the one before it is 2 * 16777216 + 9 = 33554441.
    OldObject(3 * 16777216 + 5, false, 1, 0, 0, "Theirs", {{"Relevance", "false"}});
    // Gives the server's own object an explicit origin, 2, which the upgrade has to turn into the
    // null that marks a local row.
    Execute("update PROPERTIES set OriginServerID = 2 where ID = 2 * 16777216 + 9");
    Execute("insert into ACTIONS ( ActionID, IsDeleted ) values ( 2 * 16777216 + 9, 0 )");
    Execute(
        "insert into ACTIONPRESETS ( PresetID, UserName, IsPrivate, PresetName, PresetData ) values ( 1, 'ann', "
        "0, 'P', '' )");
    Execute("insert into COMPUTERS ( ComputerID, LastReportTime, ReportNumber ) values ( 11, now(), 9 )");
    Execute("insert into COMPUTER_ADMINISTRATORS values ( 11, 4 )");
    // The old object table splits into two, so its sequence 77 has to reach both ACTION_DEFS and
    // LOCAL_OBJECT_DEFS, while 78 passes from ACTIONS to ACTION_FLAGS.
    Execute("insert into REPLICATION_SEQUENCES values ( 'PROPERTIES', 1, 2, 77 ), ( 'ACTIONS', 1, 2, 78 )");

    ASSERT_EQ(Upgrade().outcome, UpgradeOutcome::Upgraded);
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 1.97");
    ExpectTodaysShape(*connection_, {"pre70_properties", "pre70_textfields"});
    // The action site keeps its plain name and Updates gets the suffix "__0".
    EXPECT_EQ(Rows("select SiteID || ' ' || Sitename || ' ' || SubscribeSMIME || '|' || UnsubscribeSMIME from "
                   "SITENAMEMAP order by SiteID"),
              "7 ActionSite subscribe a|\n8 Updates__0 subscribe u|\n");
    // A row whose origin is this server is a local row.
    EXPECT_EQ(QueryText("select coalesce(OriginServerID::text, 'local') from ACTION_DEFS"), "local");
    // Of the three old objects, the action goes to ACTION_DEFS and the other two, object 0 and the
    // other server's object, come here.
    EXPECT_EQ(QueryText("select count(*) from LOCAL_OBJECT_DEFS"), "2");
    // The highest identifier counts only this server's objects: 33554441 is expected although the
    // other server's 50331653 is larger. Counting that one would make new identifiers continue in
    // the other server's range.
    EXPECT_EQ(QueryText("select MaxObjectID from DBINFO"), std::to_string(2 * 16777216 + 9));
    EXPECT_EQ(QueryText("select length(PresetData) from ACTIONPRESETS"), "0");
    EXPECT_EQ(Rows("select TableName || ' ' || Sequence from REPLICATION_SEQUENCES order by TableName"),
              "ACTION_DEFS 77\nACTION_FLAGS 78\nLOCAL_OBJECT_DEFS 77\n");
    // Which of these two fields an upgrade sets depends on where it began: from 1.67 both are
    // expected, from 1.58 only the one for MIME, and from 1.96 only the one for file names.
    EXPECT_EQ(QueryText("select FieldContents from ADMINFIELDS where FieldName = 'Z:use701ActionSiteFileNames'"),
              "true");
    EXPECT_EQ(QueryText("select FieldContents from ADMINFIELDS where FieldName = 'Z:usePre70ClientCompatibleMIME'"),
              "true");
    EXPECT_EQ(QueryText("select count(*) from pg_proc where proname = 'pre70_fetch_questionresultsmaster'"), "1");
}

// Version 1.96 differs only in the keys of the property results.
TEST_F(LegacyUpgradeTest, From196TheResultsAreRekeyed) {
    WriteFreshSchema();
    // The schema is today's, so this row alone makes the upgrade treat the database as version
    // 1.96.
    Execute("insert into DBINFO ( Version, ServerID, DatabaseEpoch ) values ( 'Viravoziri 1.96', 0, now() )");
    // The key is replaced by one with another order of columns under the same name, so the old one
    // has to go first. The shape check at the end fails if the upgrade leaves this order in place.
    Execute("alter table QUESTIONRESULTS drop constraint pk_questionresults");
    Execute(
        "alter table QUESTIONRESULTS add constraint pk_questionresults primary key ( ComputerID, SiteID, "
        "AnalysisID, PropertyID )");
    // A new database does not have this index, so the upgrade must drop it for the shapes to
    // agree.
    Execute("create index INDEX_QUESTIONRESULTS_ROWVERSION on QUESTIONRESULTS ( Sequence )");
    Execute(
        "insert into SITENAMEMAP ( SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME, "
        "UnsubscribeSMIME, ModificationTime, IsDeleted, ManyVersion ) values ( 7, 'http://a', 'ActionSite', "
        "'ActionSite', 'm', 's', '', now(), 0, ''::bytea )");
    Execute(
        "insert into VERSIONS values ( 'ActionSite', 30, 0, decode('00000001', 'hex'), decode('00000001', 'hex') "
        ")");
    {
        // The field document is binary, so it is bound as a parameter instead of being written
        // into the SQL text.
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
    // Analysis 31 has a result row with a null text and its long text here, and both must stay.
    // The text of analysis 32 has no result row, so the upgrade must remove it, as it must the
    // results of the override, object 30.
    Execute("insert into LONGQUESTIONRESULTS values ( 7, 31, 1, 11, 'long' ), ( 7, 32, 1, 11, 'orphan' )");
    Execute(
        "insert into PATCHELRESULTS ( SiteID, ID, ComputerID, IsRelevant, ReportNumber ) values ( 7, 30, 11, 1, 1 "
        ")");
    // Checks the fixture before the upgrade: if the field could not be read back, the results
    // checked below would say nothing about how overrides are treated.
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
        // Names are quoted where SQL needs it, since some may be reserved words. The columns keep
        // their position in the table, so two databases compare equal only if their columns are in
        // the same order too.
        for (const std::string& column :
             QueryColumn(connection,
                         "select quote_ident(column_name) from information_schema.columns where table_schema = "
                         "current_schema() and table_name = '" +
                             table +
                             "' and column_name not in ( 'sequence', 'originsequence' ) and data_type not like "
                             "'timestamp%' order by ordinal_position")) {
            // For the columns a and b this builds coalesce(a::text, 'null') || '|' ||
            // coalesce(b::text, 'null'). Without the coalesce a single null would blank out the
            // whole row.
            columns += (columns.empty() ? "" : " || '|' || ") + std::string("coalesce(") + column + "::text, 'null')";
        }
        // A table with nothing but left-out columns still gives one empty line per row, so its
        // number of rows is compared.
        if (columns.empty()) columns = "''";
        std::string rows;
        // Sorting by the text makes the result independent of the order in which the rows were
        // stored, which differs after an interrupted run.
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
    // With an empty `step` nothing is killed and the tool runs to its end. The result is the exit
    // status, 128 plus the signal's number after a signal, or -1 if the pipe or the process could
    // not be made.
    int channel[2];
    if (::pipe(channel) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, and it closes the read end, which
    // belongs to the parent. Its error output still goes where the test's goes.
    posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    std::vector<std::string> all = {VNT_DATABASE_SETUP_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of `all`, which must not change until the process is
    // started. The list has to end with a null pointer.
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
    // The parent has closed its own write end by now. If it had not, the loop below would wait
    // forever, because a pipe reports its end only when the last writer is gone.
    FILE* output = ::fdopen(channel[0], "r");
    char line[4096];
    // Reading on also keeps the child from blocking on a full pipe. If the step is never reported,
    // the loop ends with the child, and the caller sees an ordinary exit status instead of the
    // kill.
    while (std::fgets(line, sizeof line, output)) {
        if (!step.empty() && std::string(line).find(step) != std::string::npos) {
            ::kill(child, SIGKILL);
            break;
        }
    }
    std::fclose(output);
    int status = 0;
    ::waitpid(child, &status, 0);
    // SIGKILL is signal 9, so a killed run gives 137, the value a shell would report. The wait
    // before this makes sure that the process has ended before the caller looks at the database.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Killed in the middle of the chain, twice, the upgrade ends where an
// uninterrupted one ends.
TEST_F(LegacyUpgradeTest, AKilledUpgradeResumesToTheSameEnd) {
    // The schema tool is a separate process and does not see the anchor that SetUp added in this
    // one, so the root certificate has to lie in an installation's anchor directory.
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
    // The kill comes a moment after the report, so the step named may or may not have been
    // finished by then. Both counts are therefore right.
    EXPECT_GE(first, 5);
    EXPECT_LE(first, 6);
    EXPECT_EQ(RunSetupKilledAt(arguments, "WriteSchema"), 128 + SIGKILL);
    // The second run must have gone on from the first one's count and got well beyond it before it
    // was killed in turn.
    EXPECT_GE(GetUpgradeStepsDone(*connection_, "Viravoziri 1.58"), 16);
    // The empty step lets the third run finish, so the exit status must be 0.
    EXPECT_EQ(RunSetupKilledAt(arguments, ""), 0);
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 1.97");
    const std::map<std::string, std::string> resumed = Fingerprint(*connection_);

    // The same deployment upgraded in one run.
    connection_.reset();
    // The second deployment needs an empty database of its own, and SetUp does not run again, so
    // citext is installed here once more. The same deployment_ writes it, so the mastheads and
    // certificates are the same and the two results can be compared.
    role_ = std::make_unique<TestDatabaseRole>(TestDatabaseRole::OwnDatabase);
    connection_ = role_->Connect();
    Execute("CREATE EXTENSION IF NOT EXISTS citext");
    Build158();
    ASSERT_EQ(Upgrade().outcome, UpgradeOutcome::Upgraded);
    const std::map<std::string, std::string> whole = Fingerprint(*connection_);
    // Equal sizes, together with finding each table of the uninterrupted run, show that the
    // resumed run left no extra table. A missing one makes at() throw, which also fails the test.
    ASSERT_EQ(resumed.size(), whole.size());
    for (const auto& [table, rows] : whole) EXPECT_EQ(resumed.at(table), rows) << table;
}

}  // namespace
