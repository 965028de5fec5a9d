#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <thread>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Objects/FieldCount.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ActionFlags.h"
#include "Database/Queries/Objects/ActionFlagsInternal.h"
#include "Database/Queries/Objects/ObjectRows.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/Objects/SiteObjectReads.h"
#include "Database/Queries/Objects/VisibilityReads.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Sharewell/CodePage/TextConversion.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

class ObjectQueriesTest : public QueryDatabaseTest {
protected:
    ObjectQueriesTest()
        : registration_(std::make_unique<CapturingLogWriter>(lines_, std::initializer_list<std::string>{"critical"})) {}

    std::vector<std::string> Lines() {
        LogManager::Instance().Flush();
        return lines_.Lines();
    }

    static DatabaseObject NewObject(const std::string& site, std::uint32_t id, bool isPatchel, unsigned contentType,
                                    const std::string& name, std::int32_t parent = 0) {
        return DatabaseObject(
            CPropertiesRow(site, id, isPatchel, ManyVersion(), parent, ZonedTime(), "", contentType, name));
    }

    CapturedLines lines_;
    LogWriterRegistration registration_;
};

TEST_F(ObjectQueriesTest, AnObjectRoundTripsThroughItsFields) {
    DatabaseObject object = NewObject(kActionSiteName, 40, true, 0, ConvertUTF8ToAnsi("Caf\xC3\xA9 \"100%\" fix"));
    object.SetFieldText("Title", ConvertUTF8ToAnsi("quotes \" ' and 50% off, \xE2\x82\xAC and \xC3\xA9"));
    object.AddField("Relevance", 1, "x < 3 & y > 2\r\nline two\ttab");
    object.AddField("Relevance", 2, "");
    CreateObject(*connection_, object);
    EXPECT_EQ(object.GetFieldText(kFieldCountFieldName), "4");
    EXPECT_FALSE(object.Version.IsZero());

    const DatabaseObject loaded = LoadObject(*connection_, kActionSiteName, 40, true);
    EXPECT_EQ(loaded.Fields, object.Fields);
    EXPECT_EQ(loaded.Name, object.Name);
    EXPECT_EQ(loaded.Version, object.Version);
    EXPECT_EQ(loaded.GetSiteID(), 1);
    EXPECT_EQ(loaded.UserName, role_->GetName());
    EXPECT_TRUE(loaded.CreationTime.Equals(object.CreationTime));

    DatabaseObjectMap objects;
    GetActionSiteObjects(Handle(), objects, 0, false);
    ASSERT_EQ(objects.count({40, true}), 1u);
    EXPECT_EQ(objects.at({40, true}).Fields, object.Fields);
}

TEST_F(ObjectQueriesTest, LoadingRefusesAnInconsistentFieldCount) {
    DatabaseObject object = NewObject(kActionSiteName, 41, false, 5, "Question");
    object.SetFieldText("Relevance", "true");
    StampFieldCount(object);
    object.SetFieldText("Extra", "row");
    WriteNewObjectVersion(*connection_, object);
    EXPECT_NO_THROW(FetchLatestObject(*connection_, kActionSiteName, 41, false));
    EXPECT_THROW(LoadObject(*connection_, kActionSiteName, 41, false), ZIZFieldCountException);
    EXPECT_THROW(LoadObject(*connection_, kActionSiteName, 42, false), NothingReturnedFromQuery);
}

