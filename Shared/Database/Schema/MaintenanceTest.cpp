/*
 * Checks the schema maintenance routines against a live database whose schema is written anew for
 * each fixture test, reading the results back with plain queries. The server ID set first decides
 * what InitializeActionStateStrings writes: with 0 the state strings and the defaults, with 4 the
 * state strings alone. Routines that must be repeatable are called twice. The code page functions
 * that work on names and numbers are checked without a database.
 */
#include <gtest/gtest.h>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Schema/ActionStateStrings.h"
#include "Database/Schema/DatabaseCodePage.h"
#include "Database/Schema/DatabaseCodePageInternal.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/DatabaseMaintenance.h"
#include "Database/Schema/DatabaseMaintenanceInternal.h"
#include "Database/Schema/SchemaTestSupport.h"

namespace {

class DatabaseSchemaMaintenanceTest : public SchemaDatabaseTest {
protected:
    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        WriteFreshSchema();
    }
};

TEST_F(DatabaseSchemaMaintenanceTest, StateStringsAndDefaultsAreWrittenOnceOnTheMainServer) {
    SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
    // No ManyVersion is given here; the last check of the test expects it to hold four zero bytes
    // after the calls.
    Execute("insert into UNMANAGEDASSET_SOURCES (SourceID, SourceName) values (5, 'scan')");
    // Presets named Policy that are private or another user's do not count.
    Execute(
        "insert into ACTIONPRESETS (PresetID, UserName, IsPrivate, PresetName, PresetData) values "
        "(100, 'vantrel', 1, 'Policy', '\\x00'), (101, 'other', 0, 'Policy', '\\x00')");
    InitializeActionStateStrings(*connection_);
    // The second call must add nothing, or the count of 40 and the single preset below would not
    // hold.
    InitializeActionStateStrings(*connection_);

    EXPECT_EQ(QueryText("select count(*) from ACTIONSTATESTRINGS"), "40");
    EXPECT_EQ(QueryText("select ActionStateString from ACTIONSTATESTRINGS where ActionState = 14"),
              "Constrained by Distribution Time");
    EXPECT_EQ(QueryText("select count(*) from ACTIONSTATESTRINGS where ActionState = 13"), "0");
    // The distinct aggregate shows that the states from -12 to -1 share one text, and the count
    // after it that none of the twelve is missing.
    EXPECT_EQ(QueryText("select string_agg(distinct ActionStateString, ',') from ACTIONSTATESTRINGS where "
                        "ActionState between -12 and -1"),
              "<error>");
    EXPECT_EQ(QueryText("select count(*) from ACTIONSTATESTRINGS where ActionState between -12 and -1"), "12");

    // Both rows inserted above fail this filter, one as private and one by its user name, so the 1
    // counts just the preset the routine wrote.
    EXPECT_EQ(QueryText("select count(*) from ACTIONPRESETS where PresetName = 'Policy' and IsPrivate = 0 and "
                        "UserName = 'vantrel'"),
              "1");
    const std::string preset = QueryText(
        "select convert_from(PresetData, 'UTF8') from ACTIONPRESETS where "
        "UserName = 'vantrel' and IsPrivate = 0");
    // A search with rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(preset.rfind("<?xml version=\"1.0\"?>", 0), 0u);
    EXPECT_NE(preset.find("<HasEndTime>false</HasEndTime>"), std::string::npos);
    EXPECT_LT(preset.find("<Reapply>true</Reapply>"), preset.find("<HasReapplyInterval>false</HasReapplyInterval>"));
    // Each entry is the field's name followed by its two flags: Keywords11 is filterable and
    // editable, Notes01 is editable only.
    EXPECT_EQ(QueryText("select string_agg(FieldName || IsFilterable || IsEditable, ',' order by FieldName) from "
                        "UNMANAGEDASSET_FIELDS_TYPES"),
              "Keywords11,Notes01");
    EXPECT_EQ(QueryText("select encode(ManyVersion, 'hex') from UNMANAGEDASSET_SOURCES"), "00000000");
}

