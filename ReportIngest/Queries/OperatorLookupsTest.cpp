#include "ReportIngest/Queries/OperatorLookups.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/SchemaWriter.h"
#include "ReportIngest/Queries/IngestQueriesTestSupport.h"
#include "ReportIngest/Queries/OperatorLookupsInternal.h"
#include "Sharewell/Base/Exceptions.h"

namespace {

class OperatorLookupsTest : public IngestDatabaseTest {
protected:
    void AddUser(const std::string& name, int id, int deleted = 0) {
        Execute(
            "insert into USERINFO (Username, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, "
            "IsMaster, IsDeleted) values ('" +
            name + "', '2020-01-01', '2020-01-01', " + std::to_string(id) + ", 0, 0, " + std::to_string(deleted) + ")");
    }
};

// A second database with the schema, as a replication source.
class SecondDatabase {
public:
    SecondDatabase() : role_(TestDatabaseRole::OwnDatabase) {
        EnsureConsoleRole(role_);
        connection_ = role_.Connect();
        RecordingStatusUpdater status;
        WriteTestSchema(role_, connection_, status);
    }
    SQLHDBC Handle() const { return connection_->GetODBCHandle(); }
    void Execute(const std::string& sql) { ExecuteSQLStatement(Handle(), sql); }

private:
    TestDatabaseRole role_;
    std::unique_ptr<DatabaseConnection> connection_;
};

std::string ActionSiteRow(const std::string& creationTime) {
    return "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType) "
           "values (0, 0, decode('00000001', 'hex'), 0, '" +
           creationTime + "', 'op', 0)";
}

TEST_F(OperatorLookupsTest, UserIDsAreReadWholeAndReplaceTheMap) {
    UserIDMap users{{"stale", 99}};
    LoadUserIDs(Handle(), users);
    EXPECT_TRUE(users.empty());

    AddUser("alice", 1);
    AddUser("Bob", 2, 1);  // deleted operators are listed too
    LoadUserIDs(Handle(), users);
    EXPECT_EQ(users, (UserIDMap{{"alice", 1}, {"Bob", 2}}));
}

TEST_F(OperatorLookupsTest, AnAdminFieldIsWrittenIntoANewOrEmptiedFile) {
    SetAdminField(*connection_, "Masthead", "line one\r\nline two\r\n");
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("ingestdb-admin-" + role_->GetName());
    std::filesystem::create_directories(directory);
    const std::string path = (directory / "masthead.afxm").string();
    {
        std::ofstream old(path, std::ios::binary);
        old << std::string(100, 'x');
    }
    WriteAdminFieldToFile(*connection_, "Masthead", FileLocation(path));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "line one\r\nline two\r\n");
    EXPECT_THROW(WriteAdminFieldToFile(*connection_, "NoSuchField", FileLocation(path)), NoSuchAdminFieldException);
    std::filesystem::remove_all(directory);
}

TEST(OperatorLookupsVersions, DBMSVersionsCompareTheirFirstTwoCharacters) {
    EXPECT_EQ(CommonDBMSMajorVersion("08.00.2039", "08.00.0194"), 8u);
    EXPECT_EQ(CommonDBMSMajorVersion("15.0018", "15.0002"), 15u);
    try {
        CommonDBMSMajorVersion("08.00.2039", "09.00.1399");
        FAIL() << "no exception";
    } catch (const NonDumpableExceptionPL& failure) {
        EXPECT_STREQ(failure.GetMessage(), "incompatible DBMS versions");
    }
    EXPECT_THROW(CommonDBMSMajorVersion("9.6", "9.6"), NotANumeral);
}

TEST_F(OperatorLookupsTest, TwoConnectionsToThisServerShareItsMajorVersion) {
    const std::unique_ptr<DatabaseConnection> other = role_->Connect();
    const std::string version = QueryText("select current_setting('server_version_num')");
    EXPECT_EQ(CheckDBMSVersions(other->GetODBCHandle(), Handle()),
              static_cast<std::uint32_t>(std::stoi(version) / 10000));
}

