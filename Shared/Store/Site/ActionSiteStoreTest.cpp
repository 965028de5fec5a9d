/*
 * Runs the action site store against a test database and checks three things: loading by row
 * version, the signal of the first refresh, and the XML section. The fixture creates the site's
 * root object and keeps a copy of each signalled map in signals_, so a test can check both how
 * often the store signalled and with which objects. Objects are written through the database and
 * reach the store by Refresh, except in the test that calls ProcessRefreshComplete directly.
 */
#include "Store/Site/ActionSiteStore.h"

#include <gtest/gtest.h>

#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Store/Task/SectionTestSupport.h"
#include "Store/Task/ThreadedTaskManager.h"

namespace {

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The action site of a database with the server schema, as the console
// writes its objects.
class ActionSiteStoreTest : public QueryDatabaseTest {
protected:
    void SetUp() override {
        QueryDatabaseTest::SetUp();
        CreateActionSiteRoot(*connection_, kActionSiteName);
        store_.GetChangedSignal().connect([this](const DatabaseObjectMap& changed) { signals_.push_back(changed); });
    }

    // A parent of 0 puts the object directly under the site, 1 puts it in the trash, and another
    // number puts it inside the object with that ID. Each object gets a Question field, so the
    // section test has a field row to look for.
    DatabaseObject Add(std::uint32_t id, unsigned contentType, const std::string& name, std::int32_t parent = 0) {
        DatabaseObject object(
            CPropertiesRow(kActionSiteName, id, false, ManyVersion(), parent, ZonedTime(), "", contentType, name));
        object.SetFieldText("Question", "true");
        CreateObject(*connection_, object);
        return object;
    }
    void Refresh() { RunTaskSynchronously(store_.CreateRefreshTask(*connection_)); }

    ActionSiteStore store_;
    std::vector<DatabaseObjectMap> signals_;
};

TEST_F(ActionSiteStoreTest, LoadsWholeThenChangesByRowVersion) {
    Add(10, 5, "Computer Name");
    Refresh();
    EXPECT_TRUE(store_.IsLoaded());
    // An assertion that ends the test, since the next lines index signals_[0].
    ASSERT_EQ(signals_.size(), 1U);
    EXPECT_EQ(signals_[0].count({10, false}), 1U);
    EXPECT_EQ(signals_[0].count({0, false}), 1U) << "the site object";
    EXPECT_NE(store_.Find({10, false}), nullptr);
    const std::int64_t first = store_.GetSequenceNumber();
    EXPECT_GT(first, 0);

    Refresh();
    EXPECT_EQ(signals_.size(), 1U) << "nothing changed";
    // An empty refresh may leave the number where it was or raise it, but must not lower it.
    EXPECT_GE(store_.GetSequenceNumber(), first);

    // The console moves an object to the trash; a second writer
    // (replication merges rows without the site lock) opens a transaction,
    // writes and stays open through a refresh.
    DatabaseObject moved = LoadObject(*connection_, kActionSiteName, 10, false);
    MoveObjectToTrash(*connection_, moved);
    std::unique_ptr<DatabaseConnection> writer = Connect();
    // Opened on a second connection, so the rows inserted next stay uncommitted while the store
    // refreshes over the first one.
    auto transaction = std::make_unique<ODBCTransaction>(writer->GetODBCHandle());
    ExecuteSQLStatement(writer->GetODBCHandle(),
                        "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, "
                        "ContentType, Name) values (11, 0, '\\x00000063', 0, '2024-01-01', 'replica', 5, 'Slow')");
    ExecuteSQLStatement(writer->GetODBCHandle(),
                        "insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) "
                        "values ('ActionSite', 11, 0, '\\x00000063', '\\x00000063')");
    Refresh();
    // The uncommitted object must not show up yet. This refresh also must not carry the sequence
    // number past it, or the refresh after the commit would skip the object for good.
    EXPECT_EQ(store_.Find({11, false}), nullptr);
    transaction->Commit();
    transaction.reset();
    Refresh();
    ASSERT_NE(store_.Find({11, false}), nullptr);
    ASSERT_NE(store_.Find({10, false}), nullptr);
    EXPECT_EQ(store_.Find({10, false})->ParentID, 1) << "in the trash";
}

// Feeds the store by hand, with no task or query. The first empty result marks it loaded and
// signals; the second just moves the sequence number from 5 to 6.
TEST_F(ActionSiteStoreTest, TheFirstEmptyRefreshStillSignalsOnce) {
    ActionSiteStore empty;
    int fired = 0;
    empty.GetChangedSignal().connect([&](const DatabaseObjectMap&) { ++fired; });
    empty.ProcessRefreshComplete({}, 5);
    empty.ProcessRefreshComplete({}, 6);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(empty.IsLoaded());
    EXPECT_EQ(empty.GetSequenceNumber(), 6);
}

TEST_F(ActionSiteStoreTest, TheSectionHoldsTheSiteTreeAndTheTrash) {
    // One object under the site, a group in the trash and a member inside that group, so both
    // passes of the writer have something to write.
    Add(10, 5, "Computer Name");
    Add(20, 8, "Group", 1);
    Add(21, 7, "Member", 20);
    Refresh();
    RecordingStatusUpdater status;
    // 42 stands in for the action store's number and shows that it is written apart from this
    // store's own.
    const std::string document =
        WriteSectionDocument([&](XMLLineWriter& writer) { WriteActionSiteStoreSection(store_, 42, writer, status); });
    EXPECT_NE(
        document.find("<ActionSiteStore ActionSiteCacheSequenceNumber=\"" + std::to_string(store_.GetSequenceNumber()) +
                      "\" ActionCacheSequenceNumber=\"42\" "
                      "TotalRecordCount=\"" +
                      std::to_string(store_.GetObjectCount()) + "\">"),
        std::string::npos)
        << document;
    EXPECT_EQ(status.Statuses().front(),
              "Writing out " + std::to_string(store_.GetObjectCount()) + " action site records...");
    // The space after the name keeps longer element names that start the same way from matching.
    // One match shows that the site object is not written again with the trash.
    EXPECT_EQ(Count(document, "<Site "), 1U);
    EXPECT_GE(Count(document, "<Question Name=\"Computer Name\""), 1U);
    // The group in the trash comes with its member inside it.
    const std::size_t group = document.find("<MultipleActionGroup Name=\"Group\"");
    ASSERT_NE(group, std::string::npos) << document;
    const std::size_t member = document.find("<Action Name=\"Member\"", group);
    ASSERT_NE(member, std::string::npos);
    // The member starts before the first closing tag after the group's start, so it is nested in
    // the group and does not follow it.
    EXPECT_LT(member, document.find("</MultipleActionGroup>", group));
    EXPECT_NE(document.find("<Field Name=\"Question\" Number=\"0\">true</Field>"), std::string::npos);
}

}  // namespace