TEST_F(DatabaseSchemaMaintenanceTest, AReplicaGetsOnlyTheStateStrings) {
    SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 4);
    InitializeActionStateStrings(*connection_);
    EXPECT_EQ(QueryText("select count(*) from ACTIONSTATESTRINGS"), "40");
    EXPECT_EQ(QueryText("select count(*) from ACTIONPRESETS"), "0");
    EXPECT_EQ(QueryText("select count(*) from UNMANAGEDASSET_FIELDS_TYPES"), "0");
}

TEST_F(DatabaseSchemaMaintenanceTest, EmptyingKeepsOperatorsSettingsAndTopology) {
    SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
    Execute("insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) values (1, now(), 1), (2, now(), 1)");
    Execute(
        "insert into ACTIONRESULTS (ComputerID, ActionID, TryCount, RetryCount, LineNumber, State, ReportNumber) "
        "values (1, 5, 0, 0, 0, 3, 1)");
    SetAdminField(*connection_, "Z:a", "1");
    SetAdminField(*connection_, "Masthead", "m");

    ClearComputerData(*connection_);
    // Computers are marked, not removed: two rows with IsDeleted 1 give 2/2, while the action
    // result is gone.
    EXPECT_EQ(QueryText("select count(*) || '/' || sum(IsDeleted) from COMPUTERS"), "2/2");
    EXPECT_EQ(QueryText("select count(*) from ACTIONRESULTS"), "0");

    DeleteAllTables(*connection_);
    EXPECT_EQ(QueryText("select count(*) from COMPUTERS"), "0");
    EXPECT_EQ(QueryText("select count(*) from ADMINFIELDS"), "2");
    EXPECT_EQ(QueryText("select count(*) from DBINFO"), "1");

    // Of the two admin fields set above, the one with the prefix Z: comes back as an option,
    // without its prefix.
    const auto options = GetAdvancedOptions(*connection_);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options.at("a"), "1");
}

TEST_F(DatabaseSchemaMaintenanceTest, TheReindexingRoutineIsInstalledOnceAndRuns) {
    CreateReindexJobs(*connection_, "");
    CreateReindexJobs(*connection_, "");
    // PostgreSQL folds unquoted names to lower case, hence the spelling looked up here.
    EXPECT_EQ(QueryText("select count(*) from pg_proc where proname = 'reindexresultstables'"), "1");
    RunResultsTableMaintenance(*connection_);
}

TEST_F(DatabaseSchemaMaintenanceTest, CreatingAnExistingDatabaseIsNoFailure) {
    CreateDatabase(*connection_, role_->GetDatabase());
    // Besides not throwing, the call must leave the connection usable.
    EXPECT_EQ(QueryText("select 1"), "1");
}

TEST(DatabaseSchemaCodePage, CollationNamesAndEncodings) {
    EXPECT_EQ(CodePageFromSQLCollation("SQL_Latin1_General_CP1_CI_AS"), 1252u);
    EXPECT_EQ(CodePageFromSQLCollation("SQL_Latin1_General_CP1250_CI_AS"), 1250u);
    EXPECT_EQ(CodePageFromSQLCollation("SQL_Latin1_General_CP437_BIN"), 437u);
    EXPECT_EQ(CodePageOfEncoding("UTF8"), 65001u);
    EXPECT_EQ(CodePageOfEncoding("WIN1251"), 1251u);
    EXPECT_EQ(CodePageOfEncoding("SQL_ASCII"), 0u);

    EXPECT_EQ(CheckCodePages(1252, 1252), 1252u);
    // A database page of 0, as SQL_ASCII gives above, is passed through without an error, and
    // 65001 is accepted beside 1252. Two different pages such as 1252 and 1251 throw.
    EXPECT_EQ(CheckCodePages(1252, 0), 0u);
    EXPECT_EQ(CheckCodePages(1252, 65001), 65001u);
    try {
        CheckCodePages(1252, 1251);
        ADD_FAILURE() << "no mismatch reported";
    } catch (const ODBCException& error) {
        EXPECT_STREQ(error.GetMessage(),
                     "Database Error: The code page of this application (1252) does not match "
                     "the code page of the database (1251).");
    }
}

TEST_F(DatabaseSchemaMaintenanceTest, TheTestDatabaseHoldsTheProgramsTexts) {
    EXPECT_EQ(GetDatabaseCodePage(*connection_), 65001u);
    EXPECT_EQ(CheckDatabaseCodePage(*connection_), 65001u);
}

}  // namespace
