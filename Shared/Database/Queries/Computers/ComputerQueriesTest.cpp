/*
 * Runs the computer, user, unmanaged-asset and comment queries against the database that
 * QueryDatabaseTest supplies. A test writes rows as plain SQL through Execute and reads them back
 * through Handle(), so it checks the statements together with the row versions the database
 * assigns. The change queries take a mark and hand back a new one, and the tests carry it from
 * read to read to see that just the later changes come back. The unmanaged-asset reads use a mark
 * the other way round, as an upper limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Queries/Computers/Comments.h"
#include "Database/Queries/Computers/ComputerQueries.h"
#include "Database/Queries/Computers/UnmanagedAssets.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"

namespace {

// Sets the date and the hour alone. Minutes, seconds and offset keep the ZonedTime defaults of
// zero, which is what makes the result a UTC time.
ZonedTime UTCTime(int year, int month, int day, int hour) {
    ZonedTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    return time;
}

// Turns a row into text so that a whole read compares with a list of strings: computer 2 becomes
// "2", or "2 gone" when it is marked deleted. LastReportTime is not kept.
struct Computers : ComputersRowReceiver {
    void ReceiveRow(const ComputerRow& row) override {
        rows.push_back(std::to_string(row.ComputerID) + (row.IsDeleted ? " gone" : ""));
    }
    std::vector<std::string> rows;
};

class ComputerQueriesTest : public QueryDatabaseTest {
protected:
    // Replaces `last` with the returned mark, so a second call with the same variable continues
    // where the first ended. The rows are sorted as text because the tests do not rely on the
    // order of arrival; this suits the one-digit IDs used here, as "10" would sort before "2".
    std::vector<std::string> Read(std::uint64_t& last, std::int32_t operatorID) {
        Computers computers;
        last = FetchComputerChanges(Handle(), computers, last, operatorID);
        std::sort(computers.rows.begin(), computers.rows.end());
        return computers.rows;
    }
};

TEST_F(ComputerQueriesTest, ComputerChangesForTheMasterAndForAnOperator) {
    Execute(
        "insert into COMPUTERS (ComputerID, IsDeleted, LastReportTime, ReportNumber) values "
        "(1, 0, '2024-01-01', 1), (2, 0, '2024-01-01', 1), (3, 1, '2024-01-01', 1)");
    // Operator 5 administers computers 1 and 2; computer 3 is deleted from the start and has no
    // administrator row.
    Execute("insert into COMPUTER_ADMINISTRATORS (ComputerID, UserID, IsAdministerable) values (1, 5, 1), (2, 5, 1)");
    std::uint64_t master = 0;
    EXPECT_EQ(Read(master, 0), (std::vector<std::string>{"1", "2"})) << "a first read leaves deleted computers out";
    // The master and the operator each keep their own mark, since each must see the later changes
    // once.
    std::uint64_t admin = 0;
    EXPECT_EQ(Read(admin, 5), (std::vector<std::string>{"1", "2"}));

    const std::uint64_t before = master;
    EXPECT_TRUE(Read(master, 0).empty());
    EXPECT_GE(master, before) << "the mark moves on without rows";

    // The two updates touch different tables. Computer 1 is deleted for everybody, while computer
    // 2 only leaves the view of operator 5, so the master reads one row and the operator two.
    Execute("update COMPUTERS set IsDeleted = 1 where ComputerID = 1");
    Execute("update COMPUTER_ADMINISTRATORS set IsAdministerable = 0 where ComputerID = 2");
    EXPECT_EQ(Read(master, 0), (std::vector<std::string>{"1 gone"}));
    EXPECT_EQ(Read(admin, 5), (std::vector<std::string>{"1 gone", "2 gone"}));
}

TEST_F(ComputerQueriesTest, UsersWithoutTheirPasswords) {
    // User 1 has a NULL password and the earliest login time that counts as a login, user 2 has a
    // password and the epoch as login time, and user 3 is deleted and must not appear.
    Execute(
        "insert into USERINFO (UserID, Username, IsMaster, UserCreationTime, LastLoginTime, "
        "UnmanagedAssetPrivilege, SignedEncryptedPassword, IsDeleted, ManyVersion) values "
        "(1, '" +
        std::string(32, 'a') +
        "', 1, '2024-01-01', '1970-01-02 00:00:01', 1, NULL, 0, '\\x01'), "
        "(2, 'bob', 0, '2024-01-01', '1970-01-01', 2, 'secret', 0, '\\x01'), "
        "(3, 'gone', 0, '2024-01-01', '1970-01-01', 2, NULL, 1, '\\x01')");
    std::vector<UserInfo> users;
    FetchUserInfos(Handle(), users, true);
    ASSERT_EQ(users.size(), 2u);
    // Sorting by ID makes index 0 the 32-letter user and index 1 bob, whatever order the database
    // answers in.
    std::sort(users.begin(), users.end(),
              [](const UserInfo& a, const UserInfo& b) { return a.GetUserID() < b.GetUserID(); });
    EXPECT_EQ(users[0].GetUserName(), std::string(32, 'a'));
    EXPECT_TRUE(users[0].IsMaster());
    EXPECT_TRUE(users[0].HasLoggedIn());
    EXPECT_TRUE(users[0].IsPasswordAbsent());
    EXPECT_FALSE(users[1].IsPasswordAbsent());
    EXPECT_FALSE(users[1].HasLoggedIn());
    std::vector<UserInfo> plain;
    FetchUserInfos(Handle(), plain, false);
    // User 1 still has a NULL password here, but without the request to read the password state
    // nobody is marked.
    EXPECT_FALSE(plain[0].IsPasswordAbsent() || plain[1].IsPasswordAbsent());
}

TEST_F(ComputerQueriesTest, UnmanagedAssetsAsOneSnapshot) {
    EXPECT_EQ(GetUnmanagedAssetHighWaterMark(Handle()), 0u);
    UnmanagedAssetSourceMap sources;
    UnmanagedAssetMap assets;
    // Mark 0 stops nothing in an empty table, as there is no row to lie above it.
    EXPECT_TRUE(FetchUnmanagedAssetSources(Handle(), sources, 0));
    EXPECT_TRUE(sources.empty());

    Execute("insert into UNMANAGEDASSET_SOURCES (SourceID, SourceName) values (1, '" + std::string(16, 's') + "')");
    Execute(
        "insert into UNMANAGEDASSET_ASSETS (AssetID, SourceID, ClientInstalled, IsDeleted) values "
        "(10, 1, 1, 0), (11, 1, 0, 1)");
    Execute(
        "insert into UNMANAGEDASSET_FIELDS_TYPES (FieldID, FieldName, IsFilterable, IsEditable) values "
        "(100, 'MAC', 1, 0)");
    Execute(
        "insert into UNMANAGEDASSET_FIELDS (AssetID, FieldID, FieldContents) values (10, 100, 'aa:bb'), "
        "(11, 100, 'deleted asset')");
    // The sources' row version is the mark; rows written after it stop a read.
    Execute("update UNMANAGEDASSET_SOURCES set SourceName = SourceName");
    // The update above changes no value, yet it gives the source a row version above those of the
    // asset, field type and field rows inserted after it. With the mark of the first insert, the
    // reads of those tables would answer false.
    const std::uint64_t mark = GetUnmanagedAssetHighWaterMark(Handle());
    UnmanagedAssetFieldTypeMap types;
    EXPECT_TRUE(FetchUnmanagedAssetSources(Handle(), sources, mark));
    EXPECT_EQ(sources.at(1), std::string(16, 's'));
    EXPECT_TRUE(FetchUnmanagedAssets(Handle(), assets, mark));
    EXPECT_TRUE(FetchUnmanagedAssetFieldTypes(Handle(), types, mark));
    // The assets must be in the map before their fields are read. Asset 11 is deleted and so not
    // in the map, and its value 'deleted asset' is dropped.
    EXPECT_TRUE(FetchUnmanagedAssetFields(Handle(), assets, mark));
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets.at(10).Fields.at(100), "aa:bb");
    EXPECT_TRUE(assets.at(10).ClientInstalled);
    EXPECT_TRUE(types.at(100).IsFilterable);

    // The changed field row now has a row version above `mark`, so the same read that succeeded
    // before answers false until the sources are written again and a new mark is taken.
    Execute("update UNMANAGEDASSET_FIELDS set FieldContents = 'cc' where AssetID = 10");
    EXPECT_FALSE(FetchUnmanagedAssetFields(Handle(), assets, mark)) << "a row above the mark stops the read";
    Execute("update UNMANAGEDASSET_SOURCES set SourceName = SourceName");
    EXPECT_TRUE(FetchUnmanagedAssetFields(Handle(), assets, GetUnmanagedAssetHighWaterMark(Handle())))
        << "an import ends with its sources, which moves the mark on";
}

TEST_F(ComputerQueriesTest, CommentsByRange) {
    // RowID 2 is inserted before RowID 1 and has the later time, so finding 'second' first shows
    // that the map is ordered by RowID.
    Execute(
        "insert into ACTION_COMMENTS (ActionID, CommentTime, Username, Comment, RowID) values "
        "(10, '2024-01-01 10:00:00', 'ann', 'first', 2), (10, '2024-01-01', 'bob', 'second', 1)");
    Execute(
        "insert into PATCHEL_COMMENTS (SiteID, ID, Username, Comment, RowID) values "
        "(7, 1, 'ann', 'a', 1), (8, 1, 'ann', 'b', 1)");
    Execute(
        "insert into COMPUTER_COMMENTS (ComputerID, Username, Comment, IsDeleted, RowID) values "
        "(5, 'ann', 'gone \"quoted\" 100%', 1, 1)");
    std::map<ActionID, CommentsByRow> actions;
    // The mark is passed in and updated by the fetch: 0 reads all comments, and the value left
    // behind limits the next read to later changes.
    std::uint64_t actionMark = 0;
    FetchActionComments(Handle(), actions, actionMark);
    ASSERT_EQ(actions.at(10).size(), 2u);
    EXPECT_EQ(actions.at(10).begin()->second.Text, "second") << "in RowID order";
    EXPECT_EQ(actions.at(10).at(2).Time, Instant::FromZonedTime(UTCTime(2024, 1, 1, 10)));

    // Two edits of one row leave one current row, so the next read gives a single entry with the
    // last text, and RowID 1 does not come back.
    Execute("update ACTION_COMMENTS set Comment = 'edited' where RowID = 2");
    Execute("update ACTION_COMMENTS set Comment = 'edited again' where RowID = 2");
    std::map<ActionID, CommentsByRow> changed;
    FetchActionComments(Handle(), changed, actionMark);
    ASSERT_EQ(changed.at(10).size(), 1u);
    EXPECT_EQ(changed.at(10).at(2).Text, "edited again");

    std::map<VNTPatchelID, CommentsByRow> patchels;
    std::uint64_t patchelMark = 0;
    FetchPatchelComments(Handle(), patchels, patchelMark);
    EXPECT_EQ(patchels.size(), 2u) << "one ID in two sites is two keys";
    std::map<ComputerID, CommentsByRow> computers;
    std::uint64_t computerMark = 0;
    FetchComputerComments(Handle(), computers, computerMark);
    // A deleted comment is still returned, with its flag set, unlike a deleted computer in a first
    // read.
    EXPECT_TRUE(computers.at(5).at(1).IsDeleted);
    EXPECT_EQ(computers.at(5).at(1).Text, "gone \"quoted\" 100%");
}

}  // namespace
