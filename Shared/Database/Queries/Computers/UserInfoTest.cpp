/*
 * Checks the exact second from which a login time counts, and the order in which masthead and user
 * flag decide about a master operator.
 */
#include "Database/Queries/Computers/UserInfo.h"

#include <gtest/gtest.h>

#include "Sharewell/TestSupport/CommandLinePKI.h"

namespace {

ZonedTime SecondsAfterEpoch(std::int64_t seconds) { return ZonedTime::FromInstant(Instant(), 0).PlusSeconds(seconds); }

TEST(UserInfoTest, LoggedInFromOneDayAndOneSecondAfterTheEpoch) {
    EXPECT_FALSE(UserInfo().HasLoggedIn());
    EXPECT_EQ(UserInfo().GetUnmanagedAssetPrivilege(), 2);
    // 86401 seconds is one day and one second, the first value that counts; 86400, exactly
    // midnight of the second day, does not.
    const UserInfo edge(1, "ann", false, ZonedTime(), SecondsAfterEpoch(86401), 2, false);
    EXPECT_TRUE(edge.HasLoggedIn());
    const UserInfo before(1, "ann", false, ZonedTime(), SecondsAfterEpoch(86400), 2, false);
    EXPECT_FALSE(before.HasLoggedIn());
}

TEST(UserInfoTest, TheMastheadDecidesWhoIsAMasterOperator) {
    CommandLinePKI pki;
    const MastheadItem masthead =
        pki.LoadMasthead(pki.MakeMastheadText("http://server:52311/cgi-bin/vngather.exe/actionsite",
                                              {":seq=1:cn=Ann:type=Administrator:dbname=ann:actions=Enable:dbis=false:",
                                               ":seq=2:cn=Bob:type=Operator:dbname=bob:actions=Enable:dbis=false:"}));
    // "ANN" finds the entry with database name ann, so the lookup ignores case. Carl and dora are
    // not in the list, so their own flags decide.
    EXPECT_TRUE(IsMasterOperator(masthead, UserInfo(1, "ANN", false, {}, {}, 2, false)));
    EXPECT_FALSE(IsMasterOperator(masthead, UserInfo(2, "bob", true, {}, {}, 2, false)))
        << "the masthead's type wins over the flag";
    EXPECT_TRUE(IsMasterOperator(masthead, UserInfo(3, "carl", true, {}, {}, 2, false)));
    EXPECT_FALSE(IsMasterOperator(masthead, UserInfo(4, "dora", false, {}, {}, 2, false)));
}

}  // namespace