TEST_F(ObjectQueriesTest, IncrementalReadsSeeEveryCommittedRowIncludingAWriterOpenAcrossAPass) {
    DatabaseObject first = NewObject(kActionSiteName, 50, false, 5, "first");
    CreateObject(*connection_, first);
    DatabaseObjectMap objects;
    std::uint64_t last = GetActionSiteObjects(Handle(), objects, 0, true);
    ASSERT_EQ(objects.size(), 1u);

    // A second writer (replication merges rows without the site lock) opens
    // a transaction, writes and stays open while the reader makes a pass; a
    // quick writer commits a later row meanwhile.
    std::unique_ptr<DatabaseConnection> writer = Connect();
    auto transaction = std::make_unique<ODBCTransaction>(writer->GetODBCHandle());
    ExecuteSQLStatement(writer->GetODBCHandle(),
                        "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, "
                        "ContentType, Name) values (51, 0, '\\x00000063', 0, '2024-01-01', 'replica', 5, 'slow')");
    ExecuteSQLStatement(writer->GetODBCHandle(),
                        "insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) "
                        "values ('ActionSite', 51, 0, '\\x00000063', '\\x00000063')");
    DatabaseObject quick = NewObject(kActionSiteName, 52, false, 5, "quick");
    CreateObject(*connection_, quick);

    DatabaseObjectMap changed;
    last = GetActionSiteObjects(Handle(), changed, last, true);
    EXPECT_EQ(changed.count({51, false}), 0u) << "not committed yet";
    transaction->Commit();
    transaction.reset();

    changed.clear();
    const std::uint64_t next = GetActionSiteObjects(Handle(), changed, last, true);
    EXPECT_EQ(changed.count({51, false}), 1u) << "the writer that stayed open is read once it committed";
    EXPECT_EQ(changed.count({52, false}), 1u) << "the quick writer's row waited for the slow one's";
    EXPECT_GE(next, last);

    changed.clear();
    GetActionSiteObjects(Handle(), changed, next, true);
    EXPECT_TRUE(changed.empty());
}

TEST_F(ObjectQueriesTest, ActionsAndGroupsOfTheActionSite) {
    DatabaseObject action = NewObject(kActionSiteName, 60, false, kContentTypeAction, "Deploy");
    CreateObject(*connection_, action);
    DatabaseObject group = NewObject(kActionSiteName, 61, false, kContentTypeMultipleActionGroup, "Group");
    CreateObject(*connection_, group);
    EXPECT_EQ(QueryText("select count(*) from ACTION_FLAGS"), "2");
    CheckInObject(*connection_, group);
    EXPECT_EQ(QueryText("select count(*) from ACTION_FLAGS"), "2") << "a later version makes no second flags row";

    std::vector<std::string> names;
    std::uint64_t last =
        ReadChangedActionObjects(Handle(), 0, [&](DatabaseObject&& object) { names.push_back(object.Name); });
    EXPECT_EQ(names.size(), 2u);

    // A row of another content type among the actions is reported and skipped.
    Execute(
        "insert into ACTION_DEFS (ID, Version, ParentID, CreationTime, UserName, ContentType, Name) "
        "values (62, '\\x00000009', 0, '2024-01-01', 'x', 5, 'odd')");
    Execute(
        "insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) "
        "values ('ActionSite', 62, 0, '\\x00000009', '\\x00000009')");
    Execute("select action_create(62)");
    names.clear();
    last = ReadChangedActionObjects(Handle(), last, [&](DatabaseObject&& object) { names.push_back(object.Name); });
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(Lines().size(), 1u);

    DeleteActionFlags(*connection_, 60);
    DeleteActionFlags(*connection_, 61);
    Execute("select undelete_action(61)");
    std::set<ActionID> deleted = {99};
    GetDeletedActions(Handle(), deleted, last);
    EXPECT_EQ(deleted, (std::set<ActionID>{60})) << "an action flagged and unflagged in the range is not reported";
    names.clear();
    ReadChangedActionObjects(Handle(), 0, [&](DatabaseObject&& object) { names.push_back(object.Name); });
    EXPECT_EQ(names, (std::vector<std::string>{"Group"})) << "deleted actions are not read";
    DeleteActionFlags(*connection_, 12345);
}

