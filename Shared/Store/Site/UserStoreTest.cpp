/*
 * Refreshes a user store from USERINFO rows and checks name matching, deleted users, the memory
 * estimate and the signal count.
 */
#include "Store/Site/UserStore.h"

#include <gtest/gtest.h>

#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Store/Task/ThreadedTaskManager.h"

namespace {

class UserStoreTest : public QueryDatabaseTest {
protected:
    // The name is pasted between SQL quotes unescaped, so it must not contain a quote itself.
    void AddUser(std::int32_t id, const std::string& name, bool deleted = false) {
        Execute(
            "insert into USERINFO (UserID, Username, IsMaster, IsDeleted, UserCreationTime, LastLoginTime, "
            "UnmanagedAssetPrivilege, ManyVersion) values (" +
            std::to_string(id) + ", '" + name + "', 0, " + (deleted ? "1" : "0") +
            ", '2024-01-01', '2024-01-02', 2, '\\x00000001')");
    }
    void Refresh() { RunTaskSynchronously(store_.CreateRefreshTask(*connection_)); }

    UserStore store_;
};

TEST_F(UserStoreTest, UsersAreReadWholeAndNamesIgnoreCase) {
    int signals = 0;
    store_.GetChangedSignal().connect([&] { ++signals; });
    // 40 characters, so a read cut at 32 would store a different key; the 32-character lookup
    // below shows that none exists.
    const std::string longName(40, 'x');
    AddUser(1, "Ann");
    AddUser(2, longName);
    AddUser(3, "gone", true);
    Refresh();
    EXPECT_TRUE(store_.IsLoaded());
    EXPECT_EQ(signals, 1);
    EXPECT_TRUE(store_.HasUser("ANN"));
    EXPECT_TRUE(store_.HasUser(longName)) << "a name over 32 bytes is kept whole";
    EXPECT_FALSE(store_.HasUser(longName.substr(0, 32)));
    EXPECT_FALSE(store_.HasUser("gone"));
    EXPECT_EQ(store_.GetUsers().size(), 2U);
    // Two users at 96 bytes each plus names of 3 and 40 characters make 235; the deleted user adds
    // nothing.
    EXPECT_EQ(store_.GetMemoryUsage(), 2 * 96 + 3 + 40U);

    // The row stays and only its flag changes, so Ann disappears because the map is replaced
    // whole, not because anything is erased from it.
    Execute("update USERINFO set IsDeleted = 1 where UserID = 1");
    Refresh();
    EXPECT_FALSE(store_.HasUser("Ann"));
    EXPECT_EQ(signals, 2) << "every refresh replaces the users and signals";
}

}  // namespace
