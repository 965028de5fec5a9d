/*
 * Checks the written schema against a hand-kept catalogue of routine and view names and against
 * the rights of vnt_console_user. Each test starts with WriteFreshSchema, so it works on a
 * database of its own, and then queries the PostgreSQL catalogue or runs the objects themselves.
 * The first test compares names and grants, the second calls routines with NULL arguments, and the
 * third logs in as a member of the console role and tries what it may and may not do. Only the
 * first test reads the name lists; the second finds its routines in pg_proc.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"

namespace {

// The routines and views of the server database as its documentation names
// them, by subject, with whether the console role may use them.
struct Named {
    // Spelled as documented; the test folds it to lower case before comparing, because PostgreSQL
    // stores unquoted names that way.
    const char* name;
    // Compared with the effective EXECUTE right, so a right that comes through PUBLIC counts too:
    // false means the role has no way to run the routine.
    bool console;
};

// A routine is checked only if it has an entry here, so a new one needs its line with the grant it
// is meant to have.
const std::vector<Named>& ExpectedRoutines() {
    static const std::vector<Named> routines = {
        // Identity, identifiers and version vectors.
        {"GetNewID", true},
        {"create_newPropertyID", true},
        {"create_newManyVersion", true},
        {"update_objectManyVersion", true},
        {"fn_BinaryStuff", true},
        {"fn_ZeroPadManyVersion", false},
        {"fn_IncrementManyVersion", true},
        {"fn_ManyVersionMerge", false},
        {"fn_ManyVersionDominates", false},
        {"fn_ManyVersionConflicts", false},
        {"fn_ManyVersionLessThanOrEqualTo", false},
        {"fn_ManyVersionLessThan", false},
        // Statistics.
        {"statistics_floorTime", false},
        {"statistics_ensureBinsExist", false},
        {"statistics_ensureBinRangeExists", false},
        {"statistics_update", false},
        {"statistics_addSample", false},
        {"statistics_addNonSample", false},
        {"statistics_extendSample", false},
        {"statistics_timewiseAggregateBins", false},
        // Replication topology and row export.
        {"update_replication_servers", false},
        {"delete_replication_server", false},
        {"update_replication_edge_weights", false},
        {"update_replication_edge_connectivity", false},
        {"update_replication_graph_view_nodes", false},
        {"update_replicationSequence", false},
        {"replicate_getRows", false},
        // Merges.
        {"replicate_computers", false},
        {"replicate_actionresults", false},
        {"replicate_patchelresults", false},
        {"replicate_questionresults", false},
        {"replicate_statistical_samples", false},
        {"replicate_action_flags", false},
        {"replicate_patchel_visibility", false},
        {"replicate_user_patchel_visibility", false},
        {"replicate_unmanagedasset_sources", false},
        {"replicate_unmanagedasset_fields_types", false},
        {"replicate_unmanagedasset_assets", false},
        {"replicate_unmanagedasset_fields", false},
        {"replicate_actionpresets", false},
        {"replicate_namedfilters", false},
        {"replicate_visualizationpresets", false},
        {"replicate_dashboarddata", false},
        {"replicate_adminfields", false},
        {"replicate_sitenamemap", false},
        {"replicate_replication_servers", false},
        {"replicate_replication_edge_weights", false},
        {"replicate_replication_edge_connectivity", false},
        {"replicate_custom_sites", false},
        {"replicate_custom_site_readers", false},
        {"replicate_custom_site_writers", false},
        {"replicate_userinfo", false},
        {"replicate_certificates", false},
        {"replicate_external_site_visibility", false},
        {"replicate_replication_graph_view_nodes", false},
        {"replicate_property_results_exclusions", false},
        {"replicate_action_defs", false},
        {"replicate_local_object_defs", false},
        {"replicate_blobfields", false},
        {"replicate_site_supporting_certificates", false},
        {"replicate_action_Comments", false},
        {"replicate_computer_Comments", false},
        {"replicate_patchel_Comments", false},
        {"replicate_statistical_bins", false},
        {"replicate_replication_graph_view_settings", false},
        {"replicate_maxManyVersion", false},
        {"replicate_databaseEpoch", false},
        // Report writing.
        {"update_computers", false},
        {"update_actionResults", false},
        {"update_nonRelevantActionResults", false},
        {"update_computerAdministrators", false},
        {"update_patchelresults", false},
        {"update_stalePatchelResultsOnFullRefresh", false},
        {"update_questionresults", false},
        {"update_longquestionresults", false},
        {"delete_computer", true},
        {"update_historical_counts", false},
        {"update_computersArray", false},
        {"update_actionResultsArray", false},
        {"update_nonRelevantActionResultsArray", false},
        {"update_patchelResultsArray", false},
        {"update_questionResultsArray", false},
        {"update_computerAdministratorsArray", false},
        {"update_stalePatchelResultsOnFullRefreshArray", false},
        // Store fetches.
        {"fetch_actions", true},
        {"fetch_local_objects", true},
        {"fetch_computersAdmin", true},
        {"fetch_computersMaster", true},
        {"fetch_actionresultsAdmin", true},
        {"fetch_actionresultsMaster", true},
        {"fetch_patchelresultsAdmin", true},
        {"fetch_patchelresultsMaster", true},
        {"fetch_patchelresultsWebReports", true},
        {"addSessionPropertyResultsProperty", true},
        {"addSessionPropertyResultsComputer", true},
        {"fetch_propertyResultsOfComputer", true},
        {"fetch_propertyResultsOfProperty", true},
        {"fetch_propertyResultsChanges", true},
        {"fetch_longquestionresult", true},
        // Sites, actions, certificates, operators and console data.
        {"site_subscribe", true},
        {"site_unsubscribe", true},
        {"site_updateVersion", false},
        {"action_create", true},
        {"action_delete", true},
        {"undelete_action", false},
        {"certificates_addCertificate", true},
        {"certificates_addSupportingCertificate", true},
        {"certificates_updateRevocations", true},
        {"update_patchel_visibility", true},
        {"update_user_patchel_visibility", true},
        {"update_userinfo", false},
        {"update_userinfo_password", true},
        {"update_custom_sites", true},
        {"update_custom_site_readers", true},
        {"insert_custom_site_writers", true},
        {"update_external_site_visibility", true},
        {"update_adminfields", false},
        {"insert_actionpreset", true},
        {"insert_namedfilter", true},
        {"insert_visualizationpreset", true},
        {"insert_dashboarddata", true},
        {"update_dashboarddata", true},
        {"insert_unmanagedassetSource", true},
        {"update_unmanagedassetSource", true},
        {"insert_unmanagedassetFieldType", true},
        {"update_unmanagedassetFieldsTypes", true},
        {"insert_unmanagedassetAsset", true},
        {"update_unmanagedassetAsset", true},
        {"update_unmanagedassetFields", true},
        {"update_property_results_exclusions", true},
        // Field extraction and utilities.
        {"fn_TextCharIndex", true},
        {"fn_ExtractField", true},
        {"fn_ExtractSingularField", true},
        {"fn_ExtractSingularUnixTimeField", true},
        {"fn_IsActionExpired", true},
        {"fn_CheckIsPatchel", true},
        {"fn_GetActionStatus", false},
        {"fn_GetVersionFromSitename", false},
        {"fn_GetPropertyIDFromPropertyReference", false},
        {"fn_min_float", false},
        {"fn_max_float", false},
        {"fn_max_int", false},
        {"fn_max_datetime", false},
    };
    return routines;
}

// Views carry no flag because the console role must be able to SELECT from each of them. The size
// of this list is also the expected number of views in the schema, so adding or dropping a view
// there means changing the list as well.
const std::vector<const char*>& ExpectedViews() {
    static const std::vector<const char*> views = {
        "VNT_ACTIONS",
        "VNT_ANALYSES",
        "VNT_COLUMN_HEADINGS",
        "VNT_COMPUTERGROUPS",
        "VNT_PATCHELS",
        "VNT_PATCHEL_PROPERTIES",
        "VNT_RELEVANT_PATCHELS",
        "VNT_RELEVANT_PATCHEL_HISTORY",
        "VNT_RELEVANT_TASKS",
        "VNT_RELEVANT_TASK_HISTORY",
        "VNT_RELEVANT_BASELINES",
        "VNT_RELEVANT_BASELINE_HISTORY",
        "VNT_SITEVERSIONS",
        "VNT_TASKS",
        "VNT_TASK_PROPERTIES",
        "VNT_BASELINES",
        "VNT_BASELINE_PROPERTIES",
        "VNT_OBJECT_DEFS",
        "VNT_ACTION_DEFS",
    };
    return views;
}

// Gives the form found in pg_proc.proname: "GetNewID" becomes "getnewid". The lambda takes
// unsigned char because std::tolower is undefined for negative values other than EOF, which a
// plain char can hold.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

class DatabaseSchemaObjectsTest : public SchemaDatabaseTest {};

// Takes two counts per routine. The first must be 1: a missing routine gives 0 and an overloaded
// one 2 or more. The second counts only what the console role may execute, so
// fn_ZeroPadManyVersion, listed with false, must give 1 and then 0.
TEST_F(DatabaseSchemaObjectsTest, EveryRoutineAndViewExistsWithItsGrant) {
    WriteFreshSchema();
    for (const auto& routine : ExpectedRoutines()) {
        const std::string name = Lower(routine.name);
        EXPECT_EQ(QueryText("select count(*) from pg_proc where pronamespace = current_schema()::regnamespace and "
                            "proname = '" +
                            name + "'"),
                  "1")
            << routine.name;
        // Passing the oid avoids spelling out the argument types, which the form of
        // has_function_privilege that takes a name needs.
        EXPECT_EQ(QueryText("select count(*) from pg_proc p where pronamespace = current_schema()::regnamespace and "
                            "proname = '" +
                            name +
                            "' and has_function_privilege('vnt_console_user', p.oid, "
                            "'EXECUTE')"),
                  routine.console ? "1" : "0")
            << routine.name;
    }
    // A missing view makes has_table_privilege raise an error, while a missing grant gives 0. The
    // cast to int makes the expected text "1" independent of how the driver writes a boolean.
    for (const char* view : ExpectedViews()) {
        EXPECT_EQ(QueryText(std::string("select has_table_privilege('vnt_console_user', '") + Lower(view) +
                            "', 'SELECT')::int"),
                  "1")
            << view;
    }
    // With every listed view found above, an equal count shows that the schema holds no view
    // beyond the list. information_schema.views shows only views that the connected role owns or
    // has a right to, so the count also depends on that role's hold on the objects.
    EXPECT_EQ(QueryText("select count(*) from information_schema.views where table_schema = current_schema()"),
              std::to_string(ExpectedViews().size()));
}

// Every statement of a PL/pgSQL routine is resolved when it first runs: call
// each writer and reader once with NULL arguments, in a transaction that is
// rolled back, so that a name that cannot be resolved shows here. Refusals of
// NULL values by the tables' constraints are expected.
TEST_F(DatabaseSchemaObjectsTest, EveryRoutineResolvesItsNames) {
    WriteFreshSchema();
    SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
    // Temporary tables last for the session. Both are made before the first explicit begin, so the
    // rollbacks in the loop do not remove them.
    Execute("create temp table PROPERTY_RESULTS_PROPERTIES (SiteID int, AnalysisID int, PropertyID int)");
    Execute("create temp table PROPERTY_RESULTS_COMPUTERS (ComputerID int)");
    // PostgreSQL writes the calls itself: each input argument type becomes a typed NULL in
    // declared order, and coalesce supplies an empty list where there are no arguments. A routine
    // f(integer, text) becomes "select * from f(NULL::integer, NULL::text)". Trigger functions are
    // left out because they cannot be called directly. The pattern is in lower case like the
    // stored names; getnewid and the fn_ routines do not match it and are not run here.
    const auto calls = QueryColumn(
        "select format('select * from %s(%s)', p.proname, coalesce((select string_agg('NULL::' || "
        "format_type(t, NULL), ', ' order by o) from unnest(p.proargtypes) with ordinality a (t, o)), '')) "
        "from pg_proc p where p.pronamespace = current_schema()::regnamespace and p.prokind = 'f' "
        "and p.prorettype <> 'trigger'::regtype "
        "and p.proname ~ '^(replicate_|update_|insert_|fetch_|site_|action_|undelete_|certificates_|statistics_|"
        "delete_|create_|addsession|fixdatabase)' and p.proname <> 'replicate_getrows' order by 1");
    // Guards against a filter that matches little or nothing, which would let the loop pass
    // without testing anything.
    EXPECT_GT(calls.size(), 100u);
    for (const auto& call : calls) {
        // After an error PostgreSQL refuses further statements in the transaction until it is
        // rolled back. The rollback below runs whether or not the call failed with an
        // ODBCException, so neither an error nor the rows written by one routine reach the next
        // call.
        Execute("begin");
        try {
            Execute(call);
        } catch (const ODBCException& error) {
            // SQLSTATE class 42 holds errors such as 42P01 (undefined table), 42703 (undefined
            // column) and 42883 (undefined function). A NULL refused by a NOT NULL constraint is
            // 23502, so its class is 23 and it passes.
            EXPECT_NE(error.GetSQLState().substr(0, 2), "42") << call << ": " << error.GetMessage();
        }
        Execute("rollback");
    }
}

// Uses a real login because privilege functions show only who may call a routine, not whether the
// call works where the same direct write is refused.
TEST_F(DatabaseSchemaObjectsTest, AConsoleLoginWritesOnlyThroughItsRoutines) {
    WriteFreshSchema();
    SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
    // The setup passes 'old', so 'new' at the end has to come from the console's call. PostgreSQL
    // does not implicitly convert integer to smallint or timestamptz to timestamp in a function
    // call, hence the casts.
    Execute("select update_userinfo('op', 0::smallint, now()::timestamp, 0::smallint, 0::smallint, 'old', NULL)");

    // Roles belong to the whole database cluster and not to one database, so a random number keeps
    // the logins of parallel runs apart.
    std::mt19937_64 random(std::random_device{}());
    const std::string login = "vnt_t_console_" + std::to_string(random() % 1000000000);
    const std::string password = "pw" + std::to_string(random());
    // IN ROLE makes the login a member of vnt_console_user, and a new role inherits the rights of
    // its groups by default.
    role_->ExecuteAsAdministrator("CREATE ROLE " + login + " LOGIN PASSWORD '" + password +
                                  "' IN ROLE vnt_console_user");
    {
        // The console connection lives only in this block, so it is closed before the role it
        // logged in with is dropped.
        DatabaseConnectionSettings settings =
            DatabaseConnectionSettings::ForDSN(EnsurePrivateDatabase().dsn, login, password);
        settings.Database = role_->GetDatabase();
        DatabaseConnection console(settings);
        auto run = [&](const std::string& sql) { ExecuteSQLStatement(console.GetODBCHandle(), sql); };
        // Succeeds although a direct update of the password column by the same login is refused
        // next, which requires the routine to run with rights other than its caller's.
        run("select update_userinfo_password('op', 'new')");
        EXPECT_THROW(run("update USERINFO set SignedEncryptedPassword = 'direct'"), ODBCException);
        EXPECT_THROW(run("select SignedEncryptedPassword from USERINFO"), ODBCException);
        EXPECT_THROW(run("select update_adminfields('Z:x', 'y')"), ODBCException);
        // The console role does hold EXECUTE on GetNewID, so this refusal has to arise inside the
        // call and not from a missing grant.
        EXPECT_THROW(run("select GetNewID('pg_authid', 'oid')"), ODBCException);
        // Rights on USERINFO differ by column: this one may be written directly, the password may
        // not. The statement has no WHERE clause, which would also need the SELECT right on the
        // columns it reads.
        run("update USERINFO set LastLoginTime = now()");
    }
    role_->ExecuteAsAdministrator("DROP ROLE " + login);
    // Read over the test's own connection, as the console login may not select this column. The
    // value 'direct' here would mean that the refused update had taken effect.
    EXPECT_EQ(QueryText("select SignedEncryptedPassword from USERINFO"), "new");
}

}  // namespace