TEST_F(ObjectQueriesTest, PatchelsOfAnExternalSite) {
    AddSite(7, "Updates__2", "http://sites.example/updates");
    for (std::uint32_t id : {1u, 2u}) {
        DatabaseObject patchel = NewObject("Updates__2", id, true, 0, "Patchel " + std::to_string(id));
        WriteObject(*connection_, patchel);
    }
    DatabaseObject file = NewObject("Updates__2", 3, false, kContentTypeFile, "readme.txt");
    WriteObject(*connection_, file);
    std::vector<DatabaseObject> read;
    ReadSitePatchelObjects(Handle(), "updates__2", [&](DatabaseObject&& object) { read.push_back(object); });
    ASSERT_EQ(read.size(), 2u) << "site names compare without case; files are not Patchels";
    EXPECT_EQ(read[0].GetSiteID(), 7);
    EXPECT_TRUE(read[0].IsPatchel);
    EXPECT_EQ(NewObjectID(*connection_, "Updates__2"), 4);
    EXPECT_EQ(NewObjectID(*connection_, "Empty__1"), 1);

    ReadSitePatchelObjects(Handle(), kActionSiteName, [](DatabaseObject&&) {});
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(ObjectQueriesTest, CheckInRefusesAStaleCopyAndForceWritesOnTop) {
    DatabaseObject object = NewObject(kActionSiteName, 70, false, 5, "Property");
    CreateObject(*connection_, object);
    DatabaseObject copy = LoadObject(*connection_, kActionSiteName, 70, false);
    object.SetFieldText("Relevance", "one");
    CheckInObject(*connection_, object);
    copy.SetFieldText("Relevance", "two");
    EXPECT_THROW(CheckInObject(*connection_, copy), MergeRequired);
    EXPECT_EQ(LoadObject(*connection_, kActionSiteName, 70, false).GetFieldText("Relevance"), "one");
    CheckInObject(*connection_, copy, std::nullopt, true);
    EXPECT_EQ(LoadObject(*connection_, kActionSiteName, 70, false).GetFieldText("Relevance"), "two");

    MoveObjectToTrash(*connection_, copy);
    EXPECT_EQ(LoadObject(*connection_, kActionSiteName, 70, false).ParentID, 1);
}

TEST_F(ObjectQueriesTest, ConcurrentCheckInsKeepTheNewestVersion) {
    DatabaseObject object = NewObject(kActionSiteName, 80, false, 5, "Shared");
    object.SetFieldText("Counter", "0");
    CreateObject(*connection_, object);
    constexpr int kWriters = 4;
    constexpr int kRounds = 5;
    std::vector<std::unique_ptr<DatabaseConnection>> connections;
    for (int i = 0; i < kWriters; ++i) connections.push_back(Connect());
    // Each writer reads the counter, adds one and checks in; a refused
    // check-in reads again. No increment may be lost.
    std::vector<std::thread> threads;
    std::atomic<int> merges{0};
    for (int i = 0; i < kWriters; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < kRounds; ++round) {
                while (true) {
                    DatabaseObject mine = LoadObject(*connections[i], kActionSiteName, 80, false);
                    const int counter = std::stoi(mine.GetFieldText("Counter"));
                    mine.SetFieldText("Counter", std::to_string(counter + 1));
                    try {
                        CheckInObject(*connections[i], mine);
                        break;
                    } catch (const MergeRequired&) {
                        ++merges;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(LoadObject(*connection_, kActionSiteName, 80, false).GetFieldText("Counter"),
              std::to_string(kWriters * kRounds));
}

TEST_F(ObjectQueriesTest, TheActionSiteRootFilesAndIdentifiers) {
    EXPECT_FALSE(ActionSiteExists(*connection_));
    CreateActionSiteRoot(*connection_, kActionSiteName);
    EXPECT_TRUE(ActionSiteExists(*connection_));
    const DatabaseObject trash = LoadObject(*connection_, kActionSiteName, 1, false);
    EXPECT_EQ(trash.Name, "Trash Can");
    EXPECT_EQ(trash.GetFieldText("Name"), "Trash");
    EXPECT_EQ(trash.GetKindName(), "Trash");

    const std::int32_t first = NewObjectID(*connection_, "actionsite");
    EXPECT_EQ(NewObjectID(*connection_, kActionSiteName), first + 1);

    std::map<std::uint32_t, ManyVersion> versions;
    GetActionSiteFirstVersions(*connection_, versions);
    EXPECT_EQ(versions.size(), 2u);
    EXPECT_FALSE(CreateNewManyVersion(*connection_).IsZero());

    EXPECT_FALSE(FindSiteFile(*connection_, kActionSiteName, "masthead.afxm"));
}

TEST_F(ObjectQueriesTest, VisibilityChangesByRange) {
    Execute("insert into PATCHEL_VISIBILITY (SiteID, PatchelID, IsVisible) values (7, 1, 0), (7, 2, 1)");
    Execute(
        "insert into USER_PATCHEL_VISIBILITY (Username, SiteID, PatchelID, IsVisible) values "
        "('" +
        std::string(32, 'u') + "', 7, 3, 0), ('other', 7, 4, 0)");
    std::vector<PatchelVisibilityRow> rows;
    std::uint64_t last = 0;
    GetPatchelVisibilityChanges(Handle(), rows, last);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_GT(last, 0u);
    const std::uint64_t mark = last;
    GetPatchelVisibilityChanges(Handle(), rows, last);
    EXPECT_EQ(rows.size(), 2u) << "nothing new";
    EXPECT_GE(last, mark);

    std::vector<PatchelVisibilityRow> user;
    std::uint64_t userLast = 0;
    GetUserPatchelVisibilityChanges(Handle(), user, std::string(32, 'U'), userLast);
    ASSERT_EQ(user.size(), 1u) << "a 32-character name, matched without case; others' rows never";
    EXPECT_EQ(user[0], (PatchelVisibilityRow{7, 3, false}));
}

TEST_F(ObjectQueriesTest, DeletingActionsIsAllOrNothing) {
    for (std::uint32_t id : {90u, 91u}) {
        DatabaseObject action =
            NewObject(kActionSiteName, id, false, kContentTypeAction, "Action " + std::to_string(id));
        CreateObject(*connection_, action);
    }
    RecordingStatusUpdater status;
    std::vector<ActionID> told;
    EXPECT_THROW(DeleteActions(*connection_, {90, 91, 92}, status, [&](ActionID id) { told.push_back(id); }),
                 NothingReturnedFromQuery);
    EXPECT_EQ(QueryText("select count(*) from ACTION_FLAGS where IsDeleted = 1"), "0") << "none deleted";
    EXPECT_TRUE(told.empty());

    DeleteActions(*connection_, {91, 90}, status, [&](ActionID id) { told.push_back(id); });
    EXPECT_EQ(QueryText("select count(*) from ACTION_FLAGS where IsDeleted = 1"), "2");
    EXPECT_EQ(told, (std::vector<ActionID>{90, 91}));
    EXPECT_EQ(status.Statuses().back(), "Deleting \"Action 91\"...");
    DeleteActions(*connection_, {}, status, nullptr);
}

TEST_F(ObjectQueriesTest, ParametersWithQuotesPercentSignsAndNonAsciiText) {
    const std::string site = ConvertUTF8ToAnsi("Up'dates \"50%\" \xC3\xA9__1");
    AddSite(9, DatabaseText(site), "http://sites.example/odd");
    DatabaseObject patchel = NewObject(site, 1, true, 0, ConvertUTF8ToAnsi("It's 100% \"fixed\" \xE2\x82\xAC"));
    WriteObject(*connection_, patchel);
    std::vector<DatabaseObject> read;
    ReadSitePatchelObjects(Handle(), site, [&](DatabaseObject&& object) { read.push_back(object); });
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Name, patchel.Name);
    EXPECT_EQ(read[0].Sitename, site);
    EXPECT_EQ(NewObjectID(*connection_, site), 2);
    EXPECT_EQ(LoadObject(*connection_, site, 1, true).Name, patchel.Name);

    test_support::TemporaryFolder directory;
    const std::string file = directory.Path("content");
    std::ofstream(file) << "x";
    const std::string fileName = ConvertUTF8ToAnsi("it's 100% \"\xC3\xA9\".txt");
    CreateSiteFile(*connection_, kActionSiteName, fileName, file);
    ASSERT_TRUE(FindSiteFile(*connection_, kActionSiteName, fileName));
    EXPECT_FALSE(FindSiteFile(*connection_, kActionSiteName, "it's 100% %.txt"));

    const std::string user = ConvertUTF8ToAnsi("o'brien%\xC3\xA9");
    Execute(
        "insert into USER_PATCHEL_VISIBILITY (Username, SiteID, PatchelID, IsVisible) values "
        "(convert_from('\\x6f27627269656e25c3a9', 'UTF8'), 9, 1, 0), ('o''brienX', 9, 2, 0)");
    std::vector<PatchelVisibilityRow> rows;
    std::uint64_t last = 0;
    GetUserPatchelVisibilityChanges(Handle(), rows, user, last);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].PatchelID, 1);
}

}  // namespace
