/*
 * Checks the custom site store on a database with two users and two sites: what a refresh loads,
 * which differences count as a change, and how deleted users disappear. Two counters follow the
 * store's own signal and the content callback separately. The tests edit rows with SQL and
 * refresh, or replace the user store's contents directly to set off the pruning.
 */
#include "Store/Site/CustomSiteStore.h"

#include <gtest/gtest.h>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Store/Task/ThreadedTaskManager.h"

namespace {

// Numbers the users from 1 in the order given; each name serves as the map key and as the name in
// the record.
UserMap Users(const std::vector<std::string>& names) {
    UserMap users;
    std::int32_t id = 1;
    for (const std::string& name : names)
        users.emplace(name, UserInfo(id++, name, false, ZonedTime(), ZonedTime(), 2, false));
    return users;
}

// Custom sites of a database with the server schema, written as the
// administration tool writes them.
class CustomSiteStoreTest : public QueryDatabaseTest {
protected:
    void SetUp() override {
        QueryDatabaseTest::SetUp();
        // The site, reader and writer rows below refer to these two users by ID.
        AddUser(1, "ann");
        AddUser(2, "Bob");
        Execute(
            "insert into CUSTOM_SITES (Sitename, CreatorUserID, CreationDate, IsGloballyReadable, SiteDescription) "
            "values ('Web Team', 1, '2024-05-06 07:08:09', 0, 'web'), ('Ops', 2, '2024-05-06', 1, '')");
        Execute("insert into CUSTOM_SITE_READERS (Sitename, UserID) values ('Web Team', 1), ('Web Team', 2)");
        // Ann owns the site on one server and not on another; Bob only writes.
        Execute(
            "insert into CUSTOM_SITE_WRITERS (Sitename, UserID, IsOwner, Certificate, ServerID) values "
            "('Web Team', 1, 1, 'a', 0), ('Web Team', 1, 0, 'b', 1), ('Web Team', 2, 0, 'c', 0)");
        store_.GetChangedSignal().connect([this] { ++changes_; });
    }

    void AddUser(std::int32_t id, const std::string& name) {
        ODBCStatement statement(Handle());
        ODBCParameters parameters(statement);
        parameters.Integer(id);
        parameters.Text(name);
        statement.ExecuteDirect(
            "insert into USERINFO (UserID, Username, IsMaster, IsDeleted, UserCreationTime, LastLoginTime, "
            "UnmanagedAssetPrivilege, ManyVersion) values (?, ?, 0, 0, '2024-01-01', '2024-01-02', 2, "
            "'\\x00000001')");
    }
    void Refresh() { RunTaskSynchronously(store_.CreateRefreshTask(*connection_)); }

    UserStore users_;
    int contentChanges_ = 0;
    // Declared after users_ and contentChanges_, which its initializer uses, so both are
    // constructed before it and destroyed after it.
    CustomSiteStore store_{users_, [this] { ++contentChanges_; }};
    int changes_ = 0;
};

TEST_F(CustomSiteStoreTest, LoadsSitesReadersWritersAndOwners) {
    Refresh();
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(contentChanges_, 1) << "the Patchel store hears of it";
    // Spelled in lower case on purpose: the look-ups must find "Web Team" whatever the letter
    // case.
    const CustomSiteName webTeam("web team");
    ASSERT_EQ(store_.GetCustomSites().count(webTeam), 1U);
    EXPECT_EQ(store_.GetCustomSites().at(webTeam).CreatorUserName, "ann");
    EXPECT_EQ(store_.GetReaders(webTeam), (UserNameSet{"ann", "Bob"}));
    EXPECT_EQ(store_.GetOwners(webTeam), UserNameSet{"ann"}) << "an owner on one server is an owner";
    EXPECT_EQ(store_.GetWriters(webTeam), UserNameSet{"Bob"});
    // Ops is globally readable but has no reader rows. The global flag does not add anyone to the
    // reader set.
    EXPECT_TRUE(store_.GetReaders(CustomSiteName("Ops")).empty());
    ASSERT_NE(store_.FindByDecoratedName("CustomSite_Web-5fTeam"), nullptr);
    EXPECT_EQ(store_.FindByDecoratedName("CustomSite_Web-5fTeam")->GetName(), "Web Team");

    Refresh();
    EXPECT_EQ(changes_, 1) << "nothing changed";

    // Only the letter case of a reader's name changes: the same users.
    Execute("update USERINFO set Username = 'BOB' where UserID = 2");
    Refresh();
    EXPECT_EQ(changes_, 1);

    // Unlike the reader's name, the description is compared exactly, so this edit counts and both
    // counters go up.
    Execute("update CUSTOM_SITES set SiteDescription = 'the web team' where Sitename = 'Web Team'");
    Refresh();
    EXPECT_EQ(changes_, 2);
    EXPECT_EQ(contentChanges_, 2);
}

TEST_F(CustomSiteStoreTest, UsersWhoAreGoneLeaveEverySetWithoutASignal) {
    Refresh();
    UserMap users = Users({"ann"});
    // Bob is missing from the new user map. The user store's signal makes the custom site store
    // prune itself, with no refresh of its own in between.
    users_.ProcessRefresh(users);
    const CustomSiteName webTeam("Web Team");
    EXPECT_EQ(store_.GetReaders(webTeam), UserNameSet{"ann"});
    EXPECT_TRUE(store_.GetWriters(webTeam).empty());
    EXPECT_EQ(store_.GetOwners(webTeam), UserNameSet{"ann"});
    // Looking the site up with at() also shows that its entry survives losing a user.
    EXPECT_EQ(store_.GetWriterEntries().at(webTeam).count("bob"), 0U);
    // Still the one signal from the first refresh; the pruning added none.
    EXPECT_EQ(changes_, 1);
}

}  // namespace
