#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/MergeProcedureTable.h"
#include "Database/Schema/SchemaTestSupport.h"

namespace {

// The three calls of a row's merge: the first, one the rule refuses, one it
// takes.
enum class MergeStep { First, Refused, Taken };

// The parameter the rule looks at, and its value at each step.
const char* RuleParameter(MergeRule rule) {
    switch (rule) {
        case MergeRule::NewerReport:
        case MergeRule::NewerReportOrDeletion: return "ReportNumber";
        case MergeRule::NewerVersion:
        case MergeRule::NewerOrSameVersion: return "ManyVersion";
        case MergeRule::DeletionOnly: return "IsDeleted";
    }
    return "";
}

// The rule's value at each step. A refused row sits on the rule's boundary
// where there is one: the same report number, the same version.
std::string RuleValue(MergeRule rule, MergeStep step) {
    std::vector<std::string> values;
    switch (rule) {
        case MergeRule::NewerReport: values = {"5", "5", "9"}; break;
        // The same report number deleting the live row would be taken.
        case MergeRule::NewerReportOrDeletion: values = {"5", "4", "9"}; break;
        case MergeRule::NewerVersion: values = {"'\\x00000002'", "'\\x00000002'", "'\\x00000003'"}; break;
        case MergeRule::NewerOrSameVersion: values = {"'\\x00000002'", "'\\x00000001'", "'\\x00000002'"}; break;
        case MergeRule::DeletionOnly: values = {"0::smallint", "0::smallint", "1::smallint"}; break;
    }
    return values.at(static_cast<std::size_t>(step));
}

// A value of the type: the same for a key at every step, else the first
// generation's or the second's.
std::string Literal(const std::string& type, bool key, bool second) {
    const auto pick = [&](const char* keyValue, const char* first, const char* other) {
        return std::string(key ? keyValue : (second ? other : first));
    };
    if (type == "integer") return pick("7", "11", "12");
    if (type == "smallint") return pick("1::smallint", "0::smallint", "1::smallint");
    if (type == "bigint") return pick("7", "21", "22");
    if (type == "double precision") return pick("7", "1.5", "2.5");
    if (type == "varchar") return pick("'Key'", "'alpha'", "'beta'");
    if (type == "text") return pick("'key'", "'text a'", "'text b'");
    if (type == "bytea") return pick("'\\x07'", "'\\x0a'", "'\\x0b'");
    if (type == "timestamp") return pick("'2019-09-09 09:09:09'", "'2020-01-01 10:00:00'", "'2021-02-02 11:00:00'");
    if (type == "char") return pick("'k'", "'a'", "'b'");
    ADD_FAILURE() << "no value for type " << type;
    return "NULL";
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The argument of each parameter at a step: the first generation at the
// first step, the second after it, the rule's own value for its parameter.
std::vector<std::string> Arguments(const MergeProcedure& procedure, MergeStep step) {
    const std::vector<std::string> key = SplitMergeNames(procedure.key);
    std::vector<std::string> arguments;
    for (const MergeParameter& parameter : MergeParameters(procedure)) {
        arguments.push_back(parameter.name == RuleParameter(procedure.rule)
                                ? RuleValue(procedure.rule, step)
                                : Literal(parameter.type, Contains(key, parameter.name), step != MergeStep::First));
    }
    return arguments;
}

class DatabaseSchemaMergeTest : public SchemaDatabaseTest {
protected:
    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        WriteFreshSchema();
        SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
    }
};

TEST_F(DatabaseSchemaMergeTest, ResultsMergeByReportNumber) {
    struct Case {
        const char* what;
        int report;
        int state;
        const char* returned;
        const char* stored;  // State/ReportNumber/OriginServerID
    };
    const Case cases[] = {
        {"new row", 5, 1, "1", "1/5/2"},
        {"same row again", 5, 1, "0", "1/5/2"},
        {"newer report", 7, 3, "1", "3/7/2"},
        {"older report ignored", 6, 4, "0", "3/7/2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            QueryText("select replicate_actionresults(100, 9, NULL, NULL, 0::smallint, 0::smallint, 0::smallint, " +
                      std::to_string(c.state) + "::smallint, " + std::to_string(c.report) + ", 2::smallint, 44)"),
            c.returned)
            << c.what;
        EXPECT_EQ(QueryText("select State || '/' || ReportNumber || '/' || OriginServerID from ACTIONRESULTS"),
                  c.stored)
            << c.what;
    }
    // A local report after the merge marks the row as made here again.
    Execute("select update_actionResults(100, 9, NULL, NULL, 0::smallint, 0::smallint, 0::smallint, 2::smallint, 8)");
    EXPECT_EQ(QueryText("select coalesce(OriginServerID::text, 'local') from ACTIONRESULTS"), "local");
}

TEST_F(DatabaseSchemaMergeTest, ADeletionWinsATieOfComputers) {
    EXPECT_EQ(QueryText("select replicate_computers(1, 0::smallint, '2020-01-01', 0::smallint, 5, 2::smallint, 1)"),
              "1");
    EXPECT_EQ(QueryText("select replicate_computers(1, 0::smallint, '2020-01-01', 0::smallint, 5, 3::smallint, 1)"),
              "0");
    EXPECT_EQ(QueryText("select replicate_computers(1, 1::smallint, '2020-01-01', 0::smallint, 5, 3::smallint, 1)"),
              "1");
    EXPECT_EQ(QueryText("select IsDeleted || '/' || OriginServerID from COMPUTERS"), "1/3");
}

TEST_F(DatabaseSchemaMergeTest, VersionedRowsConvergeOnTheGreaterVector) {
    const std::string call = "select replicate_actionpresets(7, 'op', 0::smallint, 0::smallint, 'name', '\\x";
    EXPECT_EQ(QueryText(call + "0000000100000002', '\\x01', 1::smallint, 1)"), "1");
    EXPECT_EQ(QueryText(call + "0000000100000001', '\\x02', 1::smallint, 2)"), "0");
    EXPECT_EQ(QueryText(call + "0000000100000002', '\\x03', 1::smallint, 3)"), "0");
    EXPECT_EQ(QueryText(call + "00000002', '\\x04', 2::smallint, 1)"), "1");
    EXPECT_EQ(QueryText("select encode(PresetData, 'hex') || '/' || OriginServerID from ACTIONPRESETS"), "04/2");
    // Operators: equal vectors are applied too.
    const std::string user =
        "select replicate_userinfo('op', 0::smallint, now()::timestamp, now()::timestamp, 5, "
        "0::smallint, 0::smallint, '\\x00000001', NULL, ";
    EXPECT_EQ(QueryText(user + "'a', 1::smallint, 1)"), "1");
    EXPECT_EQ(QueryText(user + "'b', 1::smallint, 2)"), "1");
    EXPECT_EQ(QueryText("select SignedEncryptedPassword from USERINFO"), "b");
    // A new site row gets its decorated name.
    EXPECT_EQ(QueryText("select replicate_sitenamemap(4, 'http://s', 'Shop', now()::timestamp, 0::smallint, '\\x01', "
                        "'', '', '', NULL, 1::smallint, 1)"),
              "1");
    EXPECT_EQ(QueryText("select Sitename from SITENAMEMAP"), "Shop__0");
}

TEST_F(DatabaseSchemaMergeTest, ObjectDefinitionsAreAddedAndVersionsMoveForward) {
    const std::string call = "select replicate_action_defs(16777217, '\\x00000001', '\\x";
    const std::string rest = "', 0, now()::timestamp, 'op', 7::smallint, 'a', NULL, 1::smallint, ";
    EXPECT_EQ(QueryText(call + "00000002" + rest + "1)"), "1");
    EXPECT_EQ(QueryText(call + "00000001" + rest + "2)"), "0");
    EXPECT_EQ(QueryText("select count(*) from ACTION_DEFS"), "2");
    EXPECT_EQ(QueryText("select encode(FirstVersion, 'hex') || '/' || encode(LatestVersion, 'hex') from VERSIONS"),
              "00000001/00000002");
    EXPECT_EQ(QueryText(call + "00000003" + rest + "3)"), "1");
    EXPECT_EQ(QueryText("select encode(LatestVersion, 'hex') from VERSIONS"), "00000003");
}

TEST_F(DatabaseSchemaMergeTest, CommentsAcceptOnlyDeletions) {
    const std::string call = "select replicate_action_Comments(5, now()::timestamp, 'op', ";
    EXPECT_EQ(QueryText(call + "0::smallint, 1, 'hello', 1::smallint, 1)"), "1");
    EXPECT_EQ(QueryText(call + "0::smallint, 1, 'changed', 1::smallint, 2)"), "0");
    EXPECT_EQ(QueryText(call + "1::smallint, 1, 'gone', 1::smallint, 3)"), "1");
    EXPECT_EQ(QueryText("select IsDeleted || '/' || Comment from ACTION_COMMENTS"), "1/gone");
}

TEST_F(DatabaseSchemaMergeTest, CountersAndEpochOnlyGrow) {
    Execute("update DBINFO set MaxManyVersion = '\\x0000000500000001'");
    Execute("select replicate_maxManyVersion('\\x00000003ffffffff00000007')");
    EXPECT_EQ(QueryText("select encode(MaxManyVersion, 'hex') from DBINFO"), "00000005ffffffff00000007");
    Execute("update DBINFO set DatabaseEpoch = '2020-01-01'");
    EXPECT_EQ(QueryText("select replicate_databaseEpoch('2019-01-01')"), "0");
    EXPECT_EQ(QueryText("select replicate_databaseEpoch('2021-01-01')"), "1");
    EXPECT_EQ(QueryText("select DatabaseEpoch::date from DBINFO"), "2021-01-01");
}

TEST_F(DatabaseSchemaMergeTest, AFoldedBinReplacesTheFineBinsItCovers) {
    Execute("select statistics_ensureBinsExist(1, 2, 3, 300, 0, 3600, 1e300, -1e300)");
    Execute("update STATISTICAL_BINS set OriginServerID = 4");
    std::string values;
    for (int i = 0; i < 28; ++i) values += ", 1";
    EXPECT_EQ(QueryText("select replicate_statistical_bins(1, 2, 3, 0, 3600" + values + ", 4::smallint, 9)"), "1");
    EXPECT_EQ(QueryText("select count(*) || '/' || max(Duration) from STATISTICAL_BINS"), "1/3600");
    EXPECT_EQ(QueryText("select replicate_statistical_bins(1, 2, 3, 0, 3600" + values + ", 4::smallint, 10)"), "1");
    EXPECT_EQ(QueryText("select OriginSequence from STATISTICAL_BINS"), "10");
}

// Every row of the merge table, through its function: a new row is inserted,
// a row the rule refuses leaves it as it is, a row the rule takes replaces
// every column but those written only on insert.
TEST_F(DatabaseSchemaMergeTest, EveryMergeTableRowFollowsItsRule) {
    // Each table is merged on its own here; keeping the order that foreign
    // keys between them need is the replication engine's work.
    Execute(
        "DO $$ DECLARE c record; BEGIN FOR c IN SELECT conrelid::regclass AS t, conname FROM pg_constraint "
        "WHERE contype = 'f' AND connamespace = current_schema()::regnamespace LOOP "
        "EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', c.t, c.conname); END LOOP; END $$");
    for (const MergeProcedure& procedure : GetMergeProcedures()) {
        SCOPED_TRACE(procedure.table);
        const std::vector<MergeParameter> parameters = MergeParameters(procedure);
        const std::vector<std::string> insertOnly = SplitMergeNames(procedure.insertOnly);
        const auto call = [&](MergeStep step) {
            std::string text;
            for (const std::string& argument : Arguments(procedure, step))
                text += (text.empty() ? "" : ", ") + argument;
            return QueryText("select " + MergeFunctionName(procedure) + "(" + text + ")");
        };
        // Rows whose every column holds the arguments of the step (those
        // written only on insert: of the first step).
        const auto rowsHolding = [&](MergeStep step) {
            const std::vector<std::string> first = Arguments(procedure, MergeStep::First);
            const std::vector<std::string> values = Arguments(procedure, step);
            std::string condition;
            for (std::size_t i = 0; i < parameters.size(); ++i) {
                const std::string& value = Contains(insertOnly, parameters[i].name) ? first[i] : values[i];
                condition += (condition.empty() ? "" : " AND ") + std::string("t.") + parameters[i].column +
                             "::text IS NOT DISTINCT FROM (" + value + ")::" + parameters[i].type + "::text";
            }
            return QueryText(std::string("select count(*) from ") + procedure.table + " t where " + condition);
        };
        EXPECT_EQ(call(MergeStep::First), "1") << "a new row";
        EXPECT_EQ(rowsHolding(MergeStep::First), "1");
        EXPECT_EQ(call(MergeStep::Refused), "0") << "a row the rule refuses";
        EXPECT_EQ(rowsHolding(MergeStep::First), "1");
        EXPECT_EQ(call(MergeStep::Taken), "1") << "a row the rule takes";
        EXPECT_EQ(rowsHolding(MergeStep::Taken), "1");
        EXPECT_EQ(QueryText(std::string("select count(*) from ") + procedure.table), "1");
    }
}

// The replication engine reads a merge's result as the call's return value.
TEST_F(DatabaseSchemaMergeTest, TheReturnValueComesBackThroughTheCallEscape) {
    ODBCStatement statement(connection_->GetODBCHandle());
    std::int32_t returned = -1;
    SQLLEN returnedLength = 0;
    ODBCParameterBinder parameters(statement);
    parameters.BindIntegerResult(returned, returnedLength);
    statement.ExecuteDirect("{? = call replicate_databaseEpoch( '2100-01-01' )}");
    while (statement.MoreResults()) {}
    EXPECT_EQ(returned, 1);
}

}  // namespace