TEST_F(OperatorLookupsTest, ActionSiteEpochsMustMatchUnlessTheLocalDatabaseHasNone) {
    SecondDatabase source;
    // The source has no action site.
    EXPECT_THROW(CheckActionSiteEpochs(source.Handle(), Handle()), NoActionSiteFound);

    source.Execute(ActionSiteRow("2020-05-06 07:08:09"));
    EXPECT_NO_THROW(CheckActionSiteEpochs(source.Handle(), Handle()));  // no local action site

    Execute(ActionSiteRow("2020-05-06 07:08:09"));
    EXPECT_NO_THROW(CheckActionSiteEpochs(source.Handle(), Handle()));

    Execute("update LOCAL_OBJECT_DEFS set CreationTime = '2020-05-06 07:08:10' where ID = 0");
    try {
        CheckActionSiteEpochs(source.Handle(), Handle());
        FAIL() << "no exception";
    } catch (const NonDumpableExceptionPL& failure) {
        EXPECT_STREQ(failure.GetMessage(), "epochs do not match");
    }
}

TEST(OperatorLookupsText, TheExceptionTextIsFollowedByTheTime) {
    std::string text;
    try {
        throw ExceptionPL("connection refused");
    } catch (...) {
        text = DescribeExceptionWithTime();
    }
    ASSERT_TRUE(text.starts_with("connection refused - ")) << text;
    EXPECT_GT(text.size(), std::string("connection refused - ").size() + 10);
}

TEST_F(OperatorLookupsTest, TouchingTheUnmanagedAssetSourcesRenewsTheirRowVersionsOnly) {
    Execute("insert into UNMANAGEDASSET_SOURCES (SourceID, SourceName) values (1, 'Scanner'), (2, 'Import')");
    const std::string before = QueryText("select sum(Sequence) from UNMANAGEDASSET_SOURCES");
    const std::string mark = QueryText("select max(Sequence) from UNMANAGEDASSET_SOURCES");
    TouchUnmanagedAssetSources(Handle());
    EXPECT_EQ(QueryText("select count(*) from UNMANAGEDASSET_SOURCES where Sequence > " + mark), "2");
    EXPECT_EQ(Rows("select SourceID || '=' || SourceName from UNMANAGEDASSET_SOURCES order by SourceID"),
              "1=Scanner;2=Import");
    EXPECT_NE(QueryText("select sum(Sequence) from UNMANAGEDASSET_SOURCES"), before);
}

TEST(OperatorLookupsText, DecoratedSiteNamesSplitAtTheirLastDoubleUnderscore) {
    struct Case {
        const char* text;
        const char* base;
        std::uint32_t number;
    };
    for (const Case& c :
         {Case{"Shop__12", "Shop", 12}, Case{"Shop", "Shop", 0}, Case{"__5", "__5", 0}, Case{"a___1", "a_", 1},
          Case{"a__b__3", "a__b", 3}, Case{"x__4294967295", "x", 4294967295u}, Case{"", "", 0}}) {
        const auto [base, number] = SplitTrailingNumber(c.text);
        EXPECT_EQ(base, c.base) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
    EXPECT_THROW(SplitTrailingNumber("Shop__"), NotANumeral);
    EXPECT_THROW(SplitTrailingNumber("Shop__1a"), NotANumeral);
    EXPECT_THROW(SplitTrailingNumber("Shop__4294967296"), NumeralTooLarge);
}

TEST(OperatorLookupsText, VersionTextsBecomeManyVersions) {
    EXPECT_EQ(ParseManyVersionText(ConstData("1.2.3")), (ManyVersion{1, 2, 3}));
    EXPECT_EQ(ParseManyVersionText(ConstData("7")), (ManyVersion{7}));
    EXPECT_TRUE(ParseManyVersionText(ConstData("")).IsZero());
}

}  // namespace
