/*
 * Runs the schema writer against a real PostgreSQL database and checks the result through the
 * system catalogues. The tests cover a first run on an empty schema, repeated runs, objects
 * dropped or altered by hand between runs, the console role's rights and the row versions. The
 * fixture's connection_ carries both the writer and the checking queries, while status_ records
 * the log lines; a second run gets its own recorder so that its lines stand apart. The expected
 * tables, indexes and foreign keys are written out here by hand, so a change to the schema needs
 * the matching change in these sets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/DatabaseUpgrade.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Database/Schema/SchemaWriter.h"

namespace {

// Brings the mixed-case names of the expectations to the form in which PostgreSQL stores unquoted
// names. The unsigned char parameter matters because std::tolower is undefined for negative
// values.
std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The tables of the server database with their keys and indexes, as the
// schema's documentation lists them. Two tables name an index IX_ISDELETED;
// index names are per schema here, so those carry their table's name.
const std::map<std::string, std::set<std::string>>& ExpectedTables() {
    // Primary keys appear among the indexes because PostgreSQL backs each one with an index of the
    // constraint's name. An empty set states that the table has no index at all. Letter case is
    // free here, as the test lowers the names before comparing.
    static const std::map<std::string, std::set<std::string>> tables = {
        {"DBINFO", {"pk_dbinfo"}},
        {"VERSIONS", {"pk_versions"}},
        {"BLOBFIELDS", {"pk_blobfields"}},
        {"ACTION_DEFS", {"pk_action_defs", "INDEX_ACTION_DEFS_ROWVERSION"}},
        {"LOCAL_OBJECT_DEFS", {"pk_local_object_defs", "INDEX_LOCAL_OBJECT_DEFS_ROWVERSION"}},
        {"EXTERNAL_OBJECT_DEFS", {"pk_external_object_defs"}},
        {"SITENAMEMAP", {"pk_sitenamemap"}},
        {"ACTION_FLAGS", {"pk_Action_Flags", "ACTION_FLAGS_IX_ISDELETED"}},
        {"ACTIONSTATESTRINGS", {"pk_actionStateStrings"}},
        {"CERTIFICATES", {"pk_certificates"}},
        {"SITE_SUPPORTING_CERTIFICATES", {"pk_site_supporting_certificates"}},
        {"COMPUTERS", {"pk_Computers", "INDEX_COMPUTERS_ROWVERSION", "COMPUTERS_IX_ISDELETED"}},
        {"COMPUTER_ADMINISTRATORS",
         {"pk_computerAdministrators", "IX_COMPUTER_ADMINISTRATORS_ROWVERSION", "IX_COMPUTER_ADMINISTRATORS"}},
        {"ACTIONRESULTS", {"pk_ActionResults", "INDEX_ACTIONRESULTS_ROWVERSION"}},
        {"PATCHELRESULTS", {"pk_patchelresults", "INDEX_PATCHELRESULTS_ROWVERSION"}},
        {"QUESTIONRESULTS", {"pk_questionresults", "IX_CID", "IX_Sequence"}},
        {"LONGQUESTIONRESULTS", {"pk_longquestionresults"}},
        {"PROPERTY_RESULTS_EXCLUSIONS", {"pk_property_results_exclusions"}},
        {"ACTION_COMMENTS", {"pk_action_comments"}},
        {"COMPUTER_COMMENTS", {"pk_computer_comments"}},
        {"PATCHEL_COMMENTS", {"pk_patchel_comments"}},
        {"PATCHEL_VISIBILITY", {"pk_patchel_visibility"}},
        {"USER_PATCHEL_VISIBILITY", {"pk_user_patchel_visibility"}},
        {"HISTORICAL_COMPUTER_COUNTS", {"pk_historicalComputerCounts"}},
        {"HISTORICAL_PATCHEL_COUNTS", {"pk_historicalPatchelCounts"}},
        {"AGGREGATEDBY", {"pk_AggregatedBy"}},
        {"USERINFO", {"pk_userinfo"}},
        {"CUSTOM_SITES", {"pk_customSites"}},
        {"CUSTOM_SITE_READERS", {"pk_customSiteReaders"}},
        {"CUSTOM_SITE_WRITERS", {"pk_customSiteWriters"}},
        {"EXTERNAL_SITE_VISIBILITY", {"pk_external_site_visibility"}},
        {"ADMINFIELDS", {"pk_adminfields"}},
        {"ACTIONPRESETS", {"pk_actionpresets"}},
        {"NAMEDFILTERS", {"pk_namedfilters"}},
        {"VISUALIZATIONPRESETS", {"pk_visualizationpresets"}},
        {"DASHBOARDDATA", {"pk_dashboarddata"}},
        {"UNMANAGEDASSET_SOURCES", {"pk_unmanagedasset_sources"}},
        {"UNMANAGEDASSET_ASSETS", {"pk_unmanagedasset_assets"}},
        // The UNIQUE of FieldName has no name of its own.
        {"UNMANAGEDASSET_FIELDS_TYPES",
         {"pk_unmanagedasset_fields_types", "unmanagedasset_fields_types_fieldname_key"}},
        {"UNMANAGEDASSET_FIELDS", {"pk_unmanagedasset_fields"}},
        {"STATISTICAL_SAMPLES", {"PK_STATISTICAL_SAMPLES", "INDEX_STATISTICAL_SAMPLES_ROWVERSION"}},
        {"STATISTICAL_BINS", {"PK_STATISTICAL_BINS", "INDEX_STATISTICAL_BINS_ROWVERSION"}},
        {"REPLICATION_SEQUENCES", {"pk_replication_sequences"}},
        {"REPLICATION_SERVERS", {"pk_replication_servers"}},
        {"REPLICATION_EDGE_WEIGHTS", {"pk_replication_edge_weights"}},
        {"REPLICATION_EDGE_CONNECTIVITY", {"pk_replication_edge_connectivity"}},
        {"REPLICATION_GRAPH_VIEW_SETTINGS", {}},
        {"REPLICATION_GRAPH_VIEW_NODES", {}},
        // This implementation's own: GetNewID's record of identifiers handed out.
        {"GETNEWID_ISSUED", {"pk_getnewid_issued"}},
        // The record that tells a restored database.
        {"DATABASE_RESTORE_MARK", {"pk_database_restore_mark"}},
    };
    return tables;
}

// These are compared as they stand with the stored constraint names, so they must be written in
// lower case, unlike the names in ExpectedTables.
const std::set<std::string>& ExpectedForeignKeys() {
    static const std::set<std::string> keys = {
        "fk_unmanagedasset_assets_ref_sources",
        "fk_unmanagedasset_fields_ref_assets",
        "fk_unmanagedasset_fields_ref_fields_types",
        "fk_replication_edge_weights_ref_servers_src",
        "fk_replication_edge_weights_ref_servers_dst",
        "fk_replication_edge_connectivity_ref_servers_src",
        "fk_replication_edge_connectivity_ref_servers_dst",
    };
    return keys;
}

// Adds to the shared database fixture a picture of the schema as text, by which the state before
// and after a run can be compared.
class DatabaseSchemaWriterTest : public SchemaDatabaseTest {
protected:
    // Everything the writer could change, as comparable text: tables,
    // columns with types, defaults and nullability, indexes, constraints,
    // routines with their bodies, views, grants and the default rows.
    std::vector<std::string> Snapshot() {
        // The rows of each query are appended in turn, and the queries that can return several
        // rows are sorted. Two equal schemas therefore give equal vectors, and a plain comparison
        // shows any difference.
        std::vector<std::string> all;
        auto add = [&](const std::string& sql) {
            auto rows = QueryColumn(sql);
            all.insert(all.end(), rows.begin(), rows.end());
        };
        // In SQL, joining text with null gives null, so a column without a default would lose its
        // whole line; coalesce puts an empty text there instead.
        add("select table_name || ':' || column_name || ':' || data_type || ':' || is_nullable || ':' || "
            "coalesce(column_default, '') from information_schema.columns where table_schema = current_schema() "
            "order by 1");
        add("select indexname || ':' || indexdef from pg_indexes where schemaname = current_schema() order by 1");
        add("select conname || ':' || pg_get_constraintdef(oid) from pg_constraint "
            "where connamespace = current_schema()::regnamespace order by 1");
        // The hash of the body shows a changed routine without storing its text. prosecdef and
        // proconfig hold the SECURITY DEFINER mark and the search path, which a replacement resets
        // and the writer must put back each time. A null proacl means that the default rights were
        // never changed.
        add("select proname || ':' || md5(prosrc) || ':' || coalesce(array_to_string(proacl, ','), '') || ':' || "
            "prosecdef || ':' || coalesce(array_to_string(proconfig, ','), '') "
            "from pg_proc where pronamespace = current_schema()::regnamespace order by 1");
        add("select viewname || ':' || md5(definition) from pg_views where schemaname = current_schema() order by 1");
        // Internal triggers are those PostgreSQL makes for constraints such as foreign keys. They
        // are left out because their names contain object numbers.
        add("select tgrelid::regclass::text || ':' || tgname from pg_trigger where not tgisinternal order by 1");
        add("select c.relname || ':' || coalesce(array_to_string(c.relacl, ','), '') from pg_class c "
            "where c.relnamespace = current_schema()::regnamespace order by 1");
        // Rights granted on single columns are stored with the column and do not show in relacl,
        // so they need a query of their own.
        add("select table_name || ':' || column_name || ':' || privilege_type from "
            "information_schema.column_privileges where table_schema = current_schema() "
            "and grantee = 'vnt_console_user' order by 1");
        // Counts the seeded settings row: a run that inserted the defaults again would turn 1 into
        // 2.
        add("select count(*)::text from REPLICATION_GRAPH_VIEW_SETTINGS");
        return all;
    }
};

// Compares the catalogue with the expectations in both directions, so an object too many fails the
// test just like a missing one.
TEST_F(DatabaseSchemaWriterTest, CreatesEveryTableWithItsKeysAndIndexes) {
    WriteSchema(*connection_, status_);

    std::set<std::string> tables;
    // The restriction to base tables keeps the views out, which would otherwise upset the count at
    // the end.
    for (const auto& name : QueryColumn("select table_name from information_schema.tables "
                                        "where table_schema = current_schema() and table_type = 'BASE TABLE'")) {
        tables.insert(name);
    }
    for (const auto& [table, indexes] : ExpectedTables()) {
        EXPECT_TRUE(tables.count(LowerCase(table))) << table;
        std::set<std::string> found;
        for (const auto& name :
             QueryColumn("select indexname from pg_indexes where schemaname = current_schema() and tablename = '" +
                         LowerCase(table) + "'")) {
            found.insert(name);
        }
        std::set<std::string> expected;
        for (const auto& index : indexes) {
            expected.insert(LowerCase(index));
        }
        // Whole sets are compared, so an index that is not listed in ExpectedTables fails here as
        // well.
        EXPECT_EQ(found, expected) << table;
    }
    // Every expected table was looked up above, so equal counts also prove that no unlisted table
    // exists.
    EXPECT_EQ(tables.size(), ExpectedTables().size());

    std::set<std::string> foreignKeys;
    for (const auto& name : QueryColumn("select conname from pg_constraint where contype = 'f' "
                                        "and connamespace = current_schema()::regnamespace")) {
        foreignKeys.insert(name);
    }
    EXPECT_EQ(foreignKeys, ExpectedForeignKeys());
}

// On an empty schema each entry takes the creating branch of WriteSchema, which logs one line
// before it runs the statements. Views and routines are logged with the word "table" too.
TEST_F(DatabaseSchemaWriterTest, LogsOneCreationLinePerObjectInListOrder) {
    WriteSchema(*connection_, status_);
    const auto specifications = BuildSchemaSpecifications();
    const std::vector<std::string> lines = status_.Logged();
    // Has to be an ASSERT: the loop indexes lines by the position of the specification and would
    // read past the end of a shorter vector.
    ASSERT_EQ(lines.size(), specifications.size());
    for (size_t i = 0; i < specifications.size(); ++i) {
        EXPECT_EQ(lines[i], "Creating " + specifications[i].name + " table.\n");
    }
    const std::vector<std::string> statuses = status_.Statuses();
    // The heading goes through SetStatus and not LogMessage, which is why it is missing from the
    // lines above.
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], "Updating all database tables...\n");
}

// Pins down that the writer may be run again at will. The snapshot covers grants and routine
// settings too, so it also catches a redefinition that is not followed by its grant.
TEST_F(DatabaseSchemaWriterTest, ASecondRunChangesNothingAndSkipsTables) {
    WriteSchema(*connection_, status_);
    const auto before = Snapshot();
    RecordingStatusUpdater second;
    EXPECT_EQ(WriteSchema(*connection_, second), 0);
    EXPECT_EQ(Snapshot(), before);

    const auto specifications = BuildSchemaSpecifications();
    const std::vector<std::string> lines = second.Logged();
    ASSERT_EQ(lines.size(), specifications.size());
    for (size_t i = 0; i < specifications.size(); ++i) {
        const auto& s = specifications[i];
        // Mirrors the branches of WriteSchema: views and routines are redefined on each run, while
        // tables are only reported.
        const std::string expected = s.isView ? "Updating view " + s.name + ".\n"
                                     : (s.isFunction || s.isProcedure)
                                         ? "Updating procedure " + s.name + ".\n"
                                         : "Table " + s.name + " already exists, skipping.\n";
        EXPECT_EQ(lines[i], expected);
    }
}

TEST_F(DatabaseSchemaWriterTest, ATableDroppedByHandIsMadeAgainAndOthersAreKept) {
    WriteSchema(*connection_, status_);
    // A marker row outside the defaults. It would be gone if the second run had remade this table
    // instead of leaving it alone.
    Execute("INSERT INTO ACTIONSTATESTRINGS (ActionState, ActionStateString) VALUES (7, 'kept')");
    // A plain DROP TABLE works only while no view or foreign key depends on the table.
    Execute("DROP TABLE REPLICATION_GRAPH_VIEW_NODES");
    RecordingStatusUpdater second;
    WriteSchema(*connection_, second);
    const std::vector<std::string> lines = second.Logged();
    // Only the presence of the line is checked, since the same run also logs a line for each of
    // the other objects.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Creating REPLICATION_GRAPH_VIEW_NODES table.\n"), lines.end());
    EXPECT_EQ(QueryText("select ActionStateString from ACTIONSTATESTRINGS where ActionState = 7"), "kept");
    EXPECT_TRUE(TableExists(*connection_, "replication_graph_view_nodes"));
}

TEST_F(DatabaseSchemaWriterTest, TableExistsIgnoresLetterCaseAndTakesPatternsSafely) {
    WriteSchema(*connection_, status_);
    EXPECT_TRUE(TableExists(*connection_, "replication_sequences"));
    EXPECT_TRUE(TableExists(*connection_, "REPLICATION_Sequences"));
    // The % reaches LIKE unescaped, so a prefix is enough to find a table.
    EXPECT_TRUE(TableExists(*connection_, "REPLICATION_%"));
    EXPECT_FALSE(TableExists(*connection_, "no_such_table"));
    // Doubling the quotes turns this into the literal 'x'' or ''1'' = ''1', a single pattern that
    // matches no name. The text stays data and cannot become a condition of the query.
    EXPECT_FALSE(TableExists(*connection_, "x' or '1' = '1"));
}

// Joins the whole row into one text, so a single comparison covers every listed column. The image
// is tested for null first, because a null in the chain would make the entire result null. The
// last part is four zero bytes written as eight hex digits.
TEST_F(DatabaseSchemaWriterTest, SeedsTheGraphViewSettingsRow) {
    WriteSchema(*connection_, status_);
    EXPECT_EQ(QueryText("select BackgroundRed || ',' || BackgroundGreen || ',' || BackgroundBlue || ',' || "
                        "RestrictView || ',' || BackgroundSizeX || ',' || BackgroundSizeY || ',' || "
                        "(BackgroundImage is null) || ',' || encode(ManyVersion, 'hex') "
                        "from REPLICATION_GRAPH_VIEW_SETTINGS"),
              "0,0,0,1,2000,1500,true,00000000");
}

// Relies on the citext columns, which compare without regard to case while keeping the spelling
// that was stored.
TEST_F(DatabaseSchemaWriterTest, NamesAreKeyedWithoutRegardToCase) {
    WriteSchema(*connection_, status_);
    Execute("INSERT INTO VERSIONS VALUES ('Shop__0', 5, 1, '\\x01', '\\x01')");
    // The name differs from the first row's only in case and the two numbers are equal, so the key
    // must collide. With a plain text column this insert would succeed.
    EXPECT_THROW(Execute("INSERT INTO VERSIONS VALUES ('SHOP__0', 5, 1, '\\x02', '\\x02')"), ODBCException);
    // A third spelling finds the row, so comparisons in queries ignore case as the key does. The
    // count of 1 also shows that the refused insert left nothing behind.
    EXPECT_EQ(QueryText("select count(*) from VERSIONS where Sitename = 'shop__0'"), "1");
}

// Compares exact sets of rights, so a right too many fails as surely as a missing one.
TEST_F(DatabaseSchemaWriterTest, ConsoleRoleGetsOnlyTheListedRights) {
    WriteSchema(*connection_, status_);
    // Collects the rights that hold for a whole table. Rights on single columns do not appear in
    // this view and are checked separately below.
    auto privileges = [&](const std::string& table) {
        std::set<std::string> found;
        for (const auto& p : QueryColumn("select privilege_type from information_schema.table_privileges "
                                         "where grantee = 'vnt_console_user' and table_schema = current_schema() "
                                         "and table_name = '" +
                                         LowerCase(table) + "'")) {
            found.insert(p);
        }
        return found;
    };
    using Set = std::set<std::string>;
    EXPECT_EQ(privileges("DBINFO"), Set({"SELECT"}));
    EXPECT_EQ(privileges("ACTION_DEFS"), Set({"SELECT", "INSERT"}));
    EXPECT_EQ(privileges("CUSTOM_SITES"), Set({"SELECT", "INSERT", "UPDATE", "DELETE"}));
    EXPECT_EQ(privileges("PROPERTY_RESULTS_EXCLUSIONS"), Set({"SELECT"}));
    // An empty set means that the console role has no right on the table as a whole.
    EXPECT_EQ(privileges("REPLICATION_SEQUENCES"), Set());
    EXPECT_EQ(privileges("REPLICATION_GRAPH_VIEW_SETTINGS"), Set());
    // Column grants: VERSIONS may be updated only in LatestVersion; the
    // password column of USERINFO stays unreadable.
    EXPECT_EQ(privileges("VERSIONS"), Set({"SELECT", "INSERT"}));
    // This view also lists the columns covered by a table-wide grant. A single name in the result
    // therefore proves that UPDATE was given for that column alone.
    EXPECT_EQ(QueryColumn("select column_name from information_schema.column_privileges where grantee = "
                          "'vnt_console_user' and table_name = 'versions' and privilege_type = 'UPDATE'"),
              std::vector<std::string>({"latestversion"}));
    // No filter on the kind of right: neither SELECT nor any other may reach this column. A
    // table-wide SELECT on USERINFO would show up here and make the count positive.
    EXPECT_EQ(QueryText("select count(*) from information_schema.column_privileges where grantee = "
                        "'vnt_console_user' and table_name = 'userinfo' and column_name = 'signedencryptedpassword'"),
              "0");
}

}  // namespace

namespace {

// Writes to two tables in turn and compares their numbers, which only have an order between them
// if both draw from the same counter.
TEST_F(DatabaseSchemaWriterTest, ReplicatedTablesGetRowVersionsFromOneCounter) {
    WriteSchema(*connection_, status_);
    Execute("insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) values (1, now(), 1)");
    Execute("insert into ACTION_FLAGS (ActionID, ManyVersion) values (7, '\\x')");
    const std::string computer = QueryText("select Sequence from COMPUTERS");
    const std::string flag = QueryText("select Sequence from ACTION_FLAGS");
    EXPECT_NE(computer, "0");
    // The flag was inserted after the computer, so its number must be higher. Compared as numbers,
    // because as text "10" would sort before "9".
    EXPECT_LT(std::stoll(computer), std::stoll(flag));
    Execute("update COMPUTERS set IsDeleted = 1");
    // An update draws a fresh number, which lifts the older row above the flag that was written
    // after it.
    EXPECT_GT(std::stoll(QueryText("select Sequence from COMPUTERS")), std::stoll(flag));
    // database_timestamp() must reach at least the newest row, or a reader using it as an upper
    // bound would miss that row. Equality is allowed, as nothing was drawn in between.
    EXPECT_GE(std::stoll(QueryText("select database_timestamp()")),
              std::stoll(QueryText("select Sequence from COMPUTERS")));
    // A stored sequence of replication is no row version.
    Execute("insert into REPLICATION_SEQUENCES values ('COMPUTERS', 1, 2, 42)");
    // The inserted 42 comes back unchanged, so no trigger stamps this table although it has a
    // column of the same name.
    EXPECT_EQ(QueryText("select Sequence from REPLICATION_SEQUENCES"), "42");
}

// A database whose result tables still have the earlier form of the row
// versions (one row trigger before inserts and updates, which drew every
// row's number itself, and no default) is brought to the current form by the
// refresh of the upgrade chain: its rows keep their numbers, the counter goes
// on from where it stood, and a reader that had passed the old rows reads
// exactly what is written afterwards.
TEST_F(DatabaseSchemaWriterTest, ARefreshBringsTablesOfTheEarlierFormOverAndKeepsTheirRowVersions) {
    WriteSchema(*connection_, status_);
    // Marks the database as being at the current version, for which the upgrade below is expected
    // to answer with a refresh.
    SetDatabaseVersionAndServerID(*connection_, DBVER, 0);
    const char* const tables[] = {"COMPUTERS", "PATCHELRESULTS"};
    // The loop variable is a std::string made from each literal, so that the statements below can
    // be joined with +.
    for (const std::string table : tables) {
        // From here the current triggers are taken apart and the earlier form is rebuilt by hand:
        // two triggers go, the default becomes 0, and the stamping trigger is replaced by one that
        // fires per row before inserts and updates.
        Execute("drop trigger rowversion_register on " + table);
        Execute("drop trigger rowversion_verify on " + table);
        Execute("alter table " + table + " alter column Sequence set default 0");
        Execute("create or replace trigger rowversion_stamp before insert or update on " + table +
                " for each row execute function rowversion_stamp()");
    }
    Execute(
        "insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) select g, now(), 1 "
        "from generate_series(1, 3) g");
    Execute(
        "insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, ReportNumber) "
        "select 1, g, 1, 1, 1 from generate_series(1, 4) g");
    // Gives one of the three computers a newer number than the patch rows, so the numbers no
    // longer follow the order of the keys.
    Execute("update COMPUTERS set IsDeleted = 1 where ComputerID = 2");
    // Each row's key with its number.
    const auto versions = [&](const std::string& table, const std::string& key) {
        // Builds one line per table in key order, such as "1=5 2=12 3=7 ", so a single changed
        // number makes the texts differ.
        std::string all;
        for (const std::string& row :
             QueryColumn("select " + key + " || '=' || Sequence from " + table + " order by " + key))
            all += row + " ";
        return all;
    };
    const std::string computersBefore = versions("COMPUTERS", "ComputerID");
    const std::string patchelsBefore = versions("PATCHELRESULTS", "ID");
    // Three computers and four patch rows make seven different numbers. This confirms that the
    // rebuilt earlier form really stamps before the refresh is tested; a default of 0 left
    // standing would give fewer.
    ASSERT_EQ(QueryText("select count(distinct Sequence) from (select Sequence from COMPUTERS union all "
                        "select Sequence from PATCHELRESULTS) v"),
              "7");
    const std::string counter = QueryText("select last_value from rowversion_counter");
    const std::string mark = QueryText("select database_timestamp()");
    // With no write open, the timestamp stands exactly at the counter's last value. It serves
    // below as the position up to which a reader has read.
    EXPECT_EQ(mark, counter);

    RecordingStatusUpdater refresh;
    // The outcome proves that the refresh path ran, and not a step from an older version.
    EXPECT_EQ(UpgradeDatabase(UpgradeSettings{}, *connection_, refresh).outcome, UpgradeOutcome::Refreshed);

    // Attaching the triggers must not touch the rows. Any rewriting update would stamp them anew,
    // and readers would fetch all of them again.
    EXPECT_EQ(versions("COMPUTERS", "ComputerID"), computersBefore);
    EXPECT_EQ(versions("PATCHELRESULTS", "ID"), patchelsBefore);
    // The refresh's own rows (seeded defaults) draw on from the old value.
    EXPECT_GE(std::stoll(QueryText("select last_value from rowversion_counter")), std::stoll(counter));
    // In tgtype, bit 1 stands for a row trigger, 2 for BEFORE and 4 for INSERT, so a masked value
    // of 7 means all three. The earlier trigger has 1 + 2 + 4 + 16 (UPDATE) = 23 and would be
    // counted; a row trigger before updates only has 19, masked to 3, and is not.
    for (const std::string table : tables) {
        // No row trigger before inserts: COPY inserts in batches again.
        EXPECT_EQ(QueryText("select count(*) from pg_trigger where tgrelid = '" + table +
                            "'::regclass and not tgisinternal and (tgtype & 7) = 7"),
                  "0")
            << table;
        // The exact list shows that the two dropped triggers are back and that nothing besides the
        // three is left on the table.
        EXPECT_EQ(QueryText("select string_agg(tgname, ',' order by tgname) from pg_trigger where tgrelid = '" + table +
                            "'::regclass and not tgisinternal"),
                  "rowversion_register,rowversion_stamp,rowversion_verify")
            << table;
    }

    // New rows of one statement and of another, and an update, all above
    // the old numbers and each once; the reader finds just them.
    Execute(
        "insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, ReportNumber) "
        "select 1, g, 1, 1, 2 from generate_series(10, 11) g");
    Execute("insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) values (4, now(), 1)");
    // Changes an old row, which must leave the range already read and turn up among the new ones.
    Execute("update PATCHELRESULTS set IsRelevant = 0 where ID = 1");
    // The range starts one above the mark, so a row numbered exactly at the mark is not read
    // twice. It yields the new computer 4, the updated patch row 1 and the new rows 10 and 11; the
    // untouched rows keep their numbers at or below the mark.
    EXPECT_EQ(QueryText("select string_agg(x, ' ' order by x) from (select 'c' || ComputerID x from COMPUTERS "
                        "where Sequence between " +
                        mark +
                        " + 1 and database_timestamp() union all select 'p' || ID from PATCHELRESULTS "
                        "where Sequence between " +
                        mark + " + 1 and database_timestamp()) v"),
              "c4 p1 p10 p11");
    // Four computers and six patch rows make ten rows, and ten distinct numbers give a difference
    // of 0. A number used twice, in one table or across both, would leave 1 or more.
    EXPECT_EQ(QueryText("select count(*) - count(distinct Sequence) from (select Sequence from COMPUTERS union all "
                        "select Sequence from PATCHELRESULTS) v"),
              "0");
}

}  // namespace

namespace {

// A dropped object loses its grants as well, so the second run has to create both objects and
// grant them afresh.
TEST_F(DatabaseSchemaWriterTest, ARoutineDroppedByHandIsMadeAndGrantedAgain) {
    WriteSchema(*connection_, status_);
    // The argument types are part of the name PostgreSQL looks up, so they have to match the
    // definition in the schema.
    Execute("DROP FUNCTION fetch_actions(bigint, bigint)");
    Execute("DROP VIEW VNT_TASKS");
    RecordingStatusUpdater second;
    WriteSchema(*connection_, second);
    const std::vector<std::string> lines = second.Logged();
    // Both objects take the creating branch, which logs the word "table" for a function and a view
    // alike. The streamed line tells which of the two is missing.
    for (const char* line : {"Creating fetch_actions table.\n", "Creating VNT_TASKS table.\n"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    // Each check becomes 1 or 0 as text, and the two are joined: "11" means both rights are there,
    // "10" that only the function's is.
    EXPECT_EQ(
        QueryText("select has_function_privilege('vnt_console_user', 'fetch_actions(bigint, bigint)', "
                  "'EXECUTE')::int::text || has_table_privilege('vnt_console_user', 'vnt_tasks', 'SELECT')::int::text"),
        "11");
}

// Leads the writer into the fallback of RedefineRoutine, where replacing fails with SQLSTATE 42P13
// and the routine is dropped and created instead.
TEST_F(DatabaseSchemaWriterTest, ARoutineOfAnOlderResultTypeIsMadeAgain) {
    WriteSchema(*connection_, status_);
    Execute("DROP FUNCTION update_stalePatchelResultsOnFullRefresh(integer, bigint)");
    // Same name and argument types as the schema's routine, but with the result type void.
    // PostgreSQL refuses to change a result type through CREATE OR REPLACE.
    Execute(
        "CREATE FUNCTION update_stalePatchelResultsOnFullRefresh(computerID integer, sequenceCutOff bigint) "
        "RETURNS void LANGUAGE sql AS 'SELECT 1'");
    RecordingStatusUpdater second;
    WriteSchema(*connection_, second);
    const std::vector<std::string> lines = second.Logged();
    // The line says "Updating" although the routine is made anew, because the choice rests on the
    // name found in the catalogue before the loop.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Updating procedure update_stalePatchelResultsOnFullRefresh.\n"),
              lines.end());
    EXPECT_EQ(QueryText("select prorettype::regtype::text || ':' || "
                        "has_function_privilege('public', oid, 'EXECUTE')::int::text from pg_proc "
                        "where proname = 'update_stalepatchelresultsonfullrefresh' "
                        "and pronamespace = current_schema()::regnamespace"),
              "integer:0");
}

TEST_F(DatabaseSchemaWriterTest, AFailingDefinitionStopsTheRunAtThatObject) {
    // A view of that name counts as the table, so the first view that reads
    // a column of the real table fails.
    Execute("CREATE TABLE other (x int)");
    // The view has only the column x. The writer finds the name taken, logs the table as existing
    // and goes on, so the fault comes to light only later, when a view asks for a real column.
    Execute("CREATE VIEW COMPUTERS AS SELECT x FROM other");
    EXPECT_THROW(WriteSchema(*connection_, status_), ODBCException);
    const std::vector<std::string> lines = status_.Logged();
    ASSERT_FALSE(lines.empty());
    // The log line is written before the statements run, so the last line names the object that
    // failed.
    EXPECT_EQ(lines.back(), "Creating VNT_ACTIONS table.\n");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Table COMPUTERS already exists, skipping.\n"), lines.end());
    // Objects that come earlier in the list stay after the failure, while those after the failing
    // view are never reached.
    EXPECT_TRUE(TableExists(*connection_, "REPLICATION_SERVERS"));
    EXPECT_FALSE(TableExists(*connection_, "VNT_ANALYSES"));
}

// The writer installs these two routines itself, ahead of the objects in its list. The names are
// counted as distinct, so an overload would not raise the result above 2.
TEST_F(DatabaseSchemaWriterTest, InstallsTheApplicationLocks) {
    WriteSchema(*connection_, status_);
    EXPECT_EQ(QueryText("select count(distinct proname) from pg_proc where pronamespace = "
                        "current_schema()::regnamespace and proname in ('sp_getapplock', 'sp_releaseapplock')"),
              "2");
}

}  // namespace
